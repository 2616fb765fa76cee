// The sample data must load through the editor's own game-data code exactly as meant, and an
// unchanged save must give back every file byte for byte.
#include "sample_data.h"

#include "log/log.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"
#include "gamedata/mesh.h"
#include "image/texture_file.h"
#include "kits/platform/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using file_map = std::map<std::string, std::vector<char>>;

// Goes through unsigned char because std::tolower is undefined for negative char values; lets
// ".ATR" and ".atr" compare equal.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    // The length check comes first so the compare offset cannot wrap; for example, "a.dds" against
    // ".dds" compares from offset 1.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What the catalogue finds: files whose extension is "atr" in any letter case, below `dir`.
std::set<std::string> atr_files_below(const fs::path& root, const std::string& dir)
{
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / dir))
    {
        // Keys are relative to root with forward slashes, for example data/levels/x.atr, so they
        // compare directly with the summary's paths.
        if (e.is_regular_file() && lower(e.path().extension().string()) == ".atr")
            found.insert(fs::relative(e.path(), root).generic_string());
    }
    return found;
}

file_map read_all_files(const fs::path& root)
{
    file_map files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
    {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        // Keys are relative generic paths, so maps taken before and after a save line up; each
        // value is the whole file as raw bytes.
        files[fs::relative(e.path(), root).generic_string()] =
            std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

std::size_t block_count(const actor_instances_file& file, const std::string& name)
{
    // Matches blocks by exact name, so a file's instance count can be checked against its ACTOR
    // blocks.
    return static_cast<std::size_t>(std::count_if(file.blocks.begin(), file.blocks.end(),
                                                  [&](const std::unique_ptr<block>& b) { return b->name == name; }));
}

class SampleDataTest : public testing::Test
{
protected:
    // The log opens "./log.txt" at its first message; that must not happen inside the game data.
    SampleDataTest() { (void)get_logger(); }

    // EXPECT rather than ASSERT lets the caller go on to the summary checks. The listings are
    // forgotten after every write because the scaled cases call this again in one test.
    sample_data_summary generate(const sample_data_options& options = {})
    {
        sample_data_summary summary;
        EXPECT_TRUE(write_sample_data(m_dir.str(), options, summary));
        set_game_data_path(m_dir.str());
        forget_game_file_listings();
        return summary;
    }

    // Declared before m_dir, so it is destroyed only after the temporary directory has been
    // removed.
    scoped_game_data_root m_root;
    support::temp_dir m_dir;
};

TEST_F(SampleDataTest, DefaultSetLoadsThroughTheGameDataCode)
{
    const sample_data_summary summary = generate();
    // Working directory and game data path are both the generated set, so relative paths like
    // data/actors/... resolve into it.
    const support::scoped_cwd in_game_data(m_dir.path());

    // The summary names exactly what the catalogue's walk will find.
    std::set<std::string> level_paths, actor_paths;
    for (const sample_level& l : summary.levels)
        level_paths.insert(l.path);
    for (const sample_actor& a : summary.actors)
        actor_paths.insert(a.path);
    // Each set must equal the summary exactly: a file the walk finds but the summary omits fails,
    // and so does the reverse.
    EXPECT_EQ(atr_files_below(m_dir.path(), "data/levels"), level_paths);
    EXPECT_EQ(atr_files_below(m_dir.path(), "data/actors"), actor_paths);
    EXPECT_GE(summary.levels.size(), 2u);
    EXPECT_EQ(level_paths.count("data/levels/u_dvanterk/screens/BootUpSequence/bootupsequence.atr"), 1u);

    actor_definition_cache cache;
    std::map<std::string, int> per_code;
    std::set<std::size_t> global_sizes;
    // Each flag turns true once any loaded mesh or variable shows that feature; they are checked
    // after the loop, so the default set has to cover each feature at least once.
    bool text_variable = false, skinned = false, plain = false, extended = false, lists = false, strips = false,
         strip_materials = false, mesh_less = false, nested = false;
    std::set<std::string> textures;

    // ASSERT_LT inside this lambda returns only from the lambda, so each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    auto check_mesh = [&](const mesh& m) {
        skinned = skinned || m.skinned;
        strip_materials = strip_materials || !m.mtrl_records.empty();
        EXPECT_FALSE(m.sub_meshes.empty());
        EXPECT_FALSE(m.rnst_records.empty());
        EXPECT_FALSE(m.txst_records.empty());
        for (const std::unique_ptr<sub_mesh>& sm : m.sub_meshes)
        {
            EXPECT_GT(sm->vertex_count(), 0u);
            plain = plain || sm->vertex_format == vertex_formats::plain;
            extended = extended || sm->vertex_format == vertex_formats::extended;
            lists = lists || !sm->indices.empty();
            for (const mesh_strip& s : sm->strips)
            {
                strips = true;
                // A strip needs at least three indices to form one triangle.
                EXPECT_GE(s.indices.size(), 3u);
            }
            // Every list index must name an existing vertex; with 4 vertices, index 4 already
            // fails.
            for (std::uint16_t i : sm->indices)
                ASSERT_LT(i, sm->vertex_count());
        }
        textures.insert(m.textures.begin(), m.textures.end());
    };

    for (const sample_actor& a : summary.actors)
    {
        SCOPED_TRACE(a.path);
        support::log_capture log;
        std::shared_ptr<actor_definition> d = cache.get(a.path, false);
        // Actors the summary marks as not loading must give no definition and log the header
        // message.
        if (!a.loads)
        {
            EXPECT_EQ(d, nullptr);
            EXPECT_TRUE(log.contains("Invalid ATR header.\n"));
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->actor_code, a.actor_code);
        ++per_code[d->actor_code];
        EXPECT_EQ(d->mesh != nullptr, a.has_mesh);
        // A mesh path is set exactly when a mesh is present, so a named mesh that fails to load
        // shows up here.
        EXPECT_EQ(d->mesh_path.empty(), !a.has_mesh);  // a named mesh always loads
        mesh_less = mesh_less || !a.has_mesh;
        if (d->mesh)
        {
            ASSERT_NO_FATAL_FAILURE(check_mesh(*d->mesh));
        }
        ASSERT_NE(d->global_variables, nullptr);
        for (const std::unique_ptr<block>& v : d->global_variables->variables)
        {
            const byte_buffer& b = v->payload->bytes;
            global_sizes.insert(b.size());
            // Counts as text when it has more than two bytes, starts with a letter and ends in a
            // zero byte; for example, "abc\0".
            text_variable = text_variable || (b.size() > 2 && b.back() == 0 && std::isalpha(b.front()));
        }
        // A nested instances file is expected only when instances_path is set, and then exactly
        // one.
        EXPECT_EQ(d->nested_instances.size(), d->instances_path.empty() ? 0u : 1u);
        for (const std::unique_ptr<actor_instances_file>& f : d->nested_instances)
        {
            nested = true;
            // Each ACTOR block must turn into exactly one instance.
            EXPECT_EQ(f->instances.size(), block_count(*f, "ACTOR"));
            EXPECT_FALSE(f->instances.empty());
        }
    }
    // More than 70 definitions must carry the code "Actor".
    EXPECT_GT(per_code["Actor"], 70);  // the import browser pages them
    EXPECT_GE(per_code.size(), 5u);
    // A std::set holds each value at most once, so a count of 1 checks that a global variable of
    // each of these sizes appeared.
    for (std::size_t size : {1u, 4u, 8u, 12u, 16u})
        EXPECT_EQ(global_sizes.count(size), 1u) << size;
    EXPECT_TRUE(text_variable);
    EXPECT_TRUE(skinned);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(extended);
    EXPECT_TRUE(lists);
    EXPECT_TRUE(strips);
    EXPECT_TRUE(strip_materials);
    EXPECT_TRUE(mesh_less);
    EXPECT_TRUE(nested);

    bool path_block = false;
    for (const sample_level& l : summary.levels)
    {
        SCOPED_TRACE(l.path);
        // As the level loader asks for a level.
        std::shared_ptr<actor_definition> level = cache.get(l.path, true);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->actor_code, "Level");
        EXPECT_EQ(level->mesh != nullptr, !level->mesh_path.empty());
        if (level->mesh)
        {
            ASSERT_NO_FATAL_FAILURE(check_mesh(*level->mesh));
        }
        // Each level must carry exactly one placements file; it is read through front() just
        // below.
        ASSERT_EQ(level->nested_instances.size(), 1u);
        const actor_instances_file& placed = *level->nested_instances.front();
        EXPECT_EQ(placed.instances.size(), l.instance_count);
        EXPECT_EQ(block_count(placed, "ACTOR"), l.instance_count);
        path_block = path_block || block_count(placed, "PATH") > 0;
        // The set drops repeated ids, so its size equals the instance count only when every id is
        // distinct.
        std::set<std::uint32_t> ids;
        for (const std::unique_ptr<actor_instance>& i : placed.instances)
        {
            EXPECT_FALSE(i->local_variables_incomplete) << i->name;
            EXPECT_NE(i->id, no_id) << i->name;
            ids.insert(i->id);
        }
        EXPECT_EQ(ids.size(), placed.instances.size());
    }
    EXPECT_TRUE(path_block);
    // Picks the level with the most instances; it must place at least 25.
    const auto valley = std::max_element(summary.levels.begin(), summary.levels.end(),
                                         [](const sample_level& a, const sample_level& b) {
                                             return a.instance_count < b.instance_count;
                                         });
    EXPECT_GE(valley->instance_count, 25u);

    // Every texture the meshes name resolves, through the ".tga"/".bmp" to ".dds" mapping and the
    // case-blind lookup, to an image that the texture decoder reads.
    EXPECT_GE(textures.size(), 5u);
    for (const std::string& t : textures)
    {
        SCOPED_TRACE(t);
        EXPECT_TRUE(ends_with(t, ".dds"));
        // An empty result means the name did not resolve to any file.
        const std::string real = find_game_file(t);
        ASSERT_FALSE(real.empty());
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(platform::read_whole_file(real, file, nullptr, 1 << 20));
        texture_claim claim;
        ASSERT_TRUE(read_texture_claim(file.data(), file.size(), claim));
        // The verdict must be decode, not any other outcome, before decoding is tried.
        ASSERT_EQ(judge_texture_claim(claim, file.size(), 16384), texture_verdict::decode);
        decoded_texture image;
        std::string why;
        ASSERT_TRUE(decode_texture(file.data(), file.size(), claim, image, why)) << why;
        EXPECT_EQ(image.width, 16);
        EXPECT_EQ(image.height, 16);
        const std::uint8_t* pixels = image.rgba.data();
        // Checks only the first pixel: green above red and above blue, and alpha fully opaque.
        if (ends_with(t, "/grass.dds"))
        {
            // Green grass, so the channels come out in the right order.
            EXPECT_GT(pixels[1], pixels[0]);
            EXPECT_GT(pixels[1], pixels[2]);
            EXPECT_EQ(pixels[3], 255);
        }
    }
}

TEST_F(SampleDataTest, UnchangedSaveWritesEveryFileBackByteForByte)
{
    const sample_data_summary summary = generate();
    // Snapshot taken before any save, for the byte comparison below.
    const file_map before = read_all_files(m_dir.path());
    {
        const support::scoped_cwd in_game_data(m_dir.path());
        actor_definition_cache cache;
        for (const sample_level& l : summary.levels)
        {
            SCOPED_TRACE(l.path);
            std::shared_ptr<actor_definition> level = cache.get(l.path, true);
            ASSERT_NE(level, nullptr);
            // As "save_level" saves: the game data path, "/" and the level's own path.
            EXPECT_TRUE(level->save(game_data_root() + "/" + level->file_path, true));
        }
        for (const sample_actor& a : summary.actors)
        {
            if (!a.loads)
                continue;
            SCOPED_TRACE(a.path);
            std::shared_ptr<actor_definition> d = cache.get(a.path, false);
            ASSERT_NE(d, nullptr);
            // Saved by its own file_path, which resolves against the working directory set above.
            EXPECT_TRUE(d->save(d->file_path, true));
        }
    }

    const file_map after = read_all_files(m_dir.path());
    const std::string suffix = ".editorbak";
    for (const auto& [path, content] : after)
    {
        SCOPED_TRACE(path);
        // A backup is compared with the file it backs up; for example, data/levels/x.atr.editorbak
        // is looked up as data/levels/x.atr and must hold its pre-save bytes.
        const std::string original = ends_with(path, suffix) ? path.substr(0, path.size() - suffix.size()) : path;
        const auto it = before.find(original);
        // Any file in the snapshot after saving that has no counterpart from before fails here.
        ASSERT_NE(it, before.end()) << "a file the save should not have made";
        EXPECT_TRUE(content == it->second);
    }
    // Every game file that loads was really saved, so each has its backup beside it.
    for (const auto& [path, content] : before)
    {
        const std::string extension = lower(fs::path(path).extension().string());
        // Every .atr or .ati outside a Broken/ directory must have a backup beside it, in any
        // letter case of the extension.
        if ((extension == ".atr" || extension == ".ati") && path.find("Broken/") == std::string::npos)
        {
            EXPECT_EQ(after.count(path + suffix), 1u) << path;
        }
    }
}

TEST_F(SampleDataTest, ScaledSetPlacesTheRequestedCounts)
{
    struct scaled_case
    {
        const char* what;
        std::size_t instances, actors, vertices;
    };
    // Covers instances above actors, instances below actors, and the largest vertex count.
    const scaled_case cases[] = {
        {"more instances than actors", 50, 7, 100},
        {"fewer instances than actors, smallest mesh", 3, 5, 4},
        {"largest mesh", 2, 1, max_sample_vertices},
    };
    for (const scaled_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sample_data_options options;
        options.scaled = true;
        options.instances = c.instances;
        options.actors = c.actors;
        options.vertices = c.vertices;
        const sample_data_summary summary = generate(options);
        ASSERT_EQ(summary.levels.size(), 1u);
        EXPECT_EQ(summary.levels[0].instance_count, c.instances);
        EXPECT_EQ(summary.actors.size(), c.actors);

        const support::scoped_cwd in_game_data(m_dir.path());
        actor_definition_cache cache;
        std::shared_ptr<actor_definition> level = cache.get(summary.levels[0].path, true);
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->nested_instances.size(), 1u);
        const actor_instances_file& placed = *level->nested_instances.front();
        EXPECT_EQ(placed.instances.size(), c.instances);
        // Placed instances use at most min(instances, actors) definitions: 50 and 7 give 7, and 3
        // and 5 give 3.
        EXPECT_EQ(placed.used_definitions.size(), std::min(c.instances, c.actors));
        for (const std::shared_ptr<actor_definition>& d : placed.used_definitions)
        {
            ASSERT_NE(d->mesh, nullptr);
            ASSERT_EQ(d->mesh->sub_meshes.size(), 1u);
            // Every used definition has one sub-mesh with the requested vertex count.
            EXPECT_EQ(d->mesh->sub_meshes[0]->vertex_count(), c.vertices);
        }
    }
}

TEST(SampleDataArgumentsTest, CommandLines)
{
    struct argument_case
    {
        const char* what;
        std::vector<std::string> arguments;
        bool ok;
        bool scaled;
        std::size_t instances, actors, vertices;
        const char* error;
    };
    // With no options, scaled stays false and the counts are 1000, 100 and 1000. Any option turns
    // scaled on and leaves the others at their defaults, so "options first" gives 1000, 100 and
    // 64.
    const argument_case cases[] = {
        {"default set", {"out"}, true, false, 1000, 100, 1000, ""},
        {"all three", {"out", "--instances", "5", "--actors", "2", "--vertices", "64"}, true, true, 5, 2, 64, ""},
        {"options first", {"--vertices", "64", "out"}, true, true, 1000, 100, 64, ""},
        {"no directory", {"--instances", "5"}, false, false, 0, 0, 0, "no output directory"},
        {"two directories", {"a", "b"}, false, false, 0, 0, 0, "more than one output directory"},
        {"missing value", {"out", "--actors"}, false, false, 0, 0, 0, "--actors needs a whole number"},
        {"negative value", {"out", "--actors", "-3"}, false, false, 0, 0, 0, "--actors needs a whole number"},
        {"not a number", {"out", "--instances", "many"}, false, false, 0, 0, 0, "--instances needs a whole number"},
        {"unknown option", {"out", "--fast"}, false, false, 0, 0, 0, "unknown option --fast"},
        {"no actors", {"out", "--actors", "0"}, false, false, 0, 0, 0, "--instances and --actors must be at least 1"},
        {"mesh too large", {"out", "--vertices", "65536"}, false, false, 0, 0, 0, "--vertices must be between 4 and 65535"},
        {"mesh too small", {"out", "--vertices", "3"}, false, false, 0, 0, 0, "--vertices must be between 4 and 65535"},
    };
    for (const argument_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // dir starts as "unchanged" so a failed parse can be checked to leave it untouched.
        std::string dir = "unchanged", error;
        sample_data_options options;
        ASSERT_EQ(parse_sample_data_arguments(c.arguments, dir, options, error), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(dir, "unchanged");
            continue;
        }
        EXPECT_EQ(dir, "out");
        EXPECT_EQ(options.scaled, c.scaled);
        EXPECT_EQ(options.instances, c.instances);
        EXPECT_EQ(options.actors, c.actors);
        EXPECT_EQ(options.vertices, c.vertices);
    }
}

TEST_F(SampleDataTest, OnlyItsOwnEarlierOutputIsReplaced)
{
    // A non-empty directory without sample data must be refused.
    const fs::path foreign = m_dir.path() / "someone_elses";
    fs::create_directories(foreign);
    std::ofstream(foreign / "notes.txt") << "keep me";
    sample_data_summary summary;
    {
        support::log_capture log;
        EXPECT_FALSE(write_sample_data(foreign.string(), {}, summary));
        EXPECT_TRUE(log.contains("Refusing to write sample data into " + foreign.string() +
                                 ": it is not empty and holds no earlier sample data\n"));
    }
    EXPECT_TRUE(fs::exists(foreign / "notes.txt"));
    // Refusal writes nothing: the existing note stays, and no data directory appears.
    EXPECT_FALSE(fs::exists(foreign / "data"));

    // A second run replaces the first one's output whole: nothing left over from it survives.
    const fs::path ours = m_dir.path() / "ours";
    ASSERT_TRUE(write_sample_data(ours.string(), {}, summary));
    const fs::path leftover = ours / "data" / "levels" / "Leftover.atr";
    // A stray file planted in the first run's output, which the second run must remove.
    std::ofstream(leftover) << "x";
    sample_data_options scaled;
    scaled.scaled = true;
    scaled.instances = 4;
    scaled.actors = 2;
    scaled.vertices = 16;
    ASSERT_TRUE(write_sample_data(ours.string(), scaled, summary));
    EXPECT_FALSE(fs::exists(leftover));
    // A level directory from the default set must not survive the scaled rewrite.
    EXPECT_FALSE(fs::exists(ours / "data" / "levels" / "Sample_Valley"));
    EXPECT_TRUE(fs::exists(ours / sample_data_marker));
    // After rewriting, the number of files on disk matches the summary's count.
    EXPECT_EQ(read_all_files(ours).size(), summary.files);
}
}  // namespace
