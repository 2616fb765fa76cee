/*
 * Exercises backing up, restoring and saving game data files: actor_definition saves,
 * back_up_once, restore_backup_file, replace_file_contents and save_session. Each test builds
 * files under the fixture's game data root with put. It loads definitions through the fixture's
 * actor_definition_cache and captures log lines while a save or restore runs. It then checks the
 * returned result together with the bytes and file kinds left on disk. Together the tests pin down
 * several behaviours: a .editorbak copy is taken from the loaded state and kept through later
 * saves, a restore copies it back, anything that is not a regular file is refused by name, paths
 * outside the game data are refused, and a chain of nested files is written once per file with
 * each failure reported for that file.
 */
#include "gamedata/backup.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"
#include "gamedata/save_session.h"
#include "writer/game_file_writer.h"
#include "support/log_capture.h"
#include "support/game_data_fixture.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using support::bytes;
using support::c_string;
using support::u32le;
using support::leaf;
using support::lines_starting;

namespace
{
// Builds a minimal actor file whose only child is a VERSION leaf. Tests compare disk contents
// against crate_file(n) to tell which state a file holds: after saves of 2 then 3, the file equals
// crate_file(3) and its backup equals crate_file(1).
bytes crate_file(std::uint32_t version)
{
    return support::atr_file(support::named_container("ACTOR", "Y:\\Data\\Actors\\Crate.atr", {leaf("VERSION", u32le(version))}));
}

// Loads within one test go through the same m_cache, so a later get for a key already loaded can
// hand back the definition an earlier step changed and saved.
class BackupTest : public support::game_data_test
{
protected:
    // Log lines, failure messages and not_saved entries use the resolved on-disk path, so
    // expectations compare against this value rather than the relative name passed to put.
    std::string crate_key() const { return resolve_game_path("Y:\\Data\\Actors\\Crate.atr"); }
    // A save logs this line with the real path in its on-disk letter case (Crate.Atr), followed by
    // the .editorbak suffix.
    std::string backup_line() const { return "Saving backup file " + real("Data/Actors/Crate.Atr") + ".editorbak\n"; }

    // Rewrites the file at the given version before loading it. A null result means the cache
    // could not load it, so callers check it with ASSERT_NE before dereferencing.
    std::shared_ptr<actor_definition> load_crate(std::uint32_t version)
    {
        put("Data/Actors/Crate.Atr", crate_file(version));
        return m_cache.get(crate_key(), false);
    }
    // A save that changes the file: the VERSION block is edited in the tree.
    bool save_version(actor_definition& d, std::uint32_t version)
    {
        // Writes into the first child's payload in place. This relies on the tree having the
        // VERSION leaf as its first child, which crate_file builds.
        d.root->children[0]->payload->bytes = u32le(version);
        // The save targets the definition's own file_path. A false result covers both a failed
        // backup step and a failed write, and the failure tests rely on that.
        return d.save(d.file_path, true);
    }

    actor_definition_cache m_cache;
};
}  // namespace

// Each save logs the backup line, but the backup content stays at the first loaded state. After
// saving 2 and then 3, the file follows each save while the backup is still crate_file(1).
TEST_F(BackupTest, BackupIsWrittenOnceAndNeverReplaced)
{
    std::shared_ptr<actor_definition> d = load_crate(1);
    ASSERT_NE(d, nullptr);
    for (std::uint32_t version : {2u, 3u})
    {
        SCOPED_TRACE(version);
        // A fresh capture per iteration, so the second save has to log the backup line itself
        // rather than pass on the first save's message.
        support::log_capture log;
        ASSERT_TRUE(save_version(*d, version));
        EXPECT_TRUE(log.contains(backup_line()));
        EXPECT_EQ(get("Data/Actors/Crate.Atr"), crate_file(version));
        EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), crate_file(1));
    }
    // Only the file and one backup remain, with no temporary or second backup file left in the
    // directory.
    EXPECT_EQ(support::game_data_test::names_in("Data/Actors"),
              (std::vector<std::string>{"Crate.Atr", "Crate.Atr.editorbak"}));
}

// The backup made before the first save survives the second, so a restore brings back version 1
// rather than 2. Restoring twice shows the restore copies the backup instead of moving it, since
// the backup is still there after the first round.
TEST_F(BackupTest, RestoreAfterTwoSavesBringsBackTheFirstState)
{
    std::shared_ptr<actor_definition> d = load_crate(1);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(save_version(*d, 2));
    ASSERT_TRUE(save_version(*d, 3));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first restore" : "second restore");
        support::log_capture log;
        EXPECT_TRUE(restore_backup_file(real("Data/Actors/Crate.Atr") + ".editorbak"));
        // A successful restore writes no log line at all.
        EXPECT_TRUE(log.messages().empty());
        EXPECT_EQ(get("Data/Actors/Crate.Atr"), crate_file(1));
        EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), crate_file(1));
        EXPECT_EQ(support::game_data_test::names_in("Data/Actors"),
                  (std::vector<std::string>{"Crate.Atr", "Crate.Atr.editorbak"}));
    }
}

// A zero-length file is a valid backup, not a missing one. Restoring it truncates the three-byte
// target back to zero bytes.
TEST_F(BackupTest, EmptyFilesBackUpAndRestoreAsEmpty)
{
    put("Data/Empty.BIN", {});
    // The stored name differs in case from the on-disk Empty.BIN, and the backup is found under
    // the on-disk spelling with .editorbak appended.
    const std::string path = resolve_game_path("Y:\\Data\\Empty.bin");
    ASSERT_TRUE(back_up_once(path));
    EXPECT_TRUE(has("Data/Empty.BIN.editorbak"));
    EXPECT_TRUE(get("Data/Empty.BIN.editorbak").empty());

    put("Data/Empty.BIN", {1, 2, 3});
    EXPECT_TRUE(restore_backup_file(real("Data/Empty.BIN") + ".editorbak"));
    EXPECT_TRUE(has("Data/Empty.BIN"));
    EXPECT_TRUE(get("Data/Empty.BIN").empty());
}

// back_up_once returns false both when there is nothing to copy and when the resolved path leaves
// the game data. No backup file appears in either case.
TEST_F(BackupTest, BackupStepFailures)
{
    {
        SCOPED_TRACE("no file and no backup");
        const std::string path = resolve_game_path("Y:\\Data\\Nothing.atr");
        support::log_capture log;
        // With neither the file nor a backup present there is nothing to keep, so the step fails
        // and the log says changes to this file will not be saved.
        EXPECT_FALSE(back_up_once(path));
        EXPECT_TRUE(log.contains("Failed to back up file " + path + "! Not saving changes to this file.\n"));
        EXPECT_FALSE(has("Data/nothing.atr.editorbak"));
    }
    {
        SCOPED_TRACE("a path outside the game data");
        // A real file exists at the place the path leads, so the refusal must come from the path
        // check and not from a missing file.
        std::ofstream(tmp() / "outside.atr") << "x";
        // The .. component climbs above the game data root to where outside.atr was just written.
        // The refusal warning must appear exactly once.
        const std::string path = resolve_game_path("Y:\\..\\Outside.atr");
        support::log_capture log;
        EXPECT_FALSE(back_up_once(path));
        EXPECT_EQ(lines_starting(log.messages(), "WARNING: Refusing path outside the game data directory: "), 1u);
        EXPECT_FALSE(fs::exists(tmp() / "outside.atr.editorbak"));
    }
}

// Each case sets up one obstacle and tries a restore. It expects false, exactly one warning line,
// Keep.bin's bytes unchanged, and nothing written into a directory standing at the target.
TEST_F(BackupTest, RestoreFailuresLeaveTheTargetAsItWas)
{
    // Marker value. A case whose message equals it expects the generic failed-restore warning; any
    // other message is the suffix of a "Not restoring" line naming what stands at the backup name.
    const std::string failed = "!";
    struct
    {
        const char* what;
        const char* target;  // under the game data root
        // Captureless lambdas convert to this function pointer. Each one receives the absolute
        // target path and builds the case's obstacle next to it.
        void (*arrange)(const fs::path& target);
        std::string message;  // after the backup's path
    } const cases[] = {
        {"no backup", "Data/Keep.bin", [](const fs::path&) {}, failed},
        {"a target that cannot be replaced", "Data/Dir.bin",
         [](const fs::path& target) {
             // The target itself is a directory, so a valid backup file beside it has nowhere to
             // be copied to.
             fs::create_directories(target);
             std::ofstream(target.string() + ".editorbak", std::ios::binary) << "x";
         },
         failed},
        // What the save does not take for a backup is named, with what it is, and not copied.
        {"a directory at the backup name", "Data/Keep.bin",
         [](const fs::path& target) { fs::create_directory(target.string() + ".editorbak"); },
         ": it is a directory, not a backup file"},
        {"a link to a regular file at the backup name", "Data/Keep.bin",
         [](const fs::path& target) {
             std::ofstream(target.string() + ".other", std::ios::binary) << "other";
             // The link target is relative and resolves from the link's own directory, so the
             // backup name leads to Keep.bin.other.
             fs::create_symlink(target.filename().string() + ".other", target.string() + ".editorbak");
         },
         ": it is a symbolic link, not a backup file"},
        {"a pipe at the backup name", "Data/Keep.bin",
         [](const fs::path& target) { mkfifo((target.string() + ".editorbak").c_str(), 0600); },
         ": it is a pipe, device or socket, not a backup file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // Each case starts from a fresh Data tree, so an earlier case's directory, link or pipe
        // cannot affect the next case.
        fs::remove_all(root() / "Data", ignored);
        put("Data/Keep.bin", {1, 2, 3});
        const fs::path target = root() / c.target;
        c.arrange(target);
        const std::string backup = target.string() + ".editorbak";

        support::log_capture log;
        EXPECT_FALSE(restore_backup_file(backup));
        // For example, the directory case expects "WARNING: Not restoring
        // <root>/Data/Keep.bin.editorbak: it is a directory, not a backup file".
        const std::string expected = c.message == failed ? "WARNING: Failed to restore backup file " + backup + "!\n"
                                                         : "WARNING: Not restoring " + backup + c.message + "\n";
        // The warning is the only message, with no follow-up lines.
        EXPECT_EQ(log.messages(), std::vector<std::string>{expected});
        EXPECT_EQ(get("Data/Keep.bin"), (bytes{1, 2, 3}));
        // Only the "cannot be replaced" case has a directory at the target. It must still be
        // empty, which shows no copy was written inside it.
        if (fs::is_directory(target))
        {
            EXPECT_TRUE(fs::is_empty(target));
        }
    }
}

// replace_file_contents overwrites in place and keeps the file's permission bits. On failure it
// returns a distinct result and leaves nothing behind in the directory.
TEST_F(BackupTest, ReplaceFileContentsIsAllOrNothing)
{
    put("Data/Keep.bin", {1, 2, 3});
    const std::string keep = real("Data/Keep.bin");
    // A non-default mode, so a file recreated with default permissions would show up as a
    // different mode in the check below.
    ASSERT_EQ(chmod(keep.c_str(), 0640), 0);
    const std::uint8_t data[] = {4, 5};
    EXPECT_EQ(replace_file_contents(keep, data, sizeof data), replace_result::ok);
    EXPECT_EQ(get("Data/Keep.bin"), (bytes{4, 5}));
    struct stat st;
    ASSERT_EQ(stat(keep.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    fs::create_directories(root() / "Data" / "Dir.bin");
    // A directory at the target gives write_failed, while a missing parent directory gives
    // open_failed, so callers can tell the two failures apart.
    EXPECT_EQ(replace_file_contents(real("Data/Dir.bin"), data, sizeof data), replace_result::write_failed);
    EXPECT_TRUE(fs::is_directory(root() / "Data" / "Dir.bin"));
    EXPECT_EQ(replace_file_contents(real("Data/None/x.bin"), data, sizeof data), replace_result::open_failed);
    // Only the two original entries remain, so neither failure left a temporary file in Data.
    EXPECT_EQ(support::game_data_test::names_in("Data"), (std::vector<std::string>{"Dir.bin", "Keep.bin"}));
}

// Each case puts something at the crate's name or at its backup name before a save. Only an
// existing regular file at the backup name is taken as the backup; every other case fails with a
// reason naming the backup path and what stands there, or with no reason when the crate itself
// cannot be read.
TEST_F(BackupTest, OnlyACompleteReadOfARegularFileMakesABackup)
{
    const std::string crate = real("Data/Actors/Crate.Atr");
    const std::string backup = crate + ".editorbak";
    struct
    {
        const char* what;
        void (*arrange)(const std::string& crate, const std::string& backup);
        const char* failure;  // the line after "Failed to back up file <path>! "; null: the save succeeds
    } const cases[] = {
        {"the target replaced by a directory",
         [](const std::string& target, const std::string&) {
             // The crate turns into a directory after it was loaded. The read for the backup
             // fails, and the failure line carries no reason text.
             fs::remove(target);
             fs::create_directory(target);
         },
         ""},
        {"a directory at the backup name",
         [](const std::string&, const std::string& bak) { fs::create_directory(bak); },
         "is a directory, not a regular file. "},
        {"a dangling link at the backup name",
         [](const std::string&, const std::string& bak) { fs::create_symlink("gone.bin", bak); },
         "is a symbolic link, not a regular file. "},
        // The file it leads to may be any file: taking it for the backup would overwrite the
        // original with no copy of its own kept, and a restore would find none.
        {"a link to a regular file at the backup name",
         [](const std::string& target, const std::string& bak) {
             std::ofstream(target + ".kept", std::ios::binary) << "kept";
             fs::create_symlink(fs::path(target).filename().string() + ".kept", bak);
         },
         "is a symbolic link, not a regular file. "},
        {"a pipe at the backup name", [](const std::string&, const std::string& bak) { mkfifo(bak.c_str(), 0600); },
         "is a pipe, device or socket, not a regular file. "},
        {"a regular file at the backup name is the backup",
         [](const std::string&, const std::string& bak) { std::ofstream(bak, std::ios::binary) << "kept"; }, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Called before each case because the previous case removed and recreated entries under
        // Data/Actors.
        forget_game_file_listings();
        // The cache may still hold the crate from an earlier case. When it does not, the file is
        // written fresh at version 1.
        std::shared_ptr<actor_definition> d = m_cache.get(crate_key(), true);
        if (d == nullptr)
            d = load_crate(1);
        ASSERT_NE(d, nullptr);
        // Whichever path was taken, the disk must hold version 1 before the obstacle is set up.
        ASSERT_EQ(get("Data/Actors/Crate.Atr"), crate_file(1));
        c.arrange(crate, backup);

        support::log_capture log;
        const bool saved = save_version(*d, 2);
        if (c.failure == nullptr)
        {
            EXPECT_TRUE(saved);
            EXPECT_EQ(get("Data/Actors/Crate.Atr"), crate_file(2));
            EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), (bytes{'k', 'e', 'p', 't'}));
        }
        else
        {
            EXPECT_FALSE(saved);
            // For example, the pipe case expects "Failed to back up file <crate_key>! <backup> is
            // a pipe, device or socket, not a regular file. Not saving changes to this file."
            const std::string reason = *c.failure == '\0' ? std::string() : backup + " " + c.failure;
            const std::string failure =
                "Failed to back up file " + crate_key() + "! " + reason + "Not saving changes to this file.\n";
            EXPECT_TRUE(log.contains(failure));
            // The reason appears only inside the one failure line and is not logged a second time.
            EXPECT_EQ(lines_starting(log.messages(), "Failed to back up file "), 1u);
            // A "Saving" line would mean the write step had started, and it must not appear after
            // a failed backup.
            EXPECT_FALSE(log.contains("Saving " + crate_key() + "\n"));
            // symlink_status is used so that even a dangling link left at the backup name would be
            // detected.
            if (fs::is_directory(crate))
                EXPECT_FALSE(fs::exists(fs::symlink_status(backup)));  // nothing was written from the failed read
            else
                EXPECT_EQ(get("Data/Actors/Crate.Atr"), crate_file(1));
        }
        // Only the "link to a regular file" case creates Crate.Atr.kept. The file that link leads
        // to must keep its own bytes.
        if (fs::exists(crate + ".kept"))
        {
            EXPECT_EQ(get("Data/Actors/Crate.Atr.kept"), (bytes{'k', 'e', 'p', 't'}));
        }
        // Cleanup ignores errors because what exists at these names differs from case to case.
        std::error_code ignored;
        fs::remove_all(crate, ignored);
        fs::remove_all(backup, ignored);
        fs::remove(crate + ".kept", ignored);
    }
}

// What stands in a loaded file's place when it is saved is copied only when it is a regular file
// that a stream can hold: a pipe is not waited on, and a file grown
// past the limit is neither read whole nor written out densely. The save fails as for any file that
// cannot be read, and leaves what stands there as it is.
TEST_F(BackupTest, TheCopyReadsOnlyARegularFileWithinTheLimit)
{
    const std::string crate = real("Data/Actors/Crate.Atr");
    const std::string backup = crate + ".editorbak";
    const std::shared_ptr<actor_definition> d = load_crate(1);
    ASSERT_NE(d, nullptr);
    using support::special_file;
    // No link to a device here: a save that wrongly went ahead would replace the device itself.
    for (const special_file kind : {special_file::fifo, special_file::sparse_3_gib})
    {
        SCOPED_TRACE(support::describe(kind));
        fs::remove(crate);
        support::make_special_file(crate, kind, crate_file(1));
        // Recorded with symlink_status so the type of the entry at the crate's name is compared,
        // not the type of whatever a link leads to.
        const fs::file_status before = fs::symlink_status(crate);
        support::log_capture log;
        bool saved = true;
        // Opening a fifo blocks until its other end is opened, so a save that opened the pipe
        // would not return on its own. finishes_unaided checks that the save returned by itself.
        EXPECT_TRUE(support::finishes_unaided(crate, [&] { saved = save_version(*d, 2); }));
        EXPECT_FALSE(saved);
        EXPECT_EQ(support::count_of(log.messages(),
                                    "Failed to back up file " + crate_key() + "! Not saving changes to this file.\n"),
                  1u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(backup)));
        // The pipe stays a pipe and the sparse file stays a regular file: the failed save did not
        // replace either one.
        EXPECT_EQ(fs::symlink_status(crate).type(), before.type());
        if (kind == special_file::sparse_3_gib)
        {
            // 3 << 30 is 3 GiB, so the sparse file still has its full apparent size.
            EXPECT_EQ(fs::file_size(crate), std::uintmax_t{3} << 30);
        }
    }
    fs::remove(crate);
}

// Stored paths that resolve outside the root are refused at load, each with one warning. One leads
// into a sibling folder, one into a sibling instance file, and one goes through a "..." component.
// The level's later save writes nothing beside the game data.
TEST_F(BackupTest, StoredPathsBesideTheGameDataAreNeitherReadNorWritten)
{
    // A sibling directory whose name continues the root's: "Y:Old\..." resolves into it.
    const fs::path sibling = tmp() / "GameDataOld";
    fs::create_directories(sibling);
    const bytes secret = support::atr_file(support::named_container("ACTOR", "Y:Old\\Secret.atr", {leaf("VERSION", u32le(7))}));
    std::ofstream(sibling / "Secret.atr", std::ios::binary).write(reinterpret_cast<const char*>(secret.data()),
                                                                  static_cast<std::streamsize>(secret.size()));
    // The content here does not matter. The test only checks that this file is neither read nor
    // written.
    std::ofstream(sibling / "Secret.ati", std::ios::binary) << "\0ati";
    put("Data/Actors/Crate.Atr", crate_file(1));
    put("Data/Levels/L.ATI", support::ati_file({support::placement("Y:Old\\Secret.atr", 1, "secret"),
                                                support::placement("Y:\\Data\\Actors\\Crate.atr", 2, "crate")}));
    put("Data/Levels/L.ATR",
        support::atr_file(support::named_container(
            "ACTOR", "Y:\\Data\\Levels\\L.atr",
            {leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\L.ati")),
             leaf("ACTORINSTANCES", support::path_payload("Y:Old\\Secret.ati")),
             leaf("ACTOR_MESH", support::path_payload("Y:...\\Secret.msh"))})));

    support::log_capture log;
    std::shared_ptr<actor_definition> level = m_cache.get(resolve_game_path("Y:\\Data\\Levels\\L.atr"), true);
    ASSERT_NE(level, nullptr);
    // The mesh leaf's path was refused, so no mesh is loaded.
    EXPECT_EQ(level->mesh, nullptr);
    // Of the two ACTORINSTANCES leaves, only the one inside the game data is loaded. Of its two
    // placements, only the crate's is kept, because the Secret.atr placement was refused.
    ASSERT_EQ(level->nested_instances.size(), 1u);
    ASSERT_EQ(level->nested_instances[0]->instances.size(), 1u);
    EXPECT_STREQ(level->nested_instances[0]->instances[0]->name, "crate");
    for (const char* stored : {"Y:Old\\Secret.atr", "Y:Old\\Secret.ati", "Y:...\\Secret.msh"})
        EXPECT_TRUE(log.contains("WARNING: Refusing path outside the game data directory: " +
                                 resolve_game_path(stored) + "\n"))
            << stored;

    // Saving the level reaches the crate through the kept placement and makes the crate's backup.
    // The sibling folder afterwards holds exactly its two files, and Secret.atr keeps its bytes.
    EXPECT_TRUE(level->save(level->file_path, true));
    EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), crate_file(1));
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(sibling))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"Secret.ati", "Secret.atr"}));
    std::ifstream in(sibling / "Secret.atr", std::ios::binary);
    EXPECT_EQ(bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), secret);
}

// A link at the file's name stays a link. Save and restore write to the file the link leads to,
// and the backup is a regular file beside the link rather than a second link.
TEST_F(BackupTest, SavingThroughALinkReplacesTheFileItLeadsTo)
{
    put("Data/Shared/Crate.atr", crate_file(1));
    fs::create_directories(root() / "Data" / "Actors");
    fs::create_symlink("../Shared/Crate.atr", root() / "Data" / "Actors" / "Crate.Atr");
    std::shared_ptr<actor_definition> d = m_cache.get(crate_key(), false);
    ASSERT_NE(d, nullptr);

    ASSERT_TRUE(save_version(*d, 2));
    EXPECT_TRUE(fs::is_symlink(root() / "Data" / "Actors" / "Crate.Atr"));
    EXPECT_EQ(fs::read_symlink(root() / "Data" / "Actors" / "Crate.Atr"), "../Shared/Crate.atr");
    EXPECT_EQ(get("Data/Shared/Crate.atr"), crate_file(2));
    EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), crate_file(1));
    EXPECT_FALSE(fs::is_symlink(root() / "Data" / "Actors" / "Crate.Atr.editorbak"));
    // No backup or temporary file appears beside the link's target in Data/Shared.
    EXPECT_EQ(names_in("Data/Shared"), std::vector<std::string>{"Crate.atr"});

    // The restore writes through the link as well.
    EXPECT_TRUE(restore_backup_file(real("Data/Actors/Crate.Atr") + ".editorbak"));
    EXPECT_TRUE(fs::is_symlink(root() / "Data" / "Actors" / "Crate.Atr"));
    EXPECT_EQ(get("Data/Shared/Crate.atr"), crate_file(1));

    // A link to a missing file gives open_failed. No file is created where the link points, and
    // the link itself stays.
    fs::create_symlink("Missing.bin", root() / "Data" / "Dangling.bin");
    const std::uint8_t data[] = {1};
    EXPECT_EQ(replace_file_contents(real("Data/Dangling.bin"), data, sizeof data), replace_result::open_failed);
    EXPECT_TRUE(fs::is_symlink(root() / "Data" / "Dangling.bin"));
    EXPECT_FALSE(has("Data/Missing.bin"));
}

// A save clears the directories it writes in of the temporary files that an editor ended in the
// middle of a save left there, and of nothing else: not another running editor's, not a file of the
// user's, not another directory's.
TEST_F(BackupTest, ASaveRemovesTheTemporaryFilesOfAnEndedEditor)
{
    std::shared_ptr<actor_definition> d = load_crate(1);
    ASSERT_NE(d, nullptr);
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // ended_process_id gives a process id that has ended, while getppid gives the parent's id,
    // which is alive while the test runs. The sweep has to tell these apart by the id that follows
    // zvtmp- in the name.
    const std::string ended = std::to_string(support::ended_process_id());
    const std::string running = std::to_string(getppid());
    // A row is marked removed only when three things hold. Its name extends a file this save
    // writes (the crate or its backup), it has the form name.zvtmp-<id>.<hex>-<suffix>, and the id
    // belongs to an ended process. Every other row breaks at least one of these.
    const struct
    {
        std::string path;
        bool removed;
    } left[] = {
        {"Data/Actors/Crate.Atr.zvtmp-" + ended + ".000000000000005f-Ab12Cd", true},
        {"Data/Actors/Crate.Atr.editorbak.zvtmp-" + ended + ".000000000000005f-Xy34Zw", true},
        {"Data/Actors/Crate.Atr.editorbak.zvtmp-Xy34Zw", false},  // a form no editor wrote
        {"Data/Actors/Crate.Atr.zvtmp-" + running + ".000000000000005f-Ab12Cd", false},
        {"Data/Actors/Notes.zvtmp-kept", false},
        {"Data/Actors/notes.txt.zvtmp-backup", false},
        {"Data/Actors/Barrel.atr.zvtmp-" + ended + ".000000000000005f-Ab12Cd", false},  // a file this save does not write
        {"Data/Other/Other.atr.zvtmp-" + ended + ".000000000000005f-Ab12Cd", false},
    };
    // Every entry is backdated by an hour before the save, so the rows differ only in name and
    // directory.
    for (const auto& l : left)
    {
        put(l.path, {1});
        fs::last_write_time(real(l.path), long_ago);
    }

    support::log_capture log;
    ASSERT_TRUE(save_version(*d, 2));
    for (const auto& l : left)
    {
        SCOPED_TRACE(l.path);
        EXPECT_EQ(has(l.path), !l.removed);
        // Each removal is logged with its full real path, and an entry that was kept must not be
        // logged.
        EXPECT_EQ(log.contains("Removed " + real(l.path) + ", left behind by an editor that was ended during a save\n"),
                  l.removed);
    }
    EXPECT_EQ(get("Data/Actors/Crate.Atr"), crate_file(2));
    EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), crate_file(1));
}

// A folder of actors linked in from beside the game data is the user's: a save of a file in it leaves
// every other file there alone, a leftover of the very file it saves among them.
TEST_F(BackupTest, ASaveSweepsNoFolderOutsideTheGameData)
{
    const fs::path outside = tmp() / "UserActors";
    fs::create_directories(outside);
    fs::create_directories(root() / "Data" / "Actors");
    // Data/Actors/Linked is a link to a folder outside the root, so Box.atr's real path lies
    // outside the game data.
    fs::create_symlink(outside, root() / "Data" / "Actors" / "Linked");
    put("Data/Actors/Linked/Box.atr",
        support::atr_file(support::named_container("ACTOR", "Y:\\Data\\Actors\\Linked\\Box.atr", {leaf("VERSION", u32le(1))})));
    std::shared_ptr<actor_definition> d = m_cache.get(resolve_game_path("Y:\\Data\\Actors\\Linked\\Box.atr"), false);
    ASSERT_NE(d, nullptr);
    const std::string ended = std::to_string(support::ended_process_id());
    const std::vector<std::string> left = {"Box.atr.zvtmp-" + ended + ".000000000000005f-Ab12Cd",
                                           "Box.atr.editorbak.zvtmp-" + ended + ".000000000000005f-Ab12Cd",
                                           "Notes.txt.zvtmp-backup"};
    for (const std::string& name : left)
    {
        std::ofstream(outside / name) << "x";
        fs::last_write_time(outside / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    support::log_capture log;
    // The save succeeds through the link. The leftovers in the linked folder all stay, even those
    // named after Box.atr with an ended process's id.
    ASSERT_TRUE(save_version(*d, 2));
    for (const std::string& name : left)
        EXPECT_TRUE(fs::exists(outside / name)) << name;
    // No "Removed" line is logged at all.
    EXPECT_EQ(lines_starting(log.messages(), "Removed "), 0u);
    EXPECT_EQ(get("Data/Actors/Linked/Box.atr"),
              support::atr_file(support::named_container("ACTOR", "Y:\\Data\\Actors\\Linked\\Box.atr", {leaf("VERSION", u32le(2))})));
}

// A save and a restore write only onto a regular file (or where nothing stands yet): a pipe at the
// file's name, or at the end of a link that stands there, stays a pipe and is never opened, and the
// file counts as not saved.
TEST_F(BackupTest, WhatIsNoRegularFileIsNeitherSavedNorRestoredOver)
{
    for (const bool through_link : {false, true})
    {
        SCOPED_TRACE(through_link ? "a link to a pipe" : "a pipe");
        std::shared_ptr<actor_definition> d = load_crate(1);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(save_version(*d, 2));  // the backup exists from here on

        const fs::path crate = root() / "Data" / "Actors" / "Crate.Atr";
        // With through_link, the pipe lives outside the root and the crate's name is a link to it.
        // Otherwise the pipe takes the crate's name itself.
        const fs::path pipe = through_link ? tmp() / "pipe" : crate;
        fs::remove(crate);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        if (through_link)
            fs::create_symlink(pipe, crate);

        support::log_capture log;
        bool saved = true;
        EXPECT_TRUE(support::finishes_unaided(pipe, [&] { saved = save_version(*d, 3); }));
        EXPECT_FALSE(saved);
        // The failure names the definition's file path and what kind of entry stands there, and no
        // "Successfully saved" line follows.
        EXPECT_TRUE(log.contains("Failed to modify " + d->file_path + "! It is a pipe, device or socket, not a regular file.\n"));
        EXPECT_EQ(lines_starting(log.messages(), "Successfully saved"), 0u);

        bool restored = true;
        // The backup is a regular file but its destination is not, so the restore also fails and
        // logs the generic restore warning.
        EXPECT_TRUE(support::finishes_unaided(pipe, [&] { restored = restore_backup_file(real("Data/Actors/Crate.Atr") + ".editorbak"); }));
        EXPECT_FALSE(restored);
        EXPECT_TRUE(log.contains("WARNING: Failed to restore backup file " + real("Data/Actors/Crate.Atr") + ".editorbak!\n"));

        // Nothing was replaced: the pipe is still a pipe, the link is still a link, the backup
        // keeps version 1, and no temporary files remain in Data/Actors.
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
        EXPECT_EQ(fs::is_symlink(crate), through_link);
        EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), crate_file(1));
        EXPECT_EQ(names_in("Data/Actors"), (std::vector<std::string>{"Crate.Atr", "Crate.Atr.editorbak"}));
        EXPECT_EQ(fs::exists(tmp() / "pipe"), through_link);

        fs::remove(crate);
        fs::remove(tmp() / "pipe");
        fs::remove(root() / "Data" / "Actors" / "Crate.Atr.editorbak");
    }
}

// A chain of level, instance file, crate and barrel is saved while the crate's backup name is
// taken by a directory. Only the crate is left unsaved. The top-level save still returns true, and
// it reports the crate through not_saved and the log.
TEST_F(BackupTest, AFileOfTheChainThatIsNotSavedIsNamedAndLeavesTheOthersResults)
{
    const auto actor = [](const std::string& game_path, std::uint32_t version) {
        return support::atr_file(support::named_container("ACTOR", game_path, {leaf("VERSION", u32le(version))}));
    };
    put("Data/Actors/Crate.Atr", actor("Y:\\Data\\Actors\\Crate.atr", 1));
    put("Data/Actors/Barrel.Atr", actor("Y:\\Data\\Actors\\Barrel.atr", 1));
    put("Data/Levels/L.ATI", support::ati_file({support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "crate"),
                                                support::placement("Y:\\Data\\Actors\\Barrel.atr", 2, "barrel")}));
    put("Data/Levels/L.ATR", support::atr_file(support::named_container(
                                 "ACTOR", "Y:\\Data\\Levels\\L.atr",
                                 {leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\L.ati"))})));
    // The crate's backup cannot be made: something that is not a file stands at its name.
    fs::create_directories(root() / "Data" / "Actors" / "Crate.Atr.editorbak");

    std::shared_ptr<actor_definition> level = m_cache.get(resolve_game_path("Y:\\Data\\Levels\\L.atr"), true);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->nested_instances.size(), 1u);
    actor_instances_file& ati = *level->nested_instances[0];
    ASSERT_EQ(ati.instances.size(), 2u);
    ati.instances[0]->position = {1, 2, 3};
    for (const std::shared_ptr<actor_definition>& used : ati.used_definitions)
        used->root->children[0]->payload->bytes = u32le(2);
    // The level's own tree is unchanged, so its save must write back the same bytes it held
    // before.
    const bytes level_before = get("Data/Levels/L.ATR");

    support::log_capture log;
    // The level's own file was written: the crate's failure is the crate's alone, and is handed to
    // the caller that asks for the files not saved.
    std::vector<std::string> not_saved = {"stale"};
    // not_saved is seeded with a stale entry, so the equality check below shows the save replaces
    // its contents instead of appending to them.
    EXPECT_TRUE(level->save(level->file_path, true, &not_saved));
    EXPECT_EQ(not_saved, std::vector<std::string>{ati.used_paths[0]});
    // The four files are the level, its instance file, the crate and the barrel, and one of them
    // failed.
    EXPECT_TRUE(log.contains("WARNING: 1 of 4 files were not saved with " + level->file_path + "\n"));
    EXPECT_EQ(lines_starting(log.messages(), "WARNING: 1 of 4 files"), 1u);
    // The summary names each file that was not saved, one line each, right after it.
    const std::vector<std::string> messages = log.messages();
    const auto warning = std::find(messages.begin(), messages.end(),
                                   "WARNING: 1 of 4 files were not saved with " + level->file_path + "\n");
    ASSERT_NE(warning, messages.end());
    ASSERT_NE(warning + 1, messages.end());
    EXPECT_EQ(*(warning + 1), "Not saved: " + ati.used_paths[0] + "\n");
    EXPECT_EQ(lines_starting(messages, "Not saved: "), 1u);
    // Every other file of the chain was saved, each after its backup.
    EXPECT_EQ(get("Data/Actors/Crate.Atr"), actor("Y:\\Data\\Actors\\Crate.atr", 1));
    EXPECT_EQ(get("Data/Actors/Barrel.Atr"), actor("Y:\\Data\\Actors\\Barrel.atr", 2));
    EXPECT_EQ(get("Data/Actors/Barrel.Atr.editorbak"), actor("Y:\\Data\\Actors\\Barrel.atr", 1));
    EXPECT_EQ(get("Data/Levels/L.ATR"), level_before);
    EXPECT_TRUE(has("Data/Levels/L.ATR.editorbak"));
    // The instance file changed with the moved placement, so it now differs from its backup.
    EXPECT_NE(get("Data/Levels/L.ATI"), get("Data/Levels/L.ATI.editorbak"));
    // Saved on its own, each file gives its own result; the crate's is the one that fails.
    EXPECT_TRUE(ati.save(ati.path));
    EXPECT_TRUE(ati.used_definitions[1]->save(ati.used_paths[1], true));
    EXPECT_FALSE(ati.used_definitions[0]->save(ati.used_paths[0], true, &not_saved));
    EXPECT_EQ(not_saved, std::vector<std::string>{ati.used_paths[0]});

    // With the obstacle gone, the same chain saves completely: not_saved comes back empty, there
    // are no warnings, and the crate reaches version 2.
    fs::remove(root() / "Data" / "Actors" / "Crate.Atr.editorbak");
    log.clear();
    EXPECT_TRUE(level->save(level->file_path, true, &not_saved));
    EXPECT_TRUE(not_saved.empty());
    EXPECT_EQ(lines_starting(log.messages(), "WARNING: "), 0u);
    EXPECT_EQ(get("Data/Actors/Crate.Atr"), actor("Y:\\Data\\Actors\\Crate.atr", 2));
}

// The level's final step cannot put its new content over the directory that replaced its file
// mid-save. The save returns false and logs the write failure and a "Not saved" line for the
// level. The nested files saved before then still report success.
TEST_F(BackupTest, ASaveWhoseLastRenameFailsSaysSoAndNeverThatItSucceeded)
{
    // A directory is put at the level's file after its new content was written beside it, while
    // the files below it are saved: the rename that ends the save cannot go over it. The level's
    // name is the file itself, or a link whose file is the one replaced.
    const struct
    {
        const char* what;
        const char* file;  // the level's file on disk
    } cases[] = {{"the level's own file", "Data/Levels/L.ATR"}, {"the file a link leads to", "Data/Levels/Real.ATR"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path level_file = root() / c.file;
        // A fresh tree per case, so the directory left at the first case's level file does not
        // remain for the second.
        fs::remove_all(root() / "Data");
        put("Data/Actors/Crate.Atr", crate_file(1));
        put("Data/Levels/L.ATI", support::ati_file({support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "crate")}));
        put(c.file, support::atr_file(support::named_container(
                        "ACTOR", "Y:\\Data\\Levels\\L.atr",
                        {leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\L.ati"))})));
        // In the second case L.ATR is a link to Real.ATR. The directory then replaces Real.ATR,
        // the file the link leads to.
        if (level_file.filename() != "L.ATR")
            fs::create_symlink(level_file.filename(), root() / "Data" / "Levels" / "L.ATR");
        // A cache local to each case, so the second case loads its definitions from the rebuilt
        // files rather than reusing the first case's.
        actor_definition_cache cache;
        std::shared_ptr<actor_definition> level = cache.get(resolve_game_path("Y:\\Data\\Levels\\L.atr"), true);
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->nested_instances.size(), 1u);
        const std::string ati = level->nested_instances[0]->path;
        const std::size_t level_size = get(c.file).size();

        support::log_capture log;
        // The current observer is taken out so the new one can pass every message on to it after
        // its own check, which lets log_capture still see all lines. It is put back after the
        // save.
        logger::observer passed_on = get_logger()->set_observer(nullptr);
        get_logger()->set_observer([&](const std::string& message) {
            // The "Saving <ati>" line is the trigger point. Swapping the level's file for a
            // directory here lands between preparing the level's content and the rename that
            // finishes the level's save.
            if (message == "Saving " + ati + "\n")
            {
                fs::remove(level_file);
                fs::create_directory(level_file);
            }
            passed_on(message);
        });
        const bool saved = level->save(level->file_path, true);
        get_logger()->set_observer(passed_on);

        EXPECT_FALSE(saved);
        EXPECT_TRUE(fs::is_directory(level_file));
        EXPECT_FALSE(log.contains("Successfully saved " + level->file_path + "!\n"));
        EXPECT_TRUE(
            log.contains("Failed to write " + std::to_string(level_size) + " bytes to file " + level->file_path + "\n"));
        EXPECT_TRUE(log.contains("Not saved: " + level->file_path + "\n"));
        // The files below it are in place, and say so once they are.
        EXPECT_TRUE(log.contains("Successfully saved " + ati + "\n"));
        EXPECT_TRUE(log.contains("Successfully saved " + crate_key() + "!\n"));
        // There are exactly two success lines, for the instance file and the crate, and none for
        // the level.
        EXPECT_EQ(lines_starting(log.messages(), "Successfully saved"), 2u);
    }
}

// The level places the crate and the barrel, and the barrel's own instance file places the crate
// again: the chain reaches the crate twice, and through a link a third time.
// However a save names a file it has already reached in the chain (through a link, a linked
// directory, another letter case, a relative path), it is the same file and is not saved again; any
// other file, existing or not yet, is reached for the first time. Hard-linked names are apart, as the
// definition cache holds a definition for each: each is saved, and other names of either still meet.
TEST_F(BackupTest, AChainReachesOneFileOnceUnderEveryName)
{
    put("Data/Actors/Crate.Atr", crate_file(1));
    put("Data/Actors/Barrel.atr", crate_file(1));
    fs::create_symlink("Crate.Atr", root() / "Data" / "Actors" / "Alias.atr");
    fs::create_directory_symlink("Actors", root() / "Data" / "Linked");
    fs::create_hard_link(root() / "Data" / "Actors" / "Barrel.atr", root() / "Data" / "Actors" / "Hard.atr");
    // Sets the working directory to the root so the relative-path case resolves, and restores it
    // when the scope ends.
    const support::scoped_cwd in_game_data(root());

    struct reach_case
    {
        const char* what;
        std::string path;
        bool same_file;
    };
    const std::vector<reach_case> cases = {
        {"its own real path", real("Data/Actors/Crate.Atr"), true},
        {"another letter case", real("Data") + "/ACTORS/crate.ATR", true},
        {"a link to it", resolve_game_path("Y:\\Data\\Actors\\Alias.atr"), true},
        {"a link to its directory", resolve_game_path("Y:\\Data\\Linked\\Crate.atr"), true},
        {"relative to the working directory", "data/actors/crate.atr", true},
        {"another file", resolve_game_path("Y:\\Data\\Actors\\Barrel.atr"), false},
        {"a file not there yet", resolve_game_path("Y:\\Data\\Actors\\New.atr"), false},
    };
    // Reaches the first path in an outer session, then asks a nested session about the second
    // path. A true result means the chain treats both names as one file. The outer session's
    // finish is expected to succeed.
    const auto reached_again = [](const std::string& first, const std::string& then) {
        save_session outer(save_session::file_kind::definition);
        EXPECT_TRUE(outer.first_reach(first));
        bool again = false;
        {
            save_session nested(save_session::file_kind::definition);
            // first_reach returns false for a file the chain has already reached, so negating it
            // yields "reached again".
            again = !nested.first_reach(then);
        }
        EXPECT_TRUE(outer.finish(true, first));
        return again;
    };
    for (const reach_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reached_again(crate_key(), c.path), c.same_file);
    }

    const std::string barrel = resolve_game_path("Y:\\Data\\Actors\\Barrel.atr");
    const std::string hard = resolve_game_path("Y:\\Data\\Actors\\Hard.atr");
    // Barrel and Hard are two hard links to one file, yet they count as separate files. Other
    // names of the same file, differing only in letter case or passing through the linked
    // directory, still match each one.
    EXPECT_FALSE(reached_again(barrel, hard)) << "a hard-linked name is a file of its own";
    EXPECT_FALSE(reached_again(hard, barrel));
    EXPECT_TRUE(reached_again(barrel, real("Data") + "/ACTORS/barrel.ATR"));
    EXPECT_TRUE(reached_again(hard, resolve_game_path("Y:\\Data\\Linked\\HARD.atr")));
}

// The crate is placed three times in the chain: by the level, by the barrel's instance file, and
// through Alias.atr. One change to it must give one "Saving" line, one backup line, and a backup
// of version 1.
TEST_F(BackupTest, ASaveWritesEachFileOncePerChain)
{
    const auto actor = [](const std::string& game_path, const std::vector<bytes>& children) {
        return support::atr_file(support::named_container("ACTOR", game_path, children));
    };
    put("Data/Actors/Crate.Atr", actor("Y:\\Data\\Actors\\Crate.atr", {leaf("VERSION", u32le(1))}));
    fs::create_symlink("Crate.Atr", root() / "Data" / "Actors" / "Alias.atr");
    put("Data/Actors/Barrel.ati", support::ati_file({support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "inner"),
                                                     support::placement("Y:\\Data\\Actors\\Alias.atr", 2, "alias")}));
    put("Data/Actors/Barrel.Atr",
        actor("Y:\\Data\\Actors\\Barrel.atr",
              {leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Actors\\Barrel.ati"))}));
    put("Data/Levels/L.ATI", support::ati_file({support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "crate"),
                                                support::placement("Y:\\Data\\Actors\\Barrel.atr", 2, "barrel")}));
    put("Data/Levels/L.ATR", actor("Y:\\Data\\Levels\\L.atr",
                                   {leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\L.ati"))}));

    auto level = m_cache.get(resolve_game_path("Y:\\Data\\Levels\\L.atr"), true);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->nested_instances.size(), 1u);
    auto crate = level->nested_instances[0]->used_definitions[0];
    auto alias = m_cache.get(resolve_game_path("Y:\\Data\\Actors\\Alias.atr"), false);
    ASSERT_NE(alias, nullptr);
    // A link to the crate finds the crate's one definition.
    EXPECT_EQ(alias, crate);
    // Only the shared crate definition is changed. The level and the barrel keep their loaded
    // trees.
    crate->root->children[0]->payload->bytes = u32le(2);

    support::log_capture log;
    ASSERT_TRUE(level->save(level->file_path, true));
    // Counting exact lines shows the crate was written once, even though three placements lead to
    // it.
    EXPECT_EQ(lines_starting(log.messages(), "Saving " + crate->file_path + "\n"), 1u);
    EXPECT_EQ(lines_starting(log.messages(), "Saving backup file " + real("Data/Actors/Crate.Atr")), 1u);
    EXPECT_EQ(get("Data/Actors/Crate.Atr"), actor("Y:\\Data\\Actors\\Crate.atr", {leaf("VERSION", u32le(2))}));
    EXPECT_EQ(get("Data/Actors/Crate.Atr.editorbak"), actor("Y:\\Data\\Actors\\Crate.atr", {leaf("VERSION", u32le(1))}));
    // Alias.atr is still a link after the save rather than a file written over it.
    EXPECT_TRUE(fs::is_symlink(root() / "Data" / "Actors" / "Alias.atr"));
    // Every other file of the chain was saved once.
    EXPECT_EQ(lines_starting(log.messages(), "Saving " + level->nested_instances[0]->path + "\n"), 1u);
    // The backup next to Barrel.ati shows that the barrel's instance file was saved.
    EXPECT_TRUE(has("Data/Actors/Barrel.ati.editorbak"));
    EXPECT_EQ(lines_starting(log.messages(), "WARNING: "), 0u);
}
