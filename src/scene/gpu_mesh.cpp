#include "scene/gpu_mesh.h"

#include "gamedata/mesh.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/scene_context.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
constexpr GLsizei vertex_stride = static_cast<GLsizei>(sizeof(gpu_vertex));

const void* buffer_offset(std::size_t bytes)
{
    return reinterpret_cast<const void*>(bytes);
}
}  // namespace

void check_gl_error()
{
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR)
    {
        std::printf("err: %d | %s\n", static_cast<int>(code),
                    reinterpret_cast<const char*>(glewGetErrorString(code)));
    }
}

gpu_mesh::gpu_mesh(const sub_mesh& source, texture* main, std::vector<texture*> strips)
    : main_texture(main), strip_textures(std::move(strips))
{
    const std::size_t count = source.vertex_count();
    vertices.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        gpu_vertex v{};
        source.get_texcoord(i, v.texcoord);
        source.get_normal(i, v.normal);
        source.get_position(i, v.position);
        vertices.push_back(v);
    }
    if (!vertices.empty())
    {
        box_min = {vertices[0].position[0], vertices[0].position[1], vertices[0].position[2]};
        box_max = box_min;
        for (const gpu_vertex& v : vertices)
        {
            for (std::size_t axis = 0; axis < 3; ++axis)
            {
                box_min[axis] = std::min(box_min[axis], v.position[axis]);
                box_max[axis] = std::max(box_max[axis], v.position[axis]);
            }
        }
    }

    if (!source.indices.empty())
    {
        index_lists.push_back(source.indices);
        list_strips.push_back(own_index_list);
    }
    for (std::size_t s = 0; s < source.strips.size(); ++s)
    {
        if (!source.strips[s].indices.empty())
        {
            index_lists.push_back(source.strips[s].indices);
            list_strips.push_back(static_cast<std::int32_t>(s));
        }
    }

    if (vertices.empty())
    {
        return;
    }
    check_gl_error();
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(gpu_vertex) * vertices.size()), vertices.data(),
                 GL_STATIC_DRAW);
    if (!index_lists.empty())
    {
        index_buffers.assign(index_lists.size(), 0);
        glGenBuffers(static_cast<GLsizei>(index_buffers.size()), index_buffers.data());
        for (std::size_t i = 0; i < index_lists.size(); ++i)
        {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffers[i]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(sizeof(std::uint16_t) * index_lists[i].size()),
                         index_lists[i].data(), GL_STATIC_DRAW);
        }
    }
    // Leave no vertex array bound: the element-buffer bindings above belong to it, and a caller's
    // later buffer calls must not land in it.
    glBindVertexArray(0);
    check_gl_error();
}

gpu_mesh::~gpu_mesh()
{
    check_gl_error();
    if (vao != 0)
    {
        glDeleteVertexArrays(1, &vao);
        vao = 0;
    }
    if (vbo != 0)
    {
        glDeleteBuffers(1, &vbo);
        vbo = 0;
    }
    if (!index_buffers.empty())
    {
        glDeleteBuffers(static_cast<GLsizei>(index_buffers.size()), index_buffers.data());
        index_buffers.clear();
    }
    check_gl_error();
}

texture* gpu_mesh::list_texture(std::size_t list) const
{
    const std::int32_t strip = list < list_strips.size() ? list_strips[list] : own_index_list;
    if (strip >= 0 && static_cast<std::size_t>(strip) < strip_textures.size() &&
        strip_textures[static_cast<std::size_t>(strip)] != nullptr)
    {
        return strip_textures[static_cast<std::size_t>(strip)];
    }
    if (main_texture != nullptr)
    {
        return main_texture;
    }
    return owner_app != nullptr ? owner_app->default_texture : nullptr;
}

void gpu_mesh::draw(shader& program)
{
    if (vertices.empty())
    {
        return;
    }
    check_gl_error();
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vertex_stride, buffer_offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vertex_stride, buffer_offset(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, vertex_stride, buffer_offset(24));

    if (!index_lists.empty())
    {
        program.set_float("debug_float", 0.0f);
        for (std::size_t i = 0; i < index_lists.size(); ++i)
        {
            texture* t = list_texture(i);
            if (t != nullptr)
            {
                t->bind();
            }
            else
            {
                glBindTexture(GL_TEXTURE_2D, 0);
            }
            glActiveTexture(GL_TEXTURE0);
            program.set_int("diffuse_map", 0);
            float chunk[3];
            encode_id_colour(static_cast<std::int64_t>(i), chunk);
            program.set_vec3("actor_submesh_chunk_id", chunk);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffers[i]);
            glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(index_lists[i].size()), GL_UNSIGNED_SHORT,
                           buffer_offset(0));
        }
    }
    else
    {
        texture* t = main_texture != nullptr ? main_texture : (owner_app != nullptr ? owner_app->default_texture : nullptr);
        if (t != nullptr)
        {
            t->bind();
        }
        else
        {
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        program.set_int("diffuse_map", 0);
        program.set_float("debug_float", 1.0f);
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        program.set_vec3("actor_submesh_chunk", zero);
        glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(vertices.size()));
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glBindVertexArray(0);
    check_gl_error();
}
