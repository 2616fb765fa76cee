// A whole level as the editor meets it: a level ATR naming its mesh and ATI file, actors with meshes
// and global variables, placements with local variables, a PATH container among the ACTOR blocks,
// an actor with nested instances of its own, and bytes the editor does not interpret. Loaded
// through the cache by its catalogue path and saved the way the "save_level" command saves it.
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/backup.h"
#include "gamedata/game_path.h"
#include "writer/game_file_writer.h"
#include "writer/mesh_writer.h"
#include "support/game_data_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using support::bytes;
using support::c_string;
using support::cat;
using support::f32s;
using support::u32le;
using support::leaf;
using support::variables;

namespace
{
// Writes a complete level, then snapshots every file as the baseline for byte comparisons and
// change detection.
class LevelRoundTripTest : public support::game_data_test
{
protected:
    void SetUp() override
    {
        support::game_data_test::SetUp();
        // Stored names mix extension case (MSH, Msh, ATR, atr, Ati, ATI) while the game paths
        // inside the files use other cases, so loading depends on the lookup finding files
        // regardless of case.
        put("Meshes/Crate.MSH", support::u32le(0));
        put("Meshes/Barrel.Msh", support::mesh_file({support::mesh_entry("TXTR", c_string("Y:\\Tex\\Barrel.TGA"))}));
        put("Data/Levels/Level1/Level1.MSH", support::u32le(0));

        put("Data/Levels/Level1/Level1.ATR",
            support::atr_file(support::named_container(
                "ACTOR", "Y:\\Data\\Levels\\Level1\\Level1.atr",
                {leaf("ACTOR_CODE", c_string("Level")),
                 leaf("ACTOR_MESH", support::path_payload("Y:\\Data\\Levels\\Level1\\Level1.msh")),
                 leaf("VERSION", u32le(7)),
                 variables({leaf("GRND_Y", f32s({-10}))}),
                 leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\Level1\\Level1.ati")),
                 leaf("PRECACHEFILE", support::path_payload("Y:\\Data\\Levels\\Level1\\Level1.pre")),
                 leaf("LINK_LISTS", {0, 1, 2, 3})}),
                'L'));

        const bytes path_container = support::named_container(
            "PATH", "Route",
            {support::block(0x03, "NODES", cat({support::block(0x42, "NODE", cat({support::post_header("n1"), leaf("POS", f32s({1, 2, 3}), 0x4A)}), 0),
                                                 support::block(0x42, "NODE", leaf("POS", f32s({4, 5, 6}), 0x4A), 1)})),
             leaf("ID", {1})});
        // Two placements name the crate in different case, Missing.atr resolves to no file, and
        // AfterPath follows the PATH block. AfterPath is therefore the fourth instance but sits at
        // block index 5.
        put("Data/Levels/Level1/Level1.Ati",
            support::ati_file({
                support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "Crate01", 1, 2, 3,
                                   {variables({leaf("HEALTH", u32le(50)), leaf("SPINX", u32le(1))}), leaf("PATHID", {2})}),
                support::placement("Y:\\DATA\\ACTORS\\CRATE.ATR", 2, "Crate02", -1, 0, 4.5f),
                support::placement("Y:\\Data\\Actors\\Barrel.atr", 300, "Barrel", 0, 8, 0,
                                   {variables({leaf("HEALTH", u32le(5))}, {0xEE}), leaf("MODES", {4})}),
                support::placement("Y:\\Data\\Actors\\Missing.atr", 4, "Ghost"),
                path_container,
                support::placement("Y:\\Data\\Actors\\Crate.atr", 5, "AfterPath", 9, 9, 9),
                support::block(0x81, "NAVDATA", cat({leaf("NAVNODES", {}), {0x5A}})),
            }));

        put("Data/Actors/Crate.ATR",
            support::atr_file(support::named_container(
                "ACTOR", "Y:\\Data\\Actors\\Crate.atr",
                {leaf("ACTOR_CODE", c_string("Crate")),
                 leaf("ACTOR_MESH", support::path_payload("Y:\\Meshes\\Crate.msh")),
                 leaf("ACTOR_MESH_AXIS", f32s({0, 1, 0})),
                 variables({leaf("HEALTH", u32le(100)), leaf("MAXHEALTH", u32le(100)), leaf("SPINY", u32le(3))})})));
        put("Data/Actors/Barrel.atr",
            support::atr_file(support::named_container(
                "ACTOR", "Y:\\Data\\Actors\\Barrel.atr",
                {leaf("ACTOR_CODE", c_string("Barrel")),
                 leaf("ACTOR_MESH", support::path_payload("Y:\\Meshes\\Barrel.MSH")),
                 variables({leaf("HEALTH", u32le(20))}),
                 leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Actors\\Barrel.ati"))})));
        // The barrel carries a crate of its own.
        put("Data/Actors/BARREL.ATI", support::ati_file({support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "Inner")}));

        // Taken after every file is written and before any load or save, so later comparisons see
        // both changed files and newly created backups.
        m_originals = files();
    }

    // Every file under the game data directory, by its real relative path.
    std::map<std::string, bytes> files() const
    {
        std::map<std::string, bytes> out;
        for (const auto& entry : fs::recursive_directory_iterator(root()))
        {
            if (entry.is_regular_file())
            {
                const std::string relative = fs::relative(entry.path(), root()).string();
                out[relative] = get(relative);
            }
        }
        return out;
    }

    std::map<std::string, bytes> m_originals;
    actor_definition_cache m_cache;
};
}  // namespace

// Saving an unedited level rewrites every reachable file identically and leaves a .editorbak copy
// of each saved file holding its original bytes; no other file may appear.
TEST_F(LevelRoundTripTest, UneditedLevelSavesByteForByteWithABackupOfEveryFile)
{
    const support::scoped_cwd cwd(root());
    std::shared_ptr<actor_definition> level = m_cache.get("Data/Levels/Level1/Level1.ATR", true);
    ASSERT_NE(level, nullptr);
    EXPECT_NE(level->mesh, nullptr);
    ASSERT_EQ(level->nested_instances.size(), 1u);
    const actor_instances_file& ati = *level->nested_instances[0];
    // Seven blocks: five placements, the PATH container and NAVDATA. Only four become instances,
    // because Missing.atr loads nothing.
    ASSERT_EQ(ati.blocks.size(), 7u);
    ASSERT_EQ(ati.instances.size(), 4u);
    EXPECT_EQ(ati.instances[3]->block_index, 5);
    EXPECT_EQ(ati.instances[2]->id, 300u);
    // Both crate spellings share one definition, so only the crate and the barrel are counted.
    EXPECT_EQ(ati.used_definitions.size(), 2u);
    std::shared_ptr<actor_definition> barrel = ati.instances[2]->link->definition;
    ASSERT_NE(barrel->mesh, nullptr);
    ASSERT_EQ(barrel->nested_instances.size(), 1u);
    // The barrel's nested placement and the level's first placement resolve to the same cached
    // crate definition.
    EXPECT_EQ(barrel->nested_instances[0]->instances[0]->link->definition, ati.instances[0]->link->definition);

    ASSERT_TRUE(level->save(game_data_root() + "/" + level->file_path, true));

    // The files reached from the level: the level itself, its ATI, the two actors and the barrel's
    // ATI. The meshes are not among them and must stay untouched without backups.
    const std::vector<std::string> saved = {"Data/Levels/Level1/Level1.ATR", "Data/Levels/Level1/Level1.Ati",
                                            "Data/Actors/Crate.ATR", "Data/Actors/Barrel.atr", "Data/Actors/BARREL.ATI"};
    std::map<std::string, bytes> expected = m_originals;
    for (const std::string& name : saved)
        expected[name + ".editorbak"] = m_originals.at(name);
    const std::map<std::string, bytes> now = files();
    // The size check and the loop below catch extra files, and the second loop catches missing or
    // differing ones.
    EXPECT_EQ(now.size(), expected.size());
    for (const auto& entry : now)
        EXPECT_EQ(expected.count(entry.first), 1u) << "unexpected file " << entry.first;
    for (const auto& [name, content] : expected)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(now.count(name), 1u);
        EXPECT_EQ(now.at(name), content);
    }
}

TEST_F(LevelRoundTripTest, FilesSavedWithNamesWhatTheSaveWritesInItsOrder)
{
    const support::scoped_cwd cwd(root());
    std::shared_ptr<actor_definition> level = m_cache.get("Data/Levels/Level1/Level1.ATR", true);
    ASSERT_NE(level, nullptr);
    const std::string save_path = game_data_root() + "/" + level->file_path;

    // The crate is used by the level's instance file and again by the barrel's: named once.
    std::vector<std::string> listed;
    // The crate appears in both the level's ATI and the barrel's ATI, yet the list must name it
    // only once and keep save order.
    for (const std::string& p : level->files_saved_with(save_path))
        listed.push_back(game_file_target(p));
    const std::vector<std::string> expected = {real("Data/Levels/Level1/Level1.ATR"), real("Data/Levels/Level1/Level1.Ati"),
                                               real("Data/Actors/Crate.ATR"), real("Data/Actors/Barrel.atr"),
                                               real("Data/Actors/BARREL.ATI")};
    EXPECT_EQ(listed, expected);

    // Exactly those files change when the level is saved with edits everywhere.
    level->nested_instances[0]->instances[0]->position = {10, 20, 30};
    level->nested_instances[0]->instances[0]->link->definition->mesh_axis = {1, 2, 3};
    level->nested_instances[0]->instances[2]->link->definition->nested_instances[0]->instances[0]->position = {4, 5, 6};
    level->global_variables->variables[0]->payload->bytes = u32le(1);
    level->nested_instances[0]->instances[2]->link->definition->global_variables->variables[0]->payload->bytes = u32le(21);
    ASSERT_TRUE(level->save(save_path, true));
    std::vector<std::string> changed;
    for (const auto& [name, content] : files())
    {
        // Only files present before the save are counted, so the backups it creates are ignored.
        if (m_originals.count(name) == 1 && m_originals.at(name) != content)
            changed.push_back(real(name));
    }
    // Both lists are sorted because the set of changed files comes in map order, not save order.
    std::sort(changed.begin(), changed.end());
    std::vector<std::string> sorted_expected = expected;
    std::sort(sorted_expected.begin(), sorted_expected.end());
    EXPECT_EQ(changed, sorted_expected);
}

// Two saves in a row with different edits: the edits reach disk, and restoring the backups still
// brings back the original bytes. The backups therefore hold the state from before the first save,
// not the second.
TEST_F(LevelRoundTripTest, EditedLevelSavesTwiceThenRestoresToTheOriginals)
{
    const support::scoped_cwd cwd(root());
    std::shared_ptr<actor_definition> level = m_cache.get("Data/Levels/Level1/Level1.ATR", true);
    ASSERT_NE(level, nullptr);
    actor_instances_file& ati = *level->nested_instances[0];
    ati.instances[0]->position = {10, 20, 30};
    // The barrel's first local variable is HEALTH (5 becomes 6), and the crate's second global
    // variable is MAXHEALTH.
    ati.instances[2]->local_variables()->variables[0]->payload->bytes = u32le(6);
    ati.instances[0]->link->definition->global_variables->variables[1]->payload->bytes = u32le(250);
    ASSERT_TRUE(level->save(game_data_root() + "/" + level->file_path, true));
    // Changed only after the first save, so the second save must also write this ID.
    ati.instances[1]->id = 400;
    ASSERT_TRUE(level->save(game_data_root() + "/" + level->file_path, true));

    {
        // The edits reached the files.
        actor_definition_cache fresh;
        std::shared_ptr<actor_definition> again = fresh.get("Data/Levels/Level1/Level1.ATR", false);
        ASSERT_NE(again, nullptr);
        const actor_instances_file& f = *again->nested_instances[0];
        EXPECT_EQ(f.instances[0]->position, (std::array<float, 3>{10, 20, 30}));
        EXPECT_EQ(f.instances[1]->id, 400u);
        EXPECT_EQ(f.instances[2]->local_variables()->variables[0]->payload->bytes, u32le(6));
        EXPECT_EQ(f.instances[0]->global_variables()->variables[1]->payload->bytes, u32le(250));
        // NAVDATA's loose byte survives both saves as trailing data.
        EXPECT_EQ(f.blocks[6]->trailing(), bytes{0x5A});
    }

    // Every backup back over its file, as the "restore_backups" task does it.
    std::vector<std::string> backups;
    for (const auto& found : std::filesystem::recursive_directory_iterator(game_data_root()))
        if (found.path().extension() == ".editorbak")
            backups.push_back(found.path().string());
    EXPECT_FALSE(backups.empty());
    for (const std::string& backup : backups)
        EXPECT_TRUE(restore_backup_file(backup)) << backup;
    const std::map<std::string, bytes> now = files();
    for (const auto& [name, content] : m_originals)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(now.count(name), 1u);
        EXPECT_EQ(now.at(name), content);
    }
}
