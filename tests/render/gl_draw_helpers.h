#pragma once
// Small GL helpers for the render tests: shader sources written to an editor data directory, and
// quads in the editor's 32-byte vertex layout (position 3 floats, normal 3 floats, texc 2 floats).
#include <filesystem>
#include <string>
#include <vector>

namespace support
{
// Writes `text` to `dir`/`name` (directories created), byte for byte.
void write_text_file(const std::filesystem::path& dir, const std::string& name, const std::string& text);

// One vertex array with a buffer of quads, drawn as triangles. Deletes its GL objects when destroyed.
class quad_batch
{
public:
    quad_batch();
    ~quad_batch();
    quad_batch(const quad_batch&) = delete;
    quad_batch& operator=(const quad_batch&) = delete;

    // An axis-aligned quad in normalised device coordinates at depth z, normal +z.
    void add(float x0, float y0, float x1, float y1, float z);
    // Uploads and draws quads [first, first + count).
    void draw(int first, int count);

private:
    std::vector<float> m_vertices;
    unsigned int m_vao = 0;  // owned
    unsigned int m_vbo = 0;  // owned
    bool m_uploaded = false;
};

// Reads one RGB pixel of colour attachment `attachment` of the bound read framebuffer.
void read_rgb(int attachment, int x, int y, unsigned char out_rgb[3]);
}  // namespace support
