#pragma once
// The sample-data tool's geometry: textures (32-bit uncompressed DDS images) and meshes (boxes,
// cylinders, lumpy spheres and grounds as triangle strips, written as mesh files through the
// test-side mesh writer).
#include "sample_encoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sample
{
struct texture_plan
{
    std::string disk_path;   // ".dds", as the editor looks it up
    std::string stored_ext;  // the extension the meshes name
    std::array<std::uint8_t, 3> base;
    int pattern;             // 0 noise, 1 stripes, 2 bricks, 3 checker
};

// A 32-bit uncompressed DDS image of `size` x `size` pixels: the 128-byte header (magic,
// DDSURFACEDESC2 with an RGB pixel format carrying alpha), then the pixels as B, G, R, A bytes, rows
// top to bottom.
bytes dds_image(const texture_plan& plan, std::uint32_t size, std::uint32_t seed);

struct vertex
{
    std::array<float, 3> p;
    std::array<float, 3> n;
    std::array<float, 2> uv;
};

using index_list = std::vector<std::uint16_t>;

// One sub-mesh. Every index list is drawn as a triangle strip.
struct part
{
    std::string name;
    std::int32_t format = 0;     // 0 plain (36 bytes), 3 extended (44); ignored when skinned
    std::int32_t texture = -1;   // main texture, through INFO -> RNST -> TXST
    std::vector<vertex> vertices;
    index_list list;             // INDX
    std::vector<index_list> strips;  // one SUBC chunk each
};

struct mesh_model
{
    std::vector<std::string> textures;        // stored texture paths; RNST k -> TXST k -> texture k
    std::vector<std::int32_t> strip_textures;  // MTRL j: the texture of strip j of every sub-mesh, -1 none
    std::vector<part> parts;
    bool skinned = false;
};

// Joins strips into one through degenerate triangles, keeping every piece's winding.
void join_strip(index_list& into, const index_list& piece);
// A box standing on y = base, one four-vertex strip per face.
std::vector<index_list> add_box(part& p, std::array<float, 3> centre, std::array<float, 3> half, float base);
// Side, top cap and bottom cap of a cylinder (a cone when the top radius is 0) standing on y = base.
std::vector<index_list> add_cylinder(part& p, float radius_bottom, float radius_top, float base, float height,
                                     int segments);
// A lumpy sphere as one strip, rows joined; exactly rows x columns vertices, at most `vertex_limit`.
index_list add_sphere(part& p, std::array<float, 3> centre, float radius, std::size_t rows, std::size_t columns,
                      float roughness, std::uint32_t seed, std::size_t vertex_limit);

using height_field = std::function<float(float, float)>;

// A square ground of `cells` x `cells` quads over [-extent, extent], as one strip.
index_list add_ground(part& p, float extent, std::size_t cells, float uv_repeat, const height_field& height);

// The whole mesh file of a model.
bytes mesh_file(const mesh_model& model);
}  // namespace sample
