#pragma once
// One sub-mesh of an actor's mesh uploaded to OpenGL: a vertex array, a vertex buffer and one
// element buffer holding every index list one after the other, with the textures its lists are
// drawn with. Built once from the sub-mesh and never changed. The vertex array records the vertex
// layout and the element buffer at construction, so a draw binds it and draws. No CPU copy of the
// vertices or indices stays after the upload: only their counts. Shared by every render object that
// draws the same mesh (see gpu_mesh_cache); move-only, one owner per GL object, deleted with the
// last owner, which must go while the OpenGL context exists. GL names are plain unsigned ints so
// this header exposes no GL types. Main thread only, with the context current.
//
// Vertex layout (gpu_vertex, 32 bytes, tightly packed; locations as the shaders bind them):
//   offset 0   12  position, 3 floats   location 0 "position"
//   offset 12  12  normal, 3 floats     location 1 "normal"
//   offset 24  8   texture coordinates  location 2 "texc"
//
// Index lists, drawn as triangle strips in this order: the sub-mesh's own indices (when not
// empty), then each strip's indices (when not empty). Each list remembers which strip it came
// from, and each strip keeps its own texture slot, so a list is always drawn with its own strip's
// texture: a strip whose lookup found nothing leaves its slot empty and falls back to the main
// texture, then to the default texture.
#include <array>
#include <cstdint>
#include <vector>

class shader;
class texture;
struct scene_context;
struct sub_mesh;

struct gpu_vertex
{
    float position[3];
    float normal[3];
    float texcoord[2];
};
static_assert(sizeof(gpu_vertex) == 32, "the shaders read 32-byte vertices");

// The strip an index list came from: own_index_list for the sub-mesh's own indices.
constexpr std::int32_t own_index_list = -1;

// Prints "err: <code> | <text>" to standard output when OpenGL reports an error; nothing else.
void check_gl_error();

class gpu_mesh
{
public:
    // `strip_textures` has one slot per strip of the sub-mesh, in strip order; null where nothing
    // was found.
    gpu_mesh(const sub_mesh& source, texture* main_texture, std::vector<texture*> strip_textures);
    ~gpu_mesh();
    gpu_mesh(const gpu_mesh&) = delete;
    gpu_mesh& operator=(const gpu_mesh&) = delete;
    // The GL objects move along; the source is left without any.
    gpu_mesh(gpu_mesh&& other) noexcept;
    gpu_mesh& operator=(gpu_mesh&& other) noexcept;

    // Draws with the shader in use; nothing without vertices. Called by render_actor::draw, which
    // unbinds the vertex array afterwards. Texture unit 0 must be the active one.
    void draw(shader& program) const;

    // The texture index list i is drawn with: its strip's, else the main texture, else the
    // default texture (which may be null).
    texture* list_texture(std::size_t list) const;

    unsigned int vao = 0;  // owned; 0 = none
    unsigned int vbo = 0;  // owned; 0 = none
    unsigned int ebo = 0;  // owned: every index list, in list order; 0 = none (no lists or no vertices)
    std::size_t vertex_count = 0;
    std::vector<std::size_t> index_counts;   // entries of each index list, in list order
    std::vector<std::size_t> index_offsets;  // parallel: where each list starts in `ebo`, in entries
    std::vector<std::int32_t> list_strips;    // parallel to index_counts: the strip, or own_index_list
    scene_context* owner_app = nullptr;       // not owned: for the default texture
    std::int32_t index = 0;                   // position in the mesh's sub-meshes
    texture* main_texture = nullptr;          // not owned: the texture cache's
    std::vector<texture*> strip_textures;     // not owned: one slot per strip, null = none found
    std::array<float, 3> box_min{};
    std::array<float, 3> box_max{};

private:
    void release();
};
