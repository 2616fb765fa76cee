// Render objects built from meshes made in memory: which texture each index list is drawn with,
// the texture cache's one load per image, and the model-space and world boxes.
#include "scene/scene_fixture.h"

#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"
#include "gamedata/mesh.h"
#include "image_files.h"
#include "scene/gpu_mesh.h"
#include "scene/render_actor.h"
#include "support/log_capture.h"
#include "writer/mesh_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
using support::bytes;
using support::dds_file;

template <std::size_t n>
std::array<std::uint8_t, n> fixed(const bytes& b)
{
    std::array<std::uint8_t, n> out{};
    std::copy_n(b.begin(), std::min(n, b.size()), out.begin());
    return out;
}

// A 2 x 2 uncompressed 32-bit DDS of one colour, stored blue, green, red, alpha as the game's are.
void write_dds(const std::filesystem::path& path, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    bytes file = dds_file(2, 2, 0);
    for (int i = 0; i < 4; ++i)
        file.insert(file.end(), {b, g, r, 255});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

void write_file(const std::filesystem::path& path, const bytes& file)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// Appends a quad facing +z as four vertices in triangle-strip order; returns its indices.
std::vector<std::uint16_t> add_quad(sub_mesh& s, float x0, float y0, float x1, float y1, float z)
{
    const auto first = static_cast<std::uint16_t>(s.vertices_36.size());
    for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}})
        s.vertices_36.push_back(fixed<36>(support::plain_vertex({x, y, z}, {0, 0, 1}, {0.5f, 0.5f})));
    return {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
            static_cast<std::uint16_t>(first + 3)};
}

sub_mesh& add_sub_mesh(mesh& m, std::int32_t main_rnst)
{
    m.sub_meshes.push_back(std::make_unique<sub_mesh>());
    m.sub_meshes.back()->vertex_format = vertex_formats::plain;
    mesh_info_record info;
    info.bytes = fixed<40>(support::info_record(main_rnst, 0));
    m.info_records.push_back(info);
    return *m.sub_meshes.back();
}

void add_strip(sub_mesh& s, std::vector<std::uint16_t> indices)
{
    s.strips.push_back({&s, std::move(indices)});
}

enum colour
{
    red,
    green,
    blue,
    yellow,
    missing,
};

class GpuMeshTest : public support::scene_test
{
protected:
    void SetUp() override
    {
        support::scene_test::SetUp();
        if (HasFatalFailure())
            return;
        // Texture i through TXST i and RNST i; the last names a file that does not exist.
        const std::filesystem::path dir = m_game_dir->path() / "data/textures/test";
        std::filesystem::create_directories(dir);
        write_dds(dir / "red.dds", 255, 0, 0);
        write_dds(dir / "green.dds", 0, 255, 0);
        write_dds(dir / "blue.dds", 0, 0, 255);
        write_dds(dir / "yellow.dds", 255, 255, 0);
        for (const char* name : {"red", "green", "blue", "yellow", "missing"})
        {
            m_mesh.textures.push_back((dir / (std::string(name) + ".dds")).string());
            mesh_txst_record txst;
            txst.bytes = fixed<80>(support::txst_record(static_cast<std::int32_t>(m_mesh.txst_records.size())));
            m_mesh.txst_records.push_back(txst);
            mesh_rnst_record rnst;
            rnst.bytes = fixed<24>(support::rnst_record(static_cast<std::int32_t>(m_mesh.rnst_records.size())));
            m_mesh.rnst_records.push_back(rnst);
        }
        // Strip j of every sub-mesh takes MTRL record j.
        for (const std::int32_t rnst : {static_cast<std::int32_t>(red), -1, static_cast<std::int32_t>(green),
                                        static_cast<std::int32_t>(yellow), static_cast<std::int32_t>(missing)})
        {
            mesh_mtrl_record mtrl;
            mtrl.bytes = fixed<20>(support::mtrl_record(rnst));
            m_mesh.mtrl_records.push_back(mtrl);
        }
    }

    texture* cached(colour c) { return m_textures->get_texture(m_mesh.textures[static_cast<std::size_t>(c)]); }

    mesh m_mesh;
};
}  // namespace

TEST_F(GpuMeshTest, EachIndexListIsDrawnWithItsOwnStripsTexture)
{
    // Sub-mesh 0, main texture blue: its own list, then strips 0 (red), 1 (no texture), 2 (green,
    // but empty: no list) and 3 (yellow), side by side at z = -8.
    sub_mesh& first = add_sub_mesh(m_mesh, blue);
    first.indices = add_quad(first, -3.8f, -0.8f, -2.2f, 0.8f, -8.0f);
    add_strip(first, add_quad(first, -1.8f, -0.8f, -0.2f, 0.8f, -8.0f));
    add_strip(first, add_quad(first, 0.2f, -0.8f, 1.8f, 0.8f, -8.0f));
    add_strip(first, {});
    add_strip(first, add_quad(first, 2.2f, -0.8f, 3.8f, 0.8f, -8.0f));
    // Sub-mesh 1 has no main texture; its strip 1 finds none either: the default texture.
    sub_mesh& second = add_sub_mesh(m_mesh, -1);
    add_strip(second, {});
    add_strip(second, add_quad(second, -0.8f, 2.2f, 0.8f, 3.8f, -8.0f));

    render_actor actor(&m_context, &m_mesh, nullptr, nullptr);
    ASSERT_EQ(actor.meshes.size(), 2u);
    const gpu_mesh& g = *actor.meshes[0];
    EXPECT_EQ(g.main_texture, cached(blue));
    ASSERT_EQ(g.strip_textures.size(), 4u);  // a slot per strip, empty where nothing was found
    EXPECT_EQ(g.strip_textures[0], cached(red));
    EXPECT_EQ(g.strip_textures[1], nullptr);
    EXPECT_EQ(g.strip_textures[2], cached(green));
    EXPECT_EQ(g.strip_textures[3], cached(yellow));
    ASSERT_EQ(g.index_counts.size(), 4u);
    EXPECT_EQ(g.list_texture(0), cached(blue));
    EXPECT_EQ(g.list_texture(1), cached(red));
    EXPECT_EQ(g.list_texture(2), cached(blue));
    EXPECT_EQ(g.list_texture(3), cached(yellow));
    EXPECT_EQ(actor.meshes[1]->main_texture, nullptr);
    EXPECT_EQ(actor.meshes[1]->list_texture(0), m_default_texture.get());

    // And so it shows: lit head-on, each quad's centre has its texture's colour.
    look_from({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    draw_alone(actor);
    struct expectation
    {
        const char* what;
        vector3 point;
        std::array<int, 3> rgb;  // 1: the channel is lit, 0: it is dark
    };
    const expectation expected[] = {
        {"own list: main texture", {-3.0f, 0.0f, -8.0f}, {0, 0, 1}},
        {"strip 0: its red", {-1.0f, 0.0f, -8.0f}, {1, 0, 0}},
        {"strip 1 found none: main texture", {1.0f, 0.0f, -8.0f}, {0, 0, 1}},
        {"strip 3: its yellow, not strip 2's green", {3.0f, 0.0f, -8.0f}, {1, 1, 0}},
        {"nothing found: the default grey", {0.0f, 3.0f, -8.0f}, {1, 1, 1}},
    };
    for (const expectation& e : expected)
    {
        SCOPED_TRACE(e.what);
        int x = 0, y = 0;
        ASSERT_TRUE(project(e.point, x, y));
        const std::array<unsigned char, 3> rgb = picture_at(x, y);
        for (std::size_t c = 0; c < 3; ++c)
        {
            if (e.rgb[c] == 1)
                EXPECT_GT(rgb[c], 150) << "channel " << c;
            else
                EXPECT_LT(rgb[c], 40) << "channel " << c;
        }
    }
}

TEST_F(GpuMeshTest, ObjectsOfOneMeshShareTexturesAndEachImageIsReadOnce)
{
    sub_mesh& s = add_sub_mesh(m_mesh, red);
    add_strip(s, add_quad(s, 0, 0, 1, 1, 0));
    add_strip(s, add_quad(s, 0, 0, 1, 1, 0));
    add_strip(s, add_quad(s, 0, 0, 1, 1, 0));
    add_strip(s, add_quad(s, 0, 0, 1, 1, 0));
    add_strip(s, add_quad(s, 0, 0, 1, 1, 0));  // MTRL 4: the missing file

    render_actor a(&m_context, &m_mesh, nullptr, nullptr);
    const std::size_t attempts = m_textures->load_attempts();
    EXPECT_EQ(attempts, 4u);  // red, green, yellow, missing
    render_actor b(&m_context, &m_mesh, nullptr, nullptr);
    EXPECT_EQ(m_textures->load_attempts(), attempts);
    EXPECT_EQ(a.meshes[0]->strip_textures, b.meshes[0]->strip_textures);
    EXPECT_EQ(a.meshes[0]->strip_textures[4], nullptr);
    EXPECT_EQ(cached(missing), nullptr);  // remembered as none, not tried again
    EXPECT_EQ(m_textures->load_attempts(), attempts);
}

// An image whose size the driver does not take, or whose DDS header claims more pixels than the file
// holds, is refused with one line: the sub-mesh has no texture and draws with the default one.
TEST_F(GpuMeshTest, ImagesLargerThanTheDriverOrTheirFileTakeTheDefaultTexture)
{
    const int largest = max_texture_size();
    ASSERT_GT(largest, 0);
    const auto wider = static_cast<std::uint32_t>(largest + 1);
    const struct
    {
        const char* what;
        const char* name;
        bytes file;
        std::string reason;  // the part of the log line that says why
    } cases[] = {
        {"a 0x40000000 x 1 DDS in 192 bytes", "wide.dds", dds_file(0x40000000u, 1, 64),
         "is 1073741824 x 1 pixels, more than the "},
        {"a 0x7fffffff square DDS", "huge.dds", dds_file(0x7FFFFFFFu, 0x7FFFFFFFu, 64, true),
         "is 2147483647 x 2147483647 pixels, more than the "},
        {"a 64 x 64 DDS in 192 bytes", "short.dds", dds_file(64, 64, 64),
         "claims 64 x 64 pixels, which take 16512 bytes, but the file holds 192;"},
        {"DXT1 blocks cut short", "short_dxt1.dds", dds_file(64, 64, 256 * 8 - 1, true),
         "claims 64 x 64 pixels, which take 2176 bytes, but the file holds 2175;"},
        {"a whole DDS one pixel wider than the driver takes", "wider.dds", dds_file(wider, 1, std::size_t{wider} * 4),
         "is " + std::to_string(largest + 1) + " x 1 pixels, more than the "},
    };
    // Every file is in place before the first lookup lists the directory.
    const std::filesystem::path dir = m_game_dir->path() / "data/textures/test";
    for (const auto& c : cases)
        write_file(dir / c.name, c.file);
    write_file(dir / "whole.dds", dds_file(4, 4, 64));
    write_file(dir / "whole_dxt1.dds", dds_file(8, 4, 16, true));
    forget_game_file_listings();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::filesystem::path path = dir / c.name;
        support::log_capture log;
        EXPECT_EQ(m_textures->get_texture(path.string()), nullptr);
        const std::vector<std::string> lines = log.messages();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("WARNING: Texture " + path.string() + " ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }

    // Whole files of both kinds load at the size they claim.
    const texture* whole = m_textures->get_texture((dir / "whole.dds").string());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->width(), 4);
    const texture* whole_dxt1 = m_textures->get_texture((dir / "whole_dxt1.dds").string());
    ASSERT_NE(whole_dxt1, nullptr);
    EXPECT_EQ(whole_dxt1->width(), 8);

    // The refused texture's quad shows the default grey.
    m_mesh.textures[static_cast<std::size_t>(missing)] = (dir / "wide.dds").string();
    sub_mesh& s = add_sub_mesh(m_mesh, missing);
    s.indices = add_quad(s, -0.8f, -0.8f, 0.8f, 0.8f, -8.0f);
    render_actor actor(&m_context, &m_mesh, nullptr, nullptr);
    EXPECT_EQ(actor.meshes[0]->main_texture, nullptr);
    EXPECT_EQ(actor.meshes[0]->list_texture(0), m_default_texture.get());
    look_from({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    draw_alone(actor);
    int x = 0, y = 0;
    ASSERT_TRUE(project({0.0f, 0.0f, -8.0f}, x, y));
    const std::array<unsigned char, 3> rgb = picture_at(x, y);
    for (std::size_t ch = 0; ch < 3; ++ch)
        EXPECT_GT(rgb[ch], 150) << "channel " << ch;
}

TEST_F(GpuMeshTest, BoxesFromVerticesInstanceAndFirstDraw)
{
    sub_mesh& cube = add_sub_mesh(m_mesh, -1);
    cube.indices = add_quad(cube, -1, -1, 1, 1, -1);
    add_strip(cube, add_quad(cube, -1, -1, 1, 1, 1));
    sub_mesh& empty = add_sub_mesh(m_mesh, -1);
    add_strip(empty, {0, 1, 2});  // lists but no vertices

    render_actor geometry(&m_context, &m_mesh, nullptr, nullptr);
    ASSERT_EQ(geometry.meshes.size(), 2u);
    EXPECT_EQ(geometry.meshes[1]->vao, 0u);
    EXPECT_EQ(geometry.meshes[1]->vbo, 0u);
    EXPECT_EQ(geometry.meshes[1]->ebo, 0u);
    EXPECT_EQ(geometry.meshes[1]->index_counts.size(), 1u);
    EXPECT_EQ(geometry.local_box, (box6{-1, -1, -1, 1, 1, 1}));

    // An object without instance: identity model at its first draw, world box = local box.
    geometry.world_box = {};
    look_from({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f});
    draw_alone(geometry);
    EXPECT_EQ(geometry.model, identity_matrix);
    EXPECT_EQ(geometry.world_box, geometry.local_box);

    // An instance: the construction moves the box, rotation and scale enter at the first draw.
    actor_instance placed;
    placed.position = {10, 0, 0};
    placed.rotation = {20, 30, 40};
    placed.scale = {1, 1, 1};
    render_actor moved(&m_context, &m_mesh, &placed, nullptr);
    EXPECT_EQ(moved.world_box, (box6{9, -1, -1, 11, 1, 1}));
    draw_alone(moved);
    const float expected[6] = {10 - 1.720f, -1.641f, -1.518f, 10 + 1.720f, 1.641f, 1.518f};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(moved.world_box[i], expected[i], 0.002f) << i;
}

TEST(TransformBoxTest, AllEightCornersCount)
{
    box6 out{};
    transform_aabb(out, euler_angle_xyz(20 * 0.017453292f, 30 * 0.017453292f, 40 * 0.017453292f), {-1, -1, -1},
                   {1, 1, 1});
    const float expected[6] = {-1.720f, -1.641f, -1.518f, 1.720f, 1.641f, 1.518f};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], expected[i], 0.002f) << i;
}
