#pragma once
// Mesh files: the model of one actor or of a level's own geometry. Only read, never written.
// Integers little-endian, reals 32-bit IEEE 754.
//
//   offset        size         field
//   0             4            count: u32, number of directory entries
//   4             24 x count   directory, one entry per chunk, in file order
//   anywhere      each size    each chunk's data, at its offset (any order)
//
// Directory entry:
//   0   4   tag: four bytes as they stand; when byte 0 is 0, the tag is bytes 1 to 3
//   4   12  three u32 words, kept, not interpreted
//   16  4   offset: u32 from the start of the file; 0 = no data
//   20  4   size: i32; -1 = no data
//
// A tag spells its chunk's name backwards ("RTXT" is the TXTR chunk). Ten chunk types are
// interpreted: texture paths (TXTR), four kinds of fixed-size records (MTRL, INFO, RNST, TXST),
// sub-meshes with their vertices (VRTS), the indices (INDX) and index strips (SUBC) of the last
// sub-mesh, names (MNMS), and SKEL, which makes the mesh skinned. A sub-mesh finds its texture
// through its INFO record (same position): INFO.rnst_index -> RNST.txst_index -> TXST.texture_index
// -> textures.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr std::int32_t chunk_type_count = 40;
constexpr std::int32_t chunk_type_none = 40;  // the tag stands nowhere in chunk_ids

// The chunk types the reader interprets.
namespace chunk_types
{
constexpr std::int32_t txtr = 6;
constexpr std::int32_t mtrl = 7;
constexpr std::int32_t info = 8;
constexpr std::int32_t vrts = 9;
constexpr std::int32_t indx = 10;
constexpr std::int32_t skel = 16;
constexpr std::int32_t mnms = 17;
constexpr std::int32_t txst = 20;
constexpr std::int32_t rnst = 21;
constexpr std::int32_t subc = 39;
}  // namespace chunk_types

// The tags, exactly as their bytes stand in a file; a tag's chunk type is its index.
extern const std::array<std::string, chunk_type_count> chunk_ids;

// Index of the first entry of chunk_ids equal to the tag (same length, same bytes), or 40.
std::int32_t chunk_type_from_tag(const std::string& tag);

// Vertex formats of a sub-mesh. INFO records may give any other value; such a sub-mesh has no
// vertices.
namespace vertex_formats
{
constexpr std::int32_t plain = 0;      // 36 bytes a vertex
constexpr std::int32_t extended = 3;   // 44 bytes a vertex
constexpr std::int32_t skinned = -1;   // 50 bytes a vertex
// Unskinned vertices before any INFO record: their layout is unknown, so none are taken.
constexpr std::int32_t unknown = -2;
}  // namespace vertex_formats

// Records are kept as the raw bytes of the file; only the fields the renderer follows are decoded.
struct mesh_mtrl_record
{
    std::array<std::uint8_t, 20> bytes{};
    std::int32_t rnst_index() const;  // bytes 16-19; negative = none
};

struct mesh_info_record
{
    std::array<std::uint8_t, 40> bytes{};
    std::int32_t rnst_index() const;      // bytes 0-3; -1 = none
    std::int32_t vertex_format() const;   // bytes 8-11
};

struct mesh_rnst_record
{
    std::array<std::uint8_t, 24> bytes{};
    std::int32_t txst_index() const;  // bytes 4-7
};

struct mesh_txst_record
{
    std::array<std::uint8_t, 80> bytes{};
    std::int32_t texture_index() const;  // bytes 4-7
};

// One directory entry and, once loaded, its data.
struct mesh_chunk
{
    std::array<std::uint32_t, 3> words{};  // directory bytes 4-15, not interpreted
    std::uint32_t offset = 0;
    std::int32_t size = 0;
    std::optional<std::vector<std::uint8_t>> data;  // exactly size bytes; none for a chunk without data
    std::int32_t chunk_type = chunk_type_none;
    std::string tag;  // four bytes, or three when the entry's first byte is 0

    // Reads the 24-byte directory entry at `pos` of the file's bytes and moves `pos` past it; false,
    // with `pos` left alone, when fewer than 24 bytes remain.
    [[nodiscard]] bool read(const std::vector<std::uint8_t>& file, std::size_t& pos);
};

struct sub_mesh;

// An index strip; a restart marker in the file discards the entries before it.
struct mesh_strip
{
    sub_mesh* parent = nullptr;  // not owned: the sub-mesh whose strips list holds this strip
    std::vector<std::uint16_t> indices;
};

struct sub_mesh
{
    std::int32_t vertex_format = vertex_formats::unknown;
    // Raw vertices; only the list of the sub-mesh's own layout is ever filled.
    std::vector<std::array<std::uint8_t, 36>> vertices_36;
    std::vector<std::array<std::uint8_t, 44>> vertices_44;
    std::vector<std::array<std::uint8_t, 50>> vertices_50;
    std::vector<std::uint16_t> indices;
    std::vector<mesh_strip> strips;

    // Vertices of the sub-mesh's layout; 0 for a format without one.
    std::size_t vertex_count() const;
    // Copy one field of vertex i (below vertex_count); `out` is left alone for a format without
    // a layout.
    void get_position(std::size_t i, float out[3]) const;
    void get_normal(std::size_t i, float out[3]) const;
    void get_texcoord(std::size_t i, float out[2]) const;
};

// Owns its chunks with their data, its sub-meshes (held by pointer, so a strip's parent stays valid)
// and every list below. The creator hands load an empty mesh and destroys it when load fails.
class mesh
{
public:
    bool skinned = false;
    std::vector<mesh_chunk> chunks;  // directory order
    std::vector<std::string> names;     // from MNMS
    std::vector<std::string> textures;  // resolved paths from TXTR, file order: the texture index
    std::vector<std::unique_ptr<sub_mesh>> sub_meshes;  // order of their VRTS chunks
    std::vector<mesh_info_record> info_records;
    std::vector<mesh_mtrl_record> mtrl_records;
    std::vector<mesh_rnst_record> rnst_records;
    std::vector<mesh_txst_record> txst_records;

    // Reads the mesh file at the resolved game path `path` (found ignoring letter case), a regular
    // file within the platform layer's read limit. True when the whole file was read; false, with one
    // line naming the file and what failed, when it cannot be opened or read or any part of it is cut
    // short. A file whose chunks together claim more than 8 times its size (entries pointing at the
    // same bytes) is refused so before that much is allocated.
    [[nodiscard]] bool load(const std::string& path);

    // The same from the file's bytes, which it frees once every chunk has its copy. `path` names the
    // file in the log and decides, by its extension, whether the mesh is skinned.
    [[nodiscard]] bool load_from_bytes(std::vector<std::uint8_t> file, const std::string& path);

    // Interprets chunks[index] by its chunk type.
    void parse_chunk(std::size_t index);
};
