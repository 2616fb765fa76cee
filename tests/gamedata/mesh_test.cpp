/*
 * Tests mesh loading: each test builds file bytes with the support writers, writes them into a
 * temporary GameData/Meshes directory, loads them through a resolved path and checks what the mesh
 * derives. The derived state covers the chunk directory, typed records, names, sub-meshes with
 * their vertex layouts, and strip tables. MeshTest's SetUp points the game data path at the
 * temporary directory, so write_mesh and load_ok work only inside a MeshTest body. Refusal cases
 * capture the log and compare the one warning line each failed load writes. The field readers fill
 * their buffer with -9 first, so a field a sub-mesh leaves untouched shows as -9.
 */
#include "gamedata/mesh.h"

#include "gamedata/game_path.h"
#include "writer/game_file_writer.h"
#include "support/log_capture.h"
#include "writer/mesh_writer.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using support::bytes;
using support::cat;
using support::mesh_entry;
using support::mesh_file;
using support::u16le;
using support::u32le;

namespace
{
// Packs each value as two little-endian bytes, in order: u16s({1, 2}) gives 01 00 02 00.
bytes u16s(std::initializer_list<std::uint16_t> values)
{
    bytes out;
    for (std::uint16_t v : values)
        out = cat({out, u16le(v)});
    return out;
}

// Mesh files live in a game data directory whose names on disk mix letter case; meshes are loaded
// through resolved (lower-case) paths, as actor definitions load them.
class MeshTest : public testing::Test
{
protected:
    // Runs after the members are constructed, so m_scoped_root is already in place when the game
    // data path is set; Meshes must exist before write_mesh opens a file in it.
    void SetUp() override
    {
        set_game_data_path((m_tmp.path() / "GameData").string());
        fs::create_directories(m_tmp.path() / "GameData" / "Meshes");
    }

    // Writes Meshes/<name> and returns the resolved path to load it by.
    std::string write_mesh(const bytes& content, const std::string& name = "Crate.MSH")
    {
        // Binary mode, so every byte reaches the disk unchanged; the file keeps the mixed-case
        // name given, such as Crate.MSH.
        std::ofstream out(m_tmp.path() / "GameData" / "Meshes" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return resolve_game_path("Y:\\Meshes\\" + name);
    }

    // A failed load is recorded with EXPECT_TRUE rather than ASSERT, so the calling test goes on
    // and checks whatever the mesh holds.
    mesh load_ok(const bytes& content, const std::string& name = "Crate.MSH")
    {
        mesh m;
        EXPECT_TRUE(m.load(write_mesh(content, name)));
        return m;
    }

private:
    // Declared before m_tmp, so it is constructed before the temporary directory and destroyed
    // after it.
    scoped_game_data_root m_scoped_root;
    support::temp_dir m_tmp;
};

// An INFO chunk whose record carries `format` as its vertex format, with -1 as info_record's first
// argument; a VRTS chunk after it is read in that format.
support::mesh_chunk_entry info_format(std::uint32_t format)
{
    return mesh_entry("INFO", support::info_record(-1, format));
}

// The -9 fill stays where get_position writes nothing, as VertexFieldsOfEachLayout checks for a
// format with no layout.
std::vector<float> position_of(const sub_mesh& sm, std::size_t i)
{
    float out[3] = {-9, -9, -9};
    sm.get_position(i, out);
    return {out[0], out[1], out[2]};
}

std::vector<float> normal_of(const sub_mesh& sm, std::size_t i)
{
    float out[3] = {-9, -9, -9};
    sm.get_normal(i, out);
    return {out[0], out[1], out[2]};
}

std::vector<float> texcoord_of(const sub_mesh& sm, std::size_t i)
{
    float out[2] = {-9, -9};
    sm.get_texcoord(i, out);
    return {out[0], out[1]};
}
}  // namespace

// Tags are looked up as stored, four characters reversed, so FILE is "ELIF"; the forward spelling
// "VRTS" is not found.
TEST(ChunkIdsTest, TagsLookUpTheirTypes)
{
    EXPECT_EQ(chunk_type_from_tag("ELIF"), 0);
    EXPECT_EQ(chunk_type_from_tag("RTXT"), chunk_types::txtr);
    EXPECT_EQ(chunk_type_from_tag("STRV"), chunk_types::vrts);
    EXPECT_EQ(chunk_type_from_tag("LEKS"), chunk_types::skel);
    EXPECT_EQ(chunk_type_from_tag("TSNR"), chunk_types::rnst);
    EXPECT_EQ(chunk_type_from_tag(".reV"), 28);
    EXPECT_EQ(chunk_type_from_tag("RDH"), 38);
    EXPECT_EQ(chunk_type_from_tag("CBUS"), chunk_types::subc);
    EXPECT_EQ(chunk_type_from_tag("VRTS"), chunk_type_none);
    // This string has length 4 with a zero byte at the end, so it does not match the
    // three-character "RDH", which maps to 38.
    EXPECT_EQ(chunk_type_from_tag(std::string("RDH\0", 4)), chunk_type_none);
}

TEST_F(MeshTest, EmptyMeshAndSkinnedExtension)
{
    struct
    {
        const char* name;
        bool skinned;
    } const cases[] = {
        {"Crate.msh", false},
        {"Crate.atf", true},
        {"Crate.ATF", true},
        {"Crate.Atf", false},
        {"Crate.atf.bak", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The extension is judged on the path as given; a resolved path is always lower-case.
        write_mesh(u32le(0), c.name);
        mesh m;
        // Loaded by the on-disk name joined to the root instead of write_mesh's resolved path, so
        // the extension's case reaches load unchanged.
        EXPECT_TRUE(m.load(game_data_root() + "/Meshes/" + c.name));
        EXPECT_TRUE(m.chunks.empty());
        EXPECT_TRUE(m.sub_meshes.empty());
        EXPECT_EQ(m.skinned, c.skinned);
    }
}

// One file with a chunk of every kind, checked for what each becomes: a chunk's words and size,
// tags and types, typed records, names and one sub-mesh with its vertices, indices and strip.
TEST_F(MeshTest, ReadsAWholeMesh)
{
    // Two plain vertices then 8 stray bytes; the count checked below is 2, so a tail shorter than
    // a vertex is not a vertex.
    const bytes vertices = cat({support::plain_vertex({1, 2, 3}, {0, 1, 0}, {0.5f, 0.25f}),
                                support::plain_vertex({4, 5, 6}, {0, 0, 1}, {1, 0}), bytes(8, 0xAB)});
    support::mesh_chunk_entry texture = mesh_entry("TXTR", support::text("Y:\\Tex\\Wall.TGA"));
    texture.words = {7, 8, 9};
    // The INDX data ends in a lone 0x77 byte, and only the three whole entries {0, 1, 0} are kept.
    const std::vector<support::mesh_chunk_entry> entries = {
        mesh_entry("FILE", bytes{1, 2, 3}),
        texture,
        mesh_entry("MTRL", support::mtrl_record(0)),
        mesh_entry("TXST", support::txst_record(0)),
        mesh_entry("RNST", support::rnst_record(0)),
        mesh_entry("INFO", support::info_record(0, 0)),
        mesh_entry("VRTS", vertices),
        mesh_entry("INDX", cat({u16s({0, 1, 0}), bytes{0x77}})),
        mesh_entry("SUBC", u16s({0, 1, 0, 9, 9})),
        mesh_entry("MNMS", cat({u32le(2), u32le(4), support::text("Root"), u32le(3), support::text("Arm")})),
        mesh_entry("HDR", bytes{5}),
        support::mesh_chunk_entry{bytes{'Z', 'Z', 'Z', 'Z'}, bytes{6}, false, {}, {}, {}},
    };
    const bytes file = mesh_file(entries, true);
    mesh m = load_ok(file);

    ASSERT_EQ(m.chunks.size(), entries.size());
    EXPECT_FALSE(m.skinned);
    EXPECT_EQ(m.chunks[0].tag, "ELIF");
    EXPECT_EQ(m.chunks[0].chunk_type, 0);
    EXPECT_EQ(m.chunks[0].data, (bytes{1, 2, 3}));
    // words holds the three directory words set on the TXTR entry.
    EXPECT_EQ(m.chunks[1].words, (std::array<std::uint32_t, 3>{7, 8, 9}));
    // The size is the length of the TXTR data: the 15 characters of Y:\Tex\Wall.TGA.
    EXPECT_EQ(m.chunks[1].size, 15);
    // The three-character HDR tag is stored reversed as RDH and still gets its type, 38.
    EXPECT_EQ(m.chunks[10].tag, "RDH");
    EXPECT_EQ(m.chunks[10].chunk_type, 38);
    // An unknown tag keeps its data but gets chunk_type_none.
    EXPECT_EQ(m.chunks[11].tag, "ZZZZ");
    EXPECT_EQ(m.chunks[11].chunk_type, chunk_type_none);
    // The directory is a 4-byte count plus 24 bytes an entry: with 12 entries it ends at 4 + 24 ×
    // 12 = 292, the offset expected next for the last chunk.
    EXPECT_EQ(m.chunks[11].data, (bytes{6}));
    // Data laid out backwards: the last chunk's data follows the directory directly.
    EXPECT_EQ(m.chunks[11].offset, 4u + 24u * entries.size());

    // Texture paths come back resolved, so the expected value goes through resolve_game_path as
    // well.
    EXPECT_EQ(m.textures, std::vector<std::string>{resolve_game_path("Y:\\Tex\\Wall.TGA")});
    ASSERT_EQ(m.mtrl_records.size(), 1u);
    EXPECT_EQ(m.mtrl_records[0].rnst_index(), 0);
    ASSERT_EQ(m.info_records.size(), 1u);
    EXPECT_EQ(m.info_records[0].rnst_index(), 0);
    ASSERT_EQ(m.rnst_records.size(), 1u);
    EXPECT_EQ(m.rnst_records[0].txst_index(), 0);
    ASSERT_EQ(m.txst_records.size(), 1u);
    EXPECT_EQ(m.txst_records[0].texture_index(), 0);
    // MNMS gives count 2, then length 4 with "Root" and length 3 with "Arm".
    EXPECT_EQ(m.names, (std::vector<std::string>{"Root", "Arm"}));

    // The one VRTS chunk makes the one sub-mesh, and the INDX and SUBC chunks after it are
    // attached to it.
    ASSERT_EQ(m.sub_meshes.size(), 1u);
    const sub_mesh& sm = *m.sub_meshes[0];
    EXPECT_EQ(sm.vertex_format, vertex_formats::plain);
    ASSERT_EQ(sm.vertex_count(), 2u);
    EXPECT_EQ(position_of(sm, 1), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(normal_of(sm, 0), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(texcoord_of(sm, 0), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(sm.indices, (std::vector<std::uint16_t>{0, 1, 0}));
    ASSERT_EQ(sm.strips.size(), 1u);
    // A strip's parent is the address of the sub_mesh holding it.
    EXPECT_EQ(sm.strips[0].parent, &sm);
    // The SUBC entries {0, 1, 0, 9, 9} lose their last two, as in StripsTable's first case.
    EXPECT_EQ(sm.strips[0].indices, (std::vector<std::uint16_t>{0, 1, 0}));
}

// Bytes laid out by hand to pin the format: a 4-byte count, then for each entry a reversed tag, 12
// zero bytes, a 32-bit offset and a 32-bit size.
TEST_F(MeshTest, HandWrittenFileWithOneVertexChunk)
{
    // count 2 | INFO entry | VRTS entry | INFO data (40 bytes, format 0 at 8) | VRTS data (36 bytes)
    bytes file = {
        0x02, 0x00, 0x00, 0x00,
        'O', 'F', 'N', 'I', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0, 0, 0, 0x28, 0, 0, 0,
        'S', 'T', 'R', 'V', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5C, 0, 0, 0, 0x24, 0, 0, 0,
    };
    // Pads to 0x5C = 92, where the VRTS data starts: the INFO data runs from 0x34 = 52 for 0x28 =
    // 40 bytes, all zero, so its format is 0.
    file.resize(0x5C, 0);
    const bytes vertex = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40};  // 1, 2, 3
    file.insert(file.end(), vertex.begin(), vertex.end());
    // Pads the VRTS data to its declared 0x24 = 36 bytes, one plain vertex whose first 12 bytes
    // are the position.
    file.resize(0x5C + 36, 0);
    mesh m = load_ok(file);
    ASSERT_EQ(m.sub_meshes.size(), 1u);
    ASSERT_EQ(m.sub_meshes[0]->vertex_count(), 1u);
    EXPECT_EQ(position_of(*m.sub_meshes[0], 0), (std::vector<float>{1, 2, 3}));
}

// A VRTS chunk takes the format of the last INFO read before it. 80 bytes hold two plain vertices
// of 36 bytes but only one extended vertex, while 88 bytes hold two extended ones. An unknown
// format gives no vertices, and a VRTS before any INFO has vertex_formats::unknown. An INFO of 39
// bytes, one short of the 40 the hand-written file uses, leaves the format unchanged.
TEST_F(MeshTest, VertexLayoutsAndCounts)
{
    struct
    {
        const char* what;
        std::vector<support::mesh_chunk_entry> entries;
        std::int32_t format;
        std::size_t count;
    } const cases[] = {
        {"80 bytes plain: the last 8 ignored", {info_format(0), mesh_entry("VRTS", bytes(80, 0))}, 0, 2},
        {"80 bytes extended", {info_format(3), mesh_entry("VRTS", bytes(80, 0))}, 3, 1},
        {"the last INFO before the VRTS counts", {info_format(3), info_format(0), mesh_entry("VRTS", bytes(80, 0))}, 0, 2},
        {"an INFO after the VRTS does not", {info_format(0), mesh_entry("VRTS", bytes(80, 0)), info_format(3)}, 0, 2},
        {"another format gives no vertices", {info_format(7), mesh_entry("VRTS", bytes(80, 0))}, 7, 0},
        {"VRTS before any INFO", {mesh_entry("VRTS", bytes(72, 0)), info_format(0)}, vertex_formats::unknown, 0},
        {"a short INFO is dropped", {info_format(3), mesh_entry("INFO", bytes(39, 0)), mesh_entry("VRTS", bytes(88, 0))}, 3, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case has exactly one VRTS chunk, so it yields exactly one sub-mesh; INFO chunks add
        // no sub-mesh.
        mesh m = load_ok(mesh_file(c.entries));
        ASSERT_EQ(m.sub_meshes.size(), 1u);
        EXPECT_EQ(m.sub_meshes[0]->vertex_format, c.format);
        EXPECT_EQ(m.sub_meshes[0]->vertex_count(), c.count);
    }
}

// Each field of an extended vertex comes back as written; the second sub-mesh takes format 9 from
// the INFO just before it.
TEST_F(MeshTest, VertexFieldsOfEachLayout)
{
    mesh m = load_ok(mesh_file({
        info_format(3),
        mesh_entry("VRTS", support::extended_vertex({1, 2, 3}, {4, 5, 6}, {7, 8})),
        info_format(9),
        mesh_entry("VRTS", bytes(36, 0)),
    }));
    ASSERT_EQ(m.sub_meshes.size(), 2u);
    const sub_mesh& extended = *m.sub_meshes[0];
    EXPECT_EQ(position_of(extended, 0), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(normal_of(extended, 0), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(texcoord_of(extended, 0), (std::vector<float>{7, 8}));
    // A format without a layout leaves the output alone.
    EXPECT_EQ(position_of(*m.sub_meshes[1], 0), (std::vector<float>{-9, -9, -9}));
    EXPECT_EQ(texcoord_of(*m.sub_meshes[1], 0), (std::vector<float>{-9, -9}));
}

// A SKEL chunk anywhere makes every sub-mesh skinned, whatever format the INFO gives, and each
// skinned VRTS starts with a 32-bit vertex count.
TEST_F(MeshTest, SkelChunkMakesTheWholeMeshSkinned)
{
    const bytes two = cat({support::skinned_vertex({1, 2, 3}, {4, 5, 6}, {7, 8}),
                           support::skinned_vertex({9, 10, 11}, {0, 0, 1}, {0.5f, 1})});
    // The SKEL chunk comes after the VRTS chunks: skinned is settled before any chunk is read.
    mesh m = load_ok(mesh_file({
        info_format(0),
        mesh_entry("VRTS", cat({u32le(2), two})),
        mesh_entry("VRTS", cat({u32le(5), two, bytes(49, 0)})),  // claims more than it holds
        mesh_entry("VRTS", cat({u32le(0xFFFFFFFF), two})),
        mesh_entry("VRTS", bytes{2, 0}),
        mesh_entry("SKEL", bytes{0}),
    }));
    // Skinned, though the path ends in .MSH, because of the SKEL chunk.
    EXPECT_TRUE(m.skinned);
    ASSERT_EQ(m.sub_meshes.size(), 4u);
    // Chunk by chunk: a count of 2 is kept; 5 over data holding two vertices and 49 more bytes
    // gives 2; 0xFFFFFFFF gives none; 2 bytes, too short for the count, give none.
    const std::size_t counts[] = {2, 2, 0, 0};
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.sub_meshes[i]->vertex_format, vertex_formats::skinned);
        EXPECT_EQ(m.sub_meshes[i]->vertex_count(), counts[i]);
    }
    const sub_mesh& sm = *m.sub_meshes[0];
    EXPECT_EQ(position_of(sm, 1), (std::vector<float>{9, 10, 11}));
    EXPECT_EQ(normal_of(sm, 0), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(texcoord_of(sm, 1), (std::vector<float>{0.5f, 1}));
}

// SUBC data is read as 16-bit entries and the last two are dropped. A pair of 0xFFFF entries at a
// tested position begins an 8-byte marker that discards what was kept and is skipped whole; the
// pair just after it is kept untested. A marker that the data ends inside leaves nothing. Example:
// in {1, 2, 0xFFFF, 0xFFFF, 3, 4, 5, 6, 7} the marker drops 1 and 2 and skips 3 and 4; dropping
// the last two of {5, 6, 7} leaves {5}.
TEST_F(MeshTest, StripsTable)
{
    struct
    {
        const char* what;
        bytes data;
        std::vector<std::uint16_t> expected;
    } const cases[] = {
        {"the last two entries are dropped", u16s({1, 2, 3, 4, 5}), {1, 2, 3}},
        {"a marker discards what came before", cat({u16s({7, 8}), bytes{0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9}, u16s({1, 2, 3, 4})}), {1, 2}},
        {"the entry after a marker is not tested again",
         cat({bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, u16s({0xFFFF, 0xFFFF, 5, 6, 7})}), {0xFFFF, 0xFFFF, 5}},
        {"two 0xFFFF entries where the test is made", u16s({1, 2, 0xFFFF, 0xFFFF, 3, 4, 5, 6, 7}), {5}},
        {"one entry", u16s({1}), {}},
        {"a final odd byte is ignored", cat({u16s({1, 2, 3, 4}), bytes{9}}), {1, 2}},
        {"a marker cut short by the end", cat({u16s({1, 2, 3}), bytes{0xFF, 0xFF, 0xFF, 0xFF, 1}}), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The VRTS gives the sub-mesh that the SUBC chunk attaches to.
        mesh m = load_ok(mesh_file({info_format(0), mesh_entry("VRTS", bytes(36, 0)), mesh_entry("SUBC", c.data)}));
        ASSERT_EQ(m.sub_meshes.size(), 1u);
        ASSERT_EQ(m.sub_meshes[0]->strips.size(), 1u);
        EXPECT_EQ(m.sub_meshes[0]->strips[0].indices, c.expected);
    }
}

// MTRL chunks of 16 and 24 bytes and an RNST of 23 bytes are dropped, leaving only the whole
// records. An RNST with 6 extra bytes still makes one record. A TXST of 8 bytes is kept, with the
// rest of its record zero up to byte 79.
TEST_F(MeshTest, ShortMtrlRnstAndTxstChunks)
{
    support::mesh_chunk_entry short_txst = mesh_entry("TXST", cat({u32le(0), u32le(3)}));
    mesh m = load_ok(mesh_file({
        mesh_entry("MTRL", bytes(16, 0)),
        mesh_entry("MTRL", bytes(24, 0)),
        mesh_entry("MTRL", support::mtrl_record(5)),
        mesh_entry("RNST", bytes(23, 0)),
        mesh_entry("RNST", cat({support::rnst_record(4), bytes(6, 0xEE)})),
        short_txst,
    }));
    ASSERT_EQ(m.mtrl_records.size(), 1u);
    EXPECT_EQ(m.mtrl_records[0].rnst_index(), 5);
    ASSERT_EQ(m.rnst_records.size(), 1u);
    EXPECT_EQ(m.rnst_records[0].txst_index(), 4);
    ASSERT_EQ(m.txst_records.size(), 1u);
    EXPECT_EQ(m.txst_records[0].texture_index(), 3);
    EXPECT_EQ(m.txst_records[0].bytes[8], 0);
    EXPECT_EQ(m.txst_records[0].bytes[79], 0);
}

// INDX and SUBC chunks read before any sub-mesh are not held for the next one, though they still
// count among the 5 chunks.
TEST_F(MeshTest, IndicesAndStripsBeforeTheFirstSubMeshAreIgnored)
{
    mesh m = load_ok(mesh_file({
        mesh_entry("INDX", u16s({1, 2, 3})),
        mesh_entry("SUBC", u16s({1, 2, 3, 4})),
        info_format(0),
        mesh_entry("VRTS", bytes(36, 0)),
        mesh_entry("INDX", u16s({0, 0, 0})),
    }));
    ASSERT_EQ(m.sub_meshes.size(), 1u);
    EXPECT_EQ(m.sub_meshes[0]->indices, (std::vector<std::uint16_t>{0, 0, 0}));
    EXPECT_TRUE(m.sub_meshes[0]->strips.empty());
    EXPECT_EQ(m.chunks.size(), 5u);
}

// Every entry here has offset 0 or size -1, and each loads with no data, even where the size
// claims 3600 bytes; the load still succeeds.
TEST_F(MeshTest, ChunksWithoutData)
{
    auto without = [](const std::string& name, std::uint32_t offset, std::int32_t size) {
        support::mesh_chunk_entry e = mesh_entry(name, {});
        e.no_data = true;
        e.offset = offset;
        e.size = size;
        return e;
    };
    mesh m = load_ok(mesh_file({
        without("SKEL", 0, 4),
        without("TXTR", 0, -1),
        without("TXST", 0, 80),
        without("INFO", 0, 40),
        without("MNMS", 0, 100),
        without("VRTS", 0, 3600),
        without("INDX", 20, -1),
        without("SUBC", 0, 0),
    }));
    ASSERT_EQ(m.chunks.size(), 8u);
    for (const mesh_chunk& chunk : m.chunks)
        EXPECT_FALSE(chunk.data.has_value()) << chunk.tag;
    // A SKEL entry without data does not make the mesh skinned.
    EXPECT_FALSE(m.skinned);
    EXPECT_TRUE(m.textures.empty());
    EXPECT_TRUE(m.txst_records.empty());
    EXPECT_TRUE(m.info_records.empty());
    EXPECT_TRUE(m.names.empty());
    // The VRTS entry still makes a sub-mesh, of no vertices, and the SUBC entry one empty strip.
    ASSERT_EQ(m.sub_meshes.size(), 1u);
    EXPECT_EQ(m.sub_meshes[0]->vertex_count(), 0u);
    EXPECT_TRUE(m.sub_meshes[0]->indices.empty());
    ASSERT_EQ(m.sub_meshes[0]->strips.size(), 1u);
    EXPECT_TRUE(m.sub_meshes[0]->strips[0].indices.empty());
}

// A trailing zero byte in the TXTR data stays in the path: Y:\Tex\A.tga is 12 characters, and the
// expected string is built with length 13 so its final '\0' counts.
TEST_F(MeshTest, TexturePathKeepsZeroBytes)
{
    const bytes path = cat({support::text("Y:\\Tex\\A.tga"), bytes{0}});
    mesh m = load_ok(mesh_file({mesh_entry("TXTR", path)}));
    EXPECT_EQ(m.textures, std::vector<std::string>{resolve_game_path(std::string("Y:\\Tex\\A.tga\0", 13))});
    EXPECT_EQ(m.textures[0].back(), '\0');
}

// MNMS holds a signed 32-bit count, then for each name a signed 32-bit length and that many bytes.
// A length of 0 or below gives an empty name and consumes no bytes. A name running past the end
// ends the list. A count larger than the data still yields the names read before the data runs
// out, and a missing or negative count yields none.
TEST_F(MeshTest, NamesStayInsideTheData)
{
    struct
    {
        const char* what;
        bytes data;
        std::vector<std::string> expected;
    } const cases[] = {
        {"empty and negative lengths", cat({u32le(3), u32le(0), u32le(0xFFFFFFFF), u32le(1), support::text("A")}), {"", "", "A"}},
        {"a name past the end is not taken", cat({u32le(2), u32le(1), support::text("A"), u32le(9), support::text("BC")}), {"A"}},
        {"a count larger than the data", cat({u32le(0x7FFFFFFF), u32le(0), u32le(0)}), {"", ""}},
        {"no count", bytes{1, 0}, {}},
        {"a negative count", cat({u32le(0xFFFFFFFE), u32le(1), support::text("A")}), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load_ok(mesh_file({mesh_entry("MNMS", c.data)})).names, c.expected);
    }
}

// A count needs 4 bytes, and each directory entry must be whole. A chunk at a nonzero offset needs
// a size of at least 1 within the file. chunks_kept is the number of entries read before the
// fault, and none of them holds data.
TEST_F(MeshTest, FailedLoadsLogOneLineNamingTheFile)
{
    auto with = [](support::mesh_chunk_entry e, std::optional<std::uint32_t> offset, std::optional<std::int32_t> size) {
        e.offset = offset;
        e.size = size;
        return e;
    };
    // A one-entry file, whose data starts at 4 + 24 = 28, the offset the messages quote; n is its
    // size in bytes.
    const bytes entry = mesh_file({mesh_entry("FILE", bytes{1})});
    const std::string n = std::to_string(entry.size());
    struct
    {
        const char* what;
        bytes file;
        std::size_t chunks_kept;
        std::string message;  // after "WARNING: Mesh <path>"
    } const cases[] = {
        {"empty file", {}, 0, ": 0 bytes hold no chunk count; not loaded.\n"},
        {"count cut short", bytes{1, 0}, 0, ": 2 bytes hold no chunk count; not loaded.\n"},
        {"directory entry cut short", bytes(entry.begin(), entry.begin() + 20), 0,
         ": directory entry 0 of 1 is cut short at the file's end (20 bytes); not loaded.\n"},
        {"second entry missing", cat({u32le(2), bytes(entry.begin() + 4, entry.end())}), 1,
         ": directory entry 1 of 2 is cut short at the file's end (" + n + " bytes); not loaded.\n"},
        {"size 0 at an offset", mesh_file({with(mesh_entry("FILE", bytes{1}), {}, 0)}), 1,
         ": chunk \"ELIF\" at offset 28 declares 0 bytes, the file has " + n + "; not loaded.\n"},
        {"size below -1", mesh_file({with(mesh_entry("FILE", bytes{1}), {}, -2)}), 1,
         ": chunk \"ELIF\" at offset 28 declares -2 bytes, the file has " + n + "; not loaded.\n"},
        {"data past the end", mesh_file({with(mesh_entry("FILE", bytes{1}), {}, 2)}), 1,
         ": chunk \"ELIF\" at offset 28 declares 2 bytes, the file has " + n + "; not loaded.\n"},
        {"offset past the end", mesh_file({with(mesh_entry("FILE", bytes{1}), 1000, {})}), 1,
         ": chunk \"ELIF\" at offset 1000 declares 1 bytes, the file has " + n + "; not loaded.\n"},
        {"a size far beyond the file", mesh_file({with(mesh_entry("VRTS", bytes{1}), {}, 0x7FFFFFFF)}), 1,
         ": chunk \"STRV\" at offset 28 declares 2147483647 bytes, the file has " + n + "; not loaded.\n"},
        {"a count far beyond the file", cat({u32le(0xFFFFFFFF), bytes(entry.begin() + 4, entry.end())}), 1,
         ": directory entry 1 of 4294967295 is cut short at the file's end (" + n + " bytes); not loaded.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = write_mesh(c.file);
        // Made after write_mesh, so only what the load logs is compared.
        const support::log_capture log;
        mesh m;
        EXPECT_FALSE(m.load(path));
        EXPECT_EQ(m.chunks.size(), c.chunks_kept);
        for (const mesh_chunk& chunk : m.chunks)
            EXPECT_FALSE(chunk.data.has_value());
        EXPECT_EQ(log.messages(), std::vector<std::string>{"WARNING: Mesh " + path + c.message});
    }
}

// Entries may share bytes, so their sizes can add up to more than the file. Two entries of 1000
// load; 200 are refused, since the directory of 4 + 24 × 200 = 4804 bytes plus the 1000 shared
// ones, times 8, is far below 200 × 1000.
TEST_F(MeshTest, EntriesSharingTheirBytesAreBoundedByTheFileSize)
{
    // Every entry points at the same 1000 bytes, which follow a directory of `entries` entries.
    const auto sharing = [](std::size_t entries) {
        const auto offset = static_cast<std::uint32_t>(4 + 24 * entries);
        std::vector<support::mesh_chunk_entry> list;
        for (std::size_t i = 0; i < entries; ++i)
        {
            // Only the first entry carries the bytes; the others rely on the offset and size set
            // below.
            support::mesh_chunk_entry e = mesh_entry("FILE", i == 0 ? bytes(1000, 0x5A) : bytes{});
            e.offset = offset;
            e.size = 1000;
            list.push_back(e);
        }
        return mesh_file(list);
    };
    {
        SCOPED_TRACE("two entries on the same bytes load");
        const mesh m = load_ok(sharing(2));
        ASSERT_EQ(m.chunks.size(), 2u);
        EXPECT_EQ(m.chunks[1].data, bytes(1000, 0x5A));
    }
    {
        SCOPED_TRACE("two hundred entries on the same bytes are refused");
        const bytes file = sharing(200);
        const std::string path = write_mesh(file, "Amplify.MSH");
        const support::log_capture log;
        mesh m;
        EXPECT_FALSE(m.load(path));
        EXPECT_EQ(log.messages(), std::vector<std::string>{"WARNING: Mesh " + path +
                                                           ": its chunks claim more than 8 times the file's " +
                                                           std::to_string(file.size()) + " bytes; not loaded.\n"});
        // Whatever was loaded before the refusal stays within the same bound of 8 times the file.
        std::size_t loaded = 0;
        for (const mesh_chunk& chunk : m.chunks)
            loaded += chunk.data ? chunk.data->size() : 0;
        EXPECT_LE(loaded, 8 * file.size());
    }
}

// A mesh is read only from a regular file that a stream could hold: a pipe in its place is not
// waited on, a device not read without end, and a sparse file past the limit is refused by its size
// before any chunk it claims is allocated.
TEST_F(MeshTest, OnlyARegularFileWithinTheLimitIsRead)
{
    support::mesh_chunk_entry huge = mesh_entry("VRTS", bytes{});
    huge.offset = 1;  // with the size, exactly the 2 GiB of the sparse file
    huge.size = 0x7FFFFFFF;
    const bytes head = mesh_file({huge});
    using support::special_file;
    struct refusal_case
    {
        special_file kind;
        int error;
    };
    const refusal_case cases[] = {
        {special_file::fifo, EINVAL},
        {special_file::zero_device_link, EINVAL},
        {special_file::directory, EISDIR},
        {special_file::sparse_2_gib, EFBIG},
    };
    const fs::path file = fs::path(game_data_root()) / "Meshes" / "Crate.MSH";
    const std::string path = resolve_game_path("Y:\\Meshes\\Crate.MSH");
    for (const refusal_case& c : cases)
    {
        SCOPED_TRACE(support::describe(c.kind));
        // Cleared before each case, since each case puts a new kind of file at the same path.
        forget_game_file_listings();
        support::make_special_file(file, c.kind, head);
        const support::log_capture log;
        mesh m;
        // Starts true, so EXPECT_FALSE below also fails if the lambda never ran.
        bool loaded = true;
        EXPECT_TRUE(support::finishes_unaided(file, [&] { loaded = m.load(path); }));
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(m.chunks.empty());
        EXPECT_EQ(log.messages(), std::vector<std::string>{"WARNING: Mesh " + path + " cannot be read (" +
                                                           std::strerror(c.error) + "); not loaded.\n"});
        // Removed so the next kind can be made at the same path.
        fs::remove(file);
    }
}

// Nothing is written, so the file is absent; the warning says it cannot be opened, not that it
// cannot be read.
TEST_F(MeshTest, MissingFileFailsWithOneLineNamingIt)
{
    const std::string path = resolve_game_path("Y:\\Meshes\\Barrel.msh");
    const support::log_capture log;
    mesh m;
    EXPECT_FALSE(m.load(path));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"WARNING: Mesh " + path + " cannot be opened; not loaded.\n"});
}

// The path climbs above the root and back into GameData, ending at the very file written, yet load
// refuses it and names the resolved path in the warning.
TEST_F(MeshTest, PathOutsideTheGameDataIsRefused)
{
    write_mesh(u32le(0));
    const std::string path = resolve_game_path("Y:\\Meshes\\..\\..\\GameData\\Meshes\\Crate.MSH");
    const support::log_capture log;
    mesh m;
    EXPECT_FALSE(m.load(path));
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"WARNING: Refusing path outside the game data directory: " + path + "\n"});
}

// The name x.atf is judged by its extension as a path is, so the mesh is skinned and its VRTS
// takes the skinned layout though the INFO gives format 0.
TEST_F(MeshTest, LoadFromBytesInMemory)
{
    const bytes content = mesh_file({info_format(0), mesh_entry("VRTS", bytes(36, 0))});
    mesh m;
    EXPECT_TRUE(m.load_from_bytes(content, "x.atf"));
    EXPECT_TRUE(m.skinned);
    ASSERT_EQ(m.sub_meshes.size(), 1u);
    EXPECT_EQ(m.sub_meshes[0]->vertex_format, vertex_formats::skinned);
}
