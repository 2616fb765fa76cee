/*
 * Tests that building a catalogue from a game directory makes that directory the working
 * directory, walks data/levels and data/actors relative to it, and turns every file ending in
 * ".atr" (any case) into an entry. An entry's name is the file name without the extension and its
 * path is relative, starting "data/". The tests also check the log lines and standard error for
 * missing or unenterable directories, the depth-first walk order, and the collection of
 * ".editorbak" backups. Each fixture test returns to its starting working directory, because the
 * catalogue changes it.
 */
#include "core/catalogue.h"

#include "core/directory.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Parent directories are created first so that nested cases such as "a/Crate.ATR" or
// "sub/deeper/d.atr" can be written in one call. The single byte makes each one a non-empty
// regular file.
void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "x";
}

// "name|path" of each entry, in the catalogue's order.
template <typename Entries>
std::vector<std::string> described(const Entries& entries)
{
    std::vector<std::string> lines;
    for (const auto& e : entries)
        lines.push_back(e->get_name() + "|" + e->get_path());
    return lines;
}

// The catalogue changes the working directory; each test gets its own back afterwards.
class CatalogueTest : public testing::Test
{
protected:
    // m_back records the working directory before the body runs. It is declared after game, so it
    // is destroyed first, and the process leaves the game tree before the temporary directory is
    // removed.
    CatalogueTest() : m_back(fs::current_path()) {}

    // The catalogue lists paths relative to the game root, so every expected entry path begins
    // with "data/".
    fs::path data() const { return game.path() / "data"; }

    support::temp_dir game;

private:
    support::scoped_cwd m_back;
};

// Both directories exist but are empty, so only the initialization line is logged and no count
// line appears. Count lines are written only when something was found. The working directory ends
// at the game root, which shows the catalogue entered it.
TEST_F(CatalogueTest, EmptyDirectoriesLogNoCounts)
{
    fs::create_directories(data() / "levels");
    fs::create_directories(data() / "actors");
    support::log_capture log;
    const catalogue cat(game.str());
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Filesystem initialized. Parsing game assets...\n"}));
    EXPECT_TRUE(cat.levels().empty());
    EXPECT_TRUE(cat.actors().empty());
    EXPECT_EQ(fs::current_path(), game.path());
}

// The two missing directories are reported in order, levels before actors. Each is reported twice:
// once in the log and once on standard error by the directory lister, both naming the relative
// path.
TEST_F(CatalogueTest, MissingDirectoriesAreLoggedWithTheirRelativePaths)
{
    support::log_capture log;
    testing::internal::CaptureStderr();
    const catalogue cat(game.str());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Filesystem initialized. Parsing game assets...\n",
                                                        "Error reading directory 'data/levels'\n",
                                                        "Error reading directory 'data/actors'\n"}));
    EXPECT_EQ(errors, "Unable to parse directory (data/levels): Directory does not exist\n"
                      "Unable to parse directory (data/actors): Directory does not exist\n");
}

TEST_F(CatalogueTest, MissingGameDataDirectoryKeepsTheWorkingDirectory)
{
    const fs::path before = fs::current_path();
    testing::internal::CaptureStderr();
    const catalogue cat((game.path() / "gone").string());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fs::current_path(), before);
    // Comparing find() with 0 requires the message to start standard error while letting other
    // output follow it.
    EXPECT_EQ(errors.find("Unable to set current working directory (" + (game.path() / "gone").string() +
                          "): Directory does not exist\n"),
              0u);
}

// The walks are relative to the working directory: when the game data directory cannot be entered,
// walking on where the process happens to be would list that tree's files as the game's.
TEST_F(CatalogueTest, GameDataDirectoryThatCannotBeEnteredIsLoggedAndNotWalked)
{
    // Stray .atr files under the game root, which becomes the working directory, would be picked
    // up if the catalogue walked the relative "data/..." paths after a failed change.
    touch(game.path() / "data" / "levels" / "stray.atr");
    touch(game.path() / "data" / "actors" / "stray.atr");
    touch(game.path() / "plain");
    // inside is declared after the fixture's m_back, so it restores the game root first and m_back
    // then restores the original directory.
    support::scoped_cwd inside(game.path());
    struct path_case
    {
        const char* what;
        std::string path;
        std::string error;  // what standard error says
    };
    const path_case cases[] = {
        {"missing", (game.path() / "gone").string(), "Directory does not exist"},
        {"a file", (game.path() / "plain").string(), "Not a directory"},
    };
    for (const path_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        support::log_capture log;
        testing::internal::CaptureStderr();
        const catalogue cat(c.path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Unable to set current working directory (" + c.path + "): " + c.error + "\n");
        // On failure the usual initialization line is replaced by this single message, and no walk
        // or count lines follow.
        EXPECT_EQ(log.messages(), std::vector<std::string>({"Failed to enter the game data directory " + c.path +
                                                            ": no levels or actors are listed\n"}));
        EXPECT_TRUE(cat.levels().empty());
        EXPECT_TRUE(cat.actors().empty());
        EXPECT_EQ(fs::current_path(), game.path());
    }
}

TEST_F(CatalogueTest, FilesWithExtensionAtrInAnyCaseBecomeEntries)
{
    struct file_case
    {
        const char* file;      // under data/actors
        const char* expected;  // "name|path", or null for no entry
    };
    // Worked cases: the extension is matched without regard to case, and only the final ".atr"
    // counts, so "archive.tar.atr" keeps "archive.tar" as its name. ".atr" gives an empty name,
    // which shows as "N/A". A directory named "weapons.atr" is descended into rather than listed.
    // Names such as ".atr.editorbak", ".atrx", ".at" and a bare "atr" make no entry, leaving six
    // entries.
    const file_case cases[] = {
        {"a/Crate.ATR", "Crate|data/actors/a/Crate.ATR"},
        {"Mixed.Atr", "Mixed|data/actors/Mixed.Atr"},
        {"plain.atr", "plain|data/actors/plain.atr"},
        {"archive.tar.atr", "archive.tar|data/actors/archive.tar.atr"},
        {".atr", "N/A|data/actors/.atr"},
        {"weapons.atr/inner.atr", "inner|data/actors/weapons.atr/inner.atr"},
        {"x.atr.editorbak", nullptr},
        {"longer.atrx", nullptr},
        {"shorter.at", nullptr},
        {"atr", nullptr},
        {"README", nullptr},
    };
    std::vector<std::string> expected;
    for (const file_case& c : cases)
    {
        touch(data() / "actors" / c.file);
        if (c.expected != nullptr)
            expected.emplace_back(c.expected);
    }
    fs::create_directories(data() / "levels");
    support::log_capture log;
    const catalogue cat(game.str());

    std::vector<std::string> found = described(cat.actors());
    std::sort(found.begin(), found.end());  // the order is the system's; tested below
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // The count includes the "N/A" entry from ".atr", making six.
    EXPECT_TRUE(log.contains("Found 6 actors\n"));
    EXPECT_TRUE(cat.levels().empty());
    // Every entry records the catalogue that created it as its owner.
    for (const auto& actor : cat.actors())
        EXPECT_EQ(actor->get_owner(), &cat);
}

TEST_F(CatalogueTest, WalkIsDepthFirstInListingOrder)
{
    touch(data() / "levels" / "a.atr");
    touch(data() / "levels" / "sub" / "c.atr");
    touch(data() / "levels" / "sub" / "deeper" / "d.atr");
    touch(data() / "levels" / "sub" / "e.atr");
    touch(data() / "levels" / "b.atr");
    fs::create_directories(data() / "actors");

    // What the system lists, in its order; the walk must follow it, descending at once.
    filesystem lister;
    std::vector<std::string> expected;
    // The lambda takes itself as self because a lambda cannot name itself when recursing. It
    // returns void so ASSERT macros can be used inside, and ASSERT_NO_FATAL_FAILURE carries a
    // failure out of each nested call.
    const auto add = [&](const std::string& dir, const auto& self) -> void {
        const auto listing = lister.open_directory((game.path() / dir).string());
        ASSERT_NE(listing, nullptr);
        // Subdirectories are descended into as soon as they appear in the listing, before later
        // siblings are listed, which is the depth-first order the catalogue must reproduce.
        for (const dir_entry& e : listing->entries)
        {
            if (e.name == "." || e.name == "..")
                continue;
            if (e.type == dir_entry_directory)
            {
                ASSERT_NO_FATAL_FAILURE(self(dir + "/" + e.name, self));
            }
            else
            {
                // Every file created here ends in ".atr", so dropping the last four characters
                // yields the entry name, e.g. "d.atr" gives "d".
                expected.push_back(e.name.substr(0, e.name.size() - 4) + "|" + dir + "/" + e.name);
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(add("data/levels", add));
    ASSERT_EQ(expected.size(), 5u);

    support::log_capture log;
    const catalogue cat(game.str());
    EXPECT_EQ(described(cat.levels()), expected);
    // Actors is empty, so no actor count line follows "Found 5 levels".
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Filesystem initialized. Parsing game assets...\n",
                                                        "Found 5 levels\n"}));
}

// Backups are files ending in ".editorbak" in any case, found recursively under the given relative
// directory. "other.editorbakx" does not match, and "x.atr.editorbak" is not taken as a level.
TEST_F(CatalogueTest, BackupsAreCollectedUnderData)
{
    touch(data() / "levels" / "x.atr");
    touch(data() / "levels" / "x.atr.editorbak");
    touch(data() / "actors" / "sub" / "Y.ATR.EDITORBAK");
    touch(data() / "other.editorbakx");
    catalogue cat(game.str());
    EXPECT_EQ(described(cat.levels()), std::vector<std::string>({"x|data/levels/x.atr"}));

    // collect_backups appends to the vector it is given rather than clearing it, which the
    // pre-filled "kept" shows.
    std::vector<std::string> backups = {"kept"};
    cat.collect_backups("data", backups);
    std::sort(backups.begin(), backups.end());
    EXPECT_EQ(backups, std::vector<std::string>(
                           {"data/actors/sub/Y.ATR.EDITORBAK", "data/levels/x.atr.editorbak", "kept"}));
}

TEST(CatalogueEntryTest, EmptyNameOrPathReadsNotAvailable)
{
    struct entry_case
    {
        const char* name;
        const char* path;
        const char* shown_name;
        const char* shown_path;
    };
    const entry_case cases[] = {
        {"Crate", "data/actors/Crate.atr", "Crate", "data/actors/Crate.atr"},
        {"", "data/actors/.atr", "N/A", "data/actors/.atr"},
        {"x", "", "x", "N/A"},
        {"", "", "N/A", "N/A"},
    };
    for (const entry_case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + "|" + c.path);
        // The owner may be null. Empty name and path strings are stored as given and only shown as
        // "N/A" by the getters.
        const zveditor::level_entry e(nullptr, c.name, c.path);
        EXPECT_EQ(e.get_name(), c.shown_name);
        EXPECT_EQ(e.get_path(), c.shown_path);
        EXPECT_EQ(e.get_owner(), nullptr);
    }
}
}  // namespace
