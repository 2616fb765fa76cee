#include "gamedata/backup.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"
#include "support/game_file_writer.h"
#include "support/log_capture.h"
#include "support/game_data_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using support::bytes;
using support::c_string;
using support::u32le;
using support::leaf;
using support::lines_starting;

namespace
{
bytes crate_file(std::uint32_t version)
{
    return support::atr_file(support::named_container("ACTOR", "Y:\\Data\\Actors\\Crate.atr", {leaf("VERSION", u32le(version))}));
}

class BackupTest : public support::game_data_test
{
protected:
    std::string crate_key() const { return resolve_game_path("Y:\\Data\\Actors\\Crate.atr"); }
    std::string backup_line() const { return "Saving backup file " + real("Data/Actors/Crate.Atr") + ".editorbak\n"; }

    actor_definition* load_crate(std::uint32_t version)
    {
        put("Data/Actors/Crate.Atr", crate_file(version));
        return m_cache.get(crate_key(), false);
    }
    // A save that changes the file: the VERSION block is edited in the tree.
    bool save_version(actor_definition& d, std::uint32_t version)
    {
        d.root->children[0]->payload->bytes = u32le(version);
        return d.save(d.file_path, true);
    }

    actor_definition_cache m_cache;
};
}  // namespace

TEST_F(BackupTest, BackupIsWrittenOnceAndNeverReplaced)
{
    actor_definition* d = load_crate(1);
    ASSERT_NE(d, nullptr);
    for (std::uint32_t version : {2u, 3u})
    {
        SCOPED_TRACE(version);
        support::log_capture log;
        ASSERT_TRUE(save_version(*d, version));
        EXPECT_TRUE(log.contains(backup_line()));
        EXPECT_EQ(get("Data/Actors/Crate.Atr"), crate_file(version));
        EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), crate_file(1));
    }
    EXPECT_EQ(support::game_data_test::names_in("Data/Actors"),
              (std::vector<std::string>{"Crate.Atr", "Crate.Atr.editorbak"}));
}

TEST_F(BackupTest, RestoreAfterTwoSavesBringsBackTheFirstState)
{
    actor_definition* d = load_crate(1);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(save_version(*d, 2));
    ASSERT_TRUE(save_version(*d, 3));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first restore" : "second restore");
        support::log_capture log;
        EXPECT_TRUE(d->restore_backup());
        EXPECT_TRUE(log.contains("Restoring previous " + crate_key() + "\n"));
        EXPECT_EQ(get("Data/Actors/Crate.Atr"), crate_file(1));
        EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), crate_file(1));
        EXPECT_EQ(support::game_data_test::names_in("Data/Actors"),
                  (std::vector<std::string>{"Crate.Atr", "Crate.Atr.editorbak"}));
    }
}

TEST_F(BackupTest, EmptyFilesBackUpAndRestoreAsEmpty)
{
    put("Data/Empty.BIN", {});
    const std::string path = resolve_game_path("Y:\\Data\\Empty.bin");
    ASSERT_TRUE(back_up_once(path));
    EXPECT_TRUE(has("Data/Empty.BIN.editorbak"));
    EXPECT_TRUE(get("Data/Empty.BIN.editorbak").empty());

    put("Data/Empty.BIN", {1, 2, 3});
    EXPECT_TRUE(restore_file_from_backup(path));
    EXPECT_TRUE(has("Data/Empty.BIN"));
    EXPECT_TRUE(get("Data/Empty.BIN").empty());
}

TEST_F(BackupTest, BackupStepFailures)
{
    {
        SCOPED_TRACE("no file and no backup");
        const std::string path = resolve_game_path("Y:\\Data\\Nothing.atr");
        support::log_capture log;
        EXPECT_FALSE(back_up_once(path));
        EXPECT_TRUE(log.contains("Failed to back up file " + path + "! Not saving changes to this file.\n"));
        EXPECT_FALSE(has("Data/nothing.atr.editorbak"));
    }
    {
        SCOPED_TRACE("a path outside the game data");
        std::ofstream(tmp() / "outside.atr") << "x";
        const std::string path = resolve_game_path("Y:\\..\\Outside.atr");
        support::log_capture log;
        EXPECT_FALSE(back_up_once(path));
        EXPECT_EQ(lines_starting(log.messages(), "WARNING: Refusing path outside the game data directory: "), 1u);
        EXPECT_FALSE(fs::exists(tmp() / "outside.atr.editorbak"));
    }
}

TEST_F(BackupTest, RestoreWithoutBackupRestoresNothingBelow)
{
    // The level has no backup; its instances file has one, which must stay unused.
    put("Data/Levels/L.ATI", support::ati_file({}));
    put("Data/Levels/L.ATI.editorbak", {9, 9});
    put("Data/Levels/L.ATR", support::atr_file(support::named_container(
                                 "ACTOR", "Y:\\Data\\Levels\\L.atr",
                                 {leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\L.ati"))})));
    actor_definition* level = m_cache.get(resolve_game_path("Y:\\Data\\Levels\\L.atr"), true);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->nested_instances.size(), 1u);
    const bytes level_bytes = get("Data/Levels/L.ATR");

    support::log_capture log;
    EXPECT_FALSE(level->restore_backup());
    EXPECT_TRUE(log.contains("WARNING: Failed to restore backup file " + level->file_path + ".editorbak!\n"));
    EXPECT_EQ(get("Data/Levels/L.ATR"), level_bytes);
    EXPECT_EQ(get("Data/Levels/L.ATI"), support::ati_file({}));

    // Restoring the instances file alone works and uses its own backup.
    EXPECT_TRUE(level->nested_instances[0]->restore_backup());
    EXPECT_EQ(get("Data/Levels/L.ATI"), (bytes{9, 9}));
}

TEST_F(BackupTest, ReplaceFileContentsIsAllOrNothing)
{
    put("Data/Keep.bin", {1, 2, 3});
    const std::string keep = real("Data/Keep.bin");
    ASSERT_EQ(chmod(keep.c_str(), 0640), 0);
    const std::uint8_t data[] = {4, 5};
    EXPECT_EQ(replace_file_contents(keep, data, sizeof data), replace_result::ok);
    EXPECT_EQ(get("Data/Keep.bin"), (bytes{4, 5}));
    struct stat st;
    ASSERT_EQ(stat(keep.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    fs::create_directories(root() / "Data" / "Dir.bin");
    EXPECT_EQ(replace_file_contents(real("Data/Dir.bin"), data, sizeof data), replace_result::write_failed);
    EXPECT_TRUE(fs::is_directory(root() / "Data" / "Dir.bin"));
    EXPECT_EQ(replace_file_contents(real("Data/None/x.bin"), data, sizeof data), replace_result::open_failed);
    EXPECT_EQ(support::game_data_test::names_in("Data"), (std::vector<std::string>{"Dir.bin", "Keep.bin"}));
}

TEST_F(BackupTest, RestoreOfARefusedOrMissingTargetFails)
{
    const std::string outside = resolve_game_path("Y:\\..\\Gone.atr");
    std::ofstream(tmp() / "gone.atr.editorbak") << "x";
    support::log_capture log;
    EXPECT_FALSE(restore_file_from_backup(outside));
    EXPECT_TRUE(log.contains("WARNING: Failed to restore backup file " + outside + ".editorbak!\n"));
    EXPECT_EQ(lines_starting(log.messages(), "WARNING: Refusing path outside the game data directory: "), 1u);
    EXPECT_FALSE(fs::exists(tmp() / "gone.atr"));
}
