/*
 * Provides helpers for the GL render tests. write_text_file puts a file in a data directory.
 * quad_batch collects quads in CPU memory, eight floats per vertex: position, normal (0, 0, 1) and
 * texture coordinates. It copies them into its buffer object on the first draw after any add.
 * read_rgb reads back a single pixel from a chosen colour attachment.
 */
#include "render/gl_draw_helpers.h"

#include <GL/glew.h>

#include <fstream>

namespace support
{
void write_text_file(const std::filesystem::path& dir, const std::string& name, const std::string& text)
{
    const std::filesystem::path path = dir / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

quad_batch::quad_batch()
{
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
}

quad_batch::~quad_batch()
{
    glDeleteBuffers(1, &m_vbo);
    glDeleteVertexArrays(1, &m_vao);
}

void quad_batch::add(float x0, float y0, float x1, float y1, float z)
{
    // Two triangles per quad, both counter-clockwise when x0 < x1 and y0 < y1. That makes six
    // vertices, so quad n starts at vertex 6n.
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    for (const auto& corner : corners)
    {
        // Texture coordinates come from the corner itself: a corner on x0 or y0 gets 0 on that
        // axis, any other gets 1.
        const float u = corner[0] == x0 ? 0.0f : 1.0f;
        const float v = corner[1] == y0 ? 0.0f : 1.0f;
        m_vertices.insert(m_vertices.end(), {corner[0], corner[1], z, 0.0f, 0.0f, 1.0f, u, v});
    }
    m_uploaded = false;
}

void quad_batch::draw(int first, int count)
{
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    if (!m_uploaded)
    {
        // The whole vector is sent again, so quads added after a draw are seen on the next draw.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(float)),
                     m_vertices.data(), GL_STATIC_DRAW);
        m_uploaded = true;
    }
    constexpr GLsizei stride = 32;
    glEnableVertexAttribArray(0);
    // Offsets 0, 12 and 24 bytes and a stride of 32 match the eight-float layout that add writes.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
    // Quad indices are turned into vertex indices: draw(2, 1) draws vertices 12 to 17.
    glDrawArrays(GL_TRIANGLES, first * 6, count * 6);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void read_rgb(int attachment, int x, int y, unsigned char out_rgb[3])
{
    glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(attachment));
    // Rows are packed with no padding, so the three bytes land exactly in out_rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, out_rgb);
}
}  // namespace support
