/*
 * Uploads one sub-mesh to OpenGL and draws it. The constructor copies vertices out of the sub_mesh
 * into gpu_vertex records and derives the local box. It lays every non-empty index list end to end
 * in one element buffer, noting each list's count, start and source strip, and records the
 * attribute layout in a vertex array. draw binds that array and issues one triangle-strip draw per
 * list with that list's texture, or one line strip over all vertices when there are no lists.
 * Uniforms go through shader slots, so unchanged values are not sent again. Moves transfer the
 * three GL names and zero the source, so release deletes each name once.
 */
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
    // While a buffer is bound, GL reads the pointer argument of attribute and draw calls as a byte
    // offset into that buffer; this turns a count into that form.
    return reinterpret_cast<const void*>(bytes);
}
}  // namespace

void check_gl_error()
{
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR)
    {
        // glewGetErrorString turns the error code into readable text for the log line.
        std::printf("err: %d | %s\n", static_cast<int>(code),
                    reinterpret_cast<const char*>(glewGetErrorString(code)));
    }
}

gpu_mesh::gpu_mesh(const sub_mesh& source, texture* main, std::vector<texture*> strips)
    : vertex_count(source.vertex_count()), main_texture(main), strip_textures(std::move(strips))
{
    // The vertices live only until they are uploaded: the buffer holds them from then on.
    std::vector<gpu_vertex> vertices;
    vertices.reserve(vertex_count);
    for (std::size_t i = 0; i < vertex_count; ++i)
    {
        gpu_vertex v{};
        source.get_texcoord(i, v.texcoord);
        source.get_normal(i, v.normal);
        source.get_position(i, v.position);
        vertices.push_back(v);
    }
    if (!vertices.empty())
    {
        // The box is seeded from the first vertex, not from zero, so a mesh away from the origin
        // still gets a tight box. For example, positions (1,2,3) and (-1,5,0) give min (-1,2,0)
        // and max (1,5,3). Without vertices the box stays at zeros.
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

    // Every non-empty list, own indices first, then the strips', one after the other.
    std::vector<const std::vector<std::uint16_t>*> lists;
    // list_strips gets one entry for each list pushed, so it stays parallel to lists. Empty lists
    // push nothing, so list numbers and strip numbers can differ: with no own indices and strips 0
    // (empty), 1 and 2, list 0 is strip 1 and list 1 is strip 2.
    if (!source.indices.empty())
    {
        lists.push_back(&source.indices);
        list_strips.push_back(own_index_list);
    }
    for (std::size_t s = 0; s < source.strips.size(); ++s)
    {
        if (!source.strips[s].indices.empty())
        {
            lists.push_back(&source.strips[s].indices);
            list_strips.push_back(static_cast<std::int32_t>(s));
        }
    }
    // Offsets are running sums, in entries. Lists of 4, 6 and 3 indices start at 0, 4 and 10, for
    // a total of 13.
    std::size_t total = 0;
    for (const std::vector<std::uint16_t>* list : lists)
    {
        index_offsets.push_back(total);
        index_counts.push_back(list->size());
        total += list->size();
    }

    // Without vertices no GL object is made, though counts and offsets are still filled. draw
    // returns at vertex_count 0, so they are never read.
    if (vertices.empty())
    {
        return;
    }
    // Any error already pending is printed and cleared first, so the check at the end reports only
    // what this upload raised.
    check_gl_error();
    glGenVertexArrays(1, &vao);
    // The vertex array is bound before the buffers, so the attribute pointers and the
    // element-buffer binding below become its state.
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(gpu_vertex) * vertices.size()), vertices.data(),
                 GL_STATIC_DRAW);
    // The layout is the vertex array's own state: set once here, every draw only binds the array.
    glEnableVertexAttribArray(0);
    // Offsets 0, 12 and 24 with stride 32 follow gpu_vertex's fields: three floats of position,
    // three of normal, two of texture coordinates.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vertex_stride, buffer_offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vertex_stride, buffer_offset(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, vertex_stride, buffer_offset(24));
    if (!lists.empty())
    {
        glGenBuffers(1, &ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        // The buffer is sized once for all lists with no data, then each list is copied in at
        // offset times 2 bytes. A list starting at entry 4 lands at byte 8.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(std::uint16_t) * total), nullptr,
                     GL_STATIC_DRAW);
        for (std::size_t i = 0; i < lists.size(); ++i)
        {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(sizeof(std::uint16_t) * index_offsets[i]),
                            static_cast<GLsizeiptr>(sizeof(std::uint16_t) * index_counts[i]), lists[i]->data());
        }
    }
    // Leave no vertex array bound: the element-buffer binding above belongs to it, and a caller's
    // later buffer calls must not land in it.
    glBindVertexArray(0);
    // The GL_ARRAY_BUFFER binding is not vertex-array state. The attribute pointers already
    // captured vbo, so unbinding it changes nothing recorded.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    check_gl_error();
}

gpu_mesh::gpu_mesh(gpu_mesh&& other) noexcept
    : vao(std::exchange(other.vao, 0u)), vbo(std::exchange(other.vbo, 0u)), ebo(std::exchange(other.ebo, 0u)),
      vertex_count(std::exchange(other.vertex_count, std::size_t{0})), index_counts(std::move(other.index_counts)),
      index_offsets(std::move(other.index_offsets)), list_strips(std::move(other.list_strips)),
      owner_app(other.owner_app), index(other.index), main_texture(other.main_texture),
      strip_textures(std::move(other.strip_textures)), box_min(other.box_min), box_max(other.box_max)
{
    // The standard leaves moved-from vectors valid but unspecified. Clearing them makes the source
    // report no lists for certain.
    other.index_counts.clear();
    other.index_offsets.clear();
    other.list_strips.clear();
}

gpu_mesh& gpu_mesh::operator=(gpu_mesh&& other) noexcept
{
    if (this != &other)
    {
        // This object's own GL names are deleted before it takes the source's, so none is lost.
        release();
        vao = std::exchange(other.vao, 0u);
        vbo = std::exchange(other.vbo, 0u);
        ebo = std::exchange(other.ebo, 0u);
        vertex_count = std::exchange(other.vertex_count, std::size_t{0});
        index_counts = std::move(other.index_counts);
        other.index_counts.clear();
        index_offsets = std::move(other.index_offsets);
        other.index_offsets.clear();
        list_strips = std::move(other.list_strips);
        other.list_strips.clear();
        owner_app = other.owner_app;
        index = other.index;
        main_texture = other.main_texture;
        strip_textures = std::move(other.strip_textures);
        box_min = other.box_min;
        box_max = other.box_max;
    }
    return *this;
}

gpu_mesh::~gpu_mesh()
{
    release();
}

void gpu_mesh::release()
{
    if (vao == 0 && vbo == 0 && ebo == 0)
    {
        return;  // nothing of GL's: moved from, or built without vertices
    }
    // Errors pending from earlier code are printed before the deletes, so the check after them
    // reports only their own.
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
    if (ebo != 0)
    {
        glDeleteBuffers(1, &ebo);
        ebo = 0;
    }
    check_gl_error();
}

texture* gpu_mesh::list_texture(std::size_t list) const
{
    // A list number past list_strips is treated like the own-index list, so it skips the strip
    // slots.
    const std::int32_t strip = list < list_strips.size() ? list_strips[list] : own_index_list;
    // A negative strip, one beyond strip_textures or an empty slot falls through to the main
    // texture.
    if (strip >= 0 && static_cast<std::size_t>(strip) < strip_textures.size() &&
        strip_textures[static_cast<std::size_t>(strip)] != nullptr)
    {
        return strip_textures[static_cast<std::size_t>(strip)];
    }
    if (main_texture != nullptr)
    {
        return main_texture;
    }
    // owner_app is set after construction, by build_gpu_meshes. While it is null, the result is
    // null.
    return owner_app != nullptr ? owner_app->default_texture : nullptr;
}

namespace
{
// The uniforms of a GPU mesh's draw, by slot (render_actor's take the slots below 8).
constexpr uniform_slot debug_float_uniform{8, "debug_float"};
constexpr uniform_slot diffuse_map_uniform{9, "diffuse_map"};
constexpr uniform_slot chunk_id_uniform{10, "actor_submesh_chunk_id"};
constexpr uniform_slot chunk_uniform{11, "actor_submesh_chunk"};

void bind_texture(const texture* t)
{
    if (t != nullptr)
    {
        t->bind();
    }
    else
    {
        // With no texture, binding 0 keeps the draw from sampling whatever the previous mesh left
        // on the unit.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}
}  // namespace

void gpu_mesh::draw(shader& program) const
{
    if (vertex_count == 0)
    {
        return;
    }
    // The vertex array holds the layout and the element buffer.
    glBindVertexArray(vao);

    if (!index_counts.empty())
    {
        // debug_float is 0 on this indexed path and 1 on the line path below. It is the same for
        // every list, so it is set once before the loop.
        program.set_float(debug_float_uniform, 0.0f);
        for (std::size_t i = 0; i < index_counts.size(); ++i)
        {
            bind_texture(list_texture(i));
            // diffuse_map names unit 0, where bind_texture put the texture. After the first list
            // the slot holds 0 already, so nothing more is sent.
            program.set_int(diffuse_map_uniform, 0);
            float chunk[3];
            // The list number i, not its strip, goes through encode_id_colour into the three
            // floats of actor_submesh_chunk_id.
            encode_id_colour(static_cast<std::int64_t>(i), chunk);
            program.set_vec3(chunk_id_uniform, chunk);
            // The draw reads unsigned shorts from the list's byte offset in the element buffer
            // that the vertex array holds.
            glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(index_counts[i]), GL_UNSIGNED_SHORT,
                           buffer_offset(sizeof(std::uint16_t) * index_offsets[i]));
        }
    }
    else
    {
        // This path has no index lists, so there is no strip to choose; the main texture or the
        // default is used directly.
        bind_texture(main_texture != nullptr ? main_texture
                                             : (owner_app != nullptr ? owner_app->default_texture : nullptr));
        program.set_int(diffuse_map_uniform, 0);
        program.set_float(debug_float_uniform, 1.0f);
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        program.set_vec3(chunk_uniform, zero);
        // With no indices to form triangles, the vertices are joined in buffer order as one line
        // strip.
        glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(vertex_count));
    }
}
