#pragma once
// One sub-mesh of an actor's mesh uploaded to OpenGL: a vertex array, a vertex buffer and one
// element buffer per index list, with the textures its lists are drawn with. Built once from the
// sub-mesh and never changed; owned by its render_actor. GL names are plain unsigned ints so this
// header exposes no GL types. Main thread only, with the context current.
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

class render_actor;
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

    // Draws with the shader in use; nothing without vertices. Called by render_actor::draw.
    void draw(shader& program);

    // The texture index list i is drawn with: its strip's, else the main texture, else the
    // default texture (which may be null).
    texture* list_texture(std::size_t list) const;

    unsigned int vao = 0;  // owned; 0 = none
    unsigned int vbo = 0;  // owned; 0 = none
    std::vector<gpu_vertex> vertices;
    std::vector<unsigned int> index_buffers;  // owned: one element buffer per index list, or none
    std::vector<std::vector<std::uint16_t>> index_lists;
    std::vector<std::int32_t> list_strips;    // parallel to index_lists: the strip, or own_index_list
    scene_context* owner_app = nullptr;       // not owned: for the default texture
    render_actor* owner = nullptr;            // not owned
    std::int32_t index = 0;                   // position in the owner's meshes
    texture* main_texture = nullptr;          // not owned: the texture cache's
    std::vector<texture*> strip_textures;     // not owned: one slot per strip, null = none found
    std::array<float, 3> box_min{};
    std::array<float, 3> box_max{};
};
