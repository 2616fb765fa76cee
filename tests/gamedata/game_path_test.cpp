/*
 * Tests turning a stored game path into a file on disk. set_game_data_path sets the process-wide
 * root, and resolve_game_path builds a lower-case path from that root and a stored path.
 * find_game_file then matches that path one component at a time against real directory listings,
 * ignoring case, and gives back the path with its real case. The listings are cached, drop entries
 * that are gone and reread a directory on a miss, with a scope that limits rereads, and the lookup
 * refuses any path that leaves the root, logging a warning. read_game_file reads through the same
 * lookup.
 */
#include "gamedata/game_path.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Keeps the process-wide root and listing cache from leaking between tests.
class GamePathTest : public testing::Test
{
private:
    // As a member, it is built before SetUp and destroyed after the test, so whatever root or
    // listings a test leaves behind are undone.
    scoped_game_data_root m_scoped_root;
};

void write_file(const fs::path& path, const std::string& content = "x")
{
    // Parent directories are created first, so a test can place a file at any depth with one call.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A game data directory whose names on disk mix letter case, the directory's own name included.
class GameFileLookupTest : public GamePathTest
{
protected:
    void SetUp() override
    {
        GamePathTest::SetUp();
        m_root = m_tmp.path() / "GameData";
        // The root's own name and the file name mix case, and secret.txt sits beside the root,
        // outside it, as the target for the climbing tests.
        write_file(m_root / "Data" / "Actors" / "Crate.ATR", "crate");
        write_file(m_tmp.path() / "secret.txt", "secret");
        set_game_data_path(m_root.string() + "/");
    }

    fs::path root() const { return m_root; }
    fs::path tmp() const { return m_tmp.path(); }
    // Resolving an empty stored path gives the lower-case root with no trailing slash, so tests
    // append "/..." to it.
    std::string resolved_root() const { return resolve_game_path(""); }

private:
    support::temp_dir m_tmp;
    fs::path m_root;
};
}  // namespace

// Only forward slashes are trimmed, a root made only of slashes becomes empty, and the return
// value matches what game_data_root reports afterwards.
TEST_F(GamePathTest, SetGameDataPathDropsTrailingSlashesOnly)
{
    struct
    {
        const char* what;
        std::string input;
        std::string expected;
    } const cases[] = {
        {"one slash", "D:/GameData/", "D:/GameData"},
        {"several slashes", "D:/GameData///", "D:/GameData"},
        {"no slash", "D:/GameData", "D:/GameData"},
        {"a single slash", "/", ""},
        {"slashes only", "////", ""},
        {"a trailing backslash stays", "D:\\GameData\\", "D:\\GameData\\"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(set_game_data_path(c.input), c.expected);
        EXPECT_EQ(game_data_root(), c.expected);
    }
}

// As a worked example, root "D:/GameData/" is trimmed to "D:/GameData", "Y:" is dropped from
// "Y:\Data\Actors\Crate.atr", backslashes become slashes and the whole result is lowercased,
// giving "d:/gamedata/data/actors/crate.atr". A last extension of tga or bmp, in any case, becomes
// dds. No separator is inserted, so a stored path without a leading backslash is glued to the
// root's name.
TEST_F(GamePathTest, ResolveGamePathTable)
{
    using namespace std::string_literals;
    struct
    {
        const char* what;
        std::string root;
        std::string stored;
        std::string expected;
    } const cases[] = {
        {"Y: prefix dropped", "D:/GameData/", "Y:\\Data\\Actors\\Crate.atr", "d:/gamedata/data/actors/crate.atr"},
        {"slash-backslash drops the slash", "D:/GameData/", "/\\Textures\\Wall.TGA", "d:/gamedata/textures/wall.dds"},
        {"bmp in any case becomes dds", "D:/GameData/", "Y:\\Tex\\Stone.Bmp", "d:/gamedata/tex/stone.dds"},
        {"only the last extension counts", "D:/GameData/", "Y:\\Tex\\Stone.tga.bak", "d:/gamedata/tex/stone.tga.bak"},
        {"no separator is added", "D:/GameData/", "Data\\Foo.atr", "d:/gamedatadata/foo.atr"},
        {"lower-case y: is kept", "D:/GameData/", "y:\\a", "d:/gamedatay:/a"},
        {"Y: alone", "D:/GameData/", "Y:", "d:/gamedata"},
        {"last dot in the root", "D:/Game.Data", "Y:\\Levels\\Start", "d:/game.data/levels/start"},
        {"a NUL after the extension blocks the mapping", "D:/GameData/", "Y:\\Tex\\Wall.tga\0"s,
         "d:/gamedata/tex/wall.tga\0"s},
        {"other drive letters stay", "D:/GameData/", "C:\\x.tga", "d:/gamedatac:/x.dds"},
        {"backslashes in the root", "D:\\Game\\", "Y:\\A", "d:/game//a"},
        {"empty stored path", "D:/GameData/", "", "d:/gamedata"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set_game_data_path(c.root);
        const std::string stored = c.stored;
        EXPECT_EQ(resolve_game_path(stored), c.expected);
        // The stored path passed in is left unchanged.
        EXPECT_EQ(stored, c.stored);
    }
}

// Each component is matched to its on-disk name whatever its case, and the result carries the real
// case under the root. "Y:" alone resolves to the root itself.
TEST_F(GameFileLookupTest, FindsFilesAndDirectoriesIgnoringCase)
{
    const std::string crate = (root() / "Data" / "Actors" / "Crate.ATR").string();
    EXPECT_EQ(find_game_file(resolve_game_path("Y:\\Data\\Actors\\Crate.atr")), crate);
    EXPECT_EQ(find_game_file(resolve_game_path("Y:\\DATA\\actors\\CRATE.ATR")), crate);
    EXPECT_EQ(find_game_file(resolve_game_path("Y:\\data\\actors")), (root() / "Data" / "Actors").string());
    EXPECT_EQ(find_game_file(resolve_game_path("Y:")), root().string());
    // Repeated and trailing slashes name the same entries.
    EXPECT_EQ(find_game_file(resolved_root() + "//data///actors/"), (root() / "Data" / "Actors").string());
}

TEST_F(GameFileLookupTest, FindsRelativePathsFromTheWorkingDirectory)
{
    const support::scoped_cwd cwd(tmp());
    set_game_data_path("GameData");
    // A relative root is looked up from the working directory, and the answer stays relative in
    // real case, with "." components skipped.
    EXPECT_EQ(find_game_file(resolve_game_path("Y:\\Data\\Actors\\Crate.atr")), "GameData/Data/Actors/Crate.ATR");
    EXPECT_EQ(find_game_file("./gamedata/./data"), "GameData/Data");
}

// The same relative root under two working directories must not share cached listings, otherwise
// Crate.ATR would still be found from Other.
TEST_F(GameFileLookupTest, ListingsOfOneRelativePathStayApartAcrossWorkingDirectories)
{
    write_file(tmp() / "Other" / "Data" / "Only.atr");
    set_game_data_path("Data");
    {
        const support::scoped_cwd cwd(root());
        EXPECT_EQ(find_game_file("data/actors/crate.atr"), "Data/Actors/Crate.ATR");
    }
    const support::scoped_cwd cwd(tmp() / "Other");
    EXPECT_EQ(find_game_file("data/only.atr"), "Data/Only.atr");
    EXPECT_EQ(find_game_file("data/actors/crate.atr"), "");
}

// Among names that differ only in case, an exact match wins. Otherwise the first in byte order
// wins, and "ABC" sorts before "Abc" and "aBc" because capital letters have lower codes.
TEST_F(GameFileLookupTest, PrefersExactCaseThenFirstInSortedOrder)
{
    write_file(root() / "Both" / "ABC");
    write_file(root() / "Both" / "Abc");
    write_file(root() / "Both" / "abc");
    write_file(root() / "Upper" / "aBc");
    write_file(root() / "Upper" / "Abc");
    write_file(root() / "Upper" / "ABC");
    EXPECT_EQ(find_game_file(resolved_root() + "/both/abc"), (root() / "Both" / "abc").string());
    EXPECT_EQ(find_game_file(resolved_root() + "/upper/abc"), (root() / "Upper" / "ABC").string());
}

TEST_F(GameFileLookupTest, MissingFileGivesEmptyWithoutLogging)
{
    const support::log_capture log;
    EXPECT_EQ(find_game_file(resolve_game_path("Y:\\Data\\Actors\\Barrel.atr")), "");
    // A path that continues through a file, as Crate.atr\Inner does, is a plain miss too.
    EXPECT_EQ(find_game_file(resolve_game_path("Y:\\Data\\Actors\\Crate.atr\\Inner")), "");
    EXPECT_EQ(find_game_file(resolve_game_path("Y:\\Nowhere\\Crate.atr")), "");
    EXPECT_EQ(find_game_file(""), "");
    std::vector<std::uint8_t> content{1};
    bool found = true;
    // On a miss, read_game_file clears the content it was given and sets found to false.
    EXPECT_FALSE(read_game_file(resolve_game_path("Y:\\Data\\Actors\\Barrel.atr"), content, found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(content.empty());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(GameFileLookupTest, PathWithNulFindsNothing)
{
    // A NUL inside the path makes the lookup fail outright, so the real file named before it is
    // not returned and the climb after it is not followed.
    std::string path = resolve_game_path("Y:\\Data\\Actors\\Crate.atr");
    path.push_back('\0');
    path += "/../../../secret.txt";
    EXPECT_EQ(find_game_file(path), "");
}

// A miss does not stick outside a scope: the directory is read again, so a file created later is
// found even when its case differs.
TEST_F(GameFileLookupTest, FindsFilesCreatedAfterTheListingWasCached)
{
    const std::string late = resolve_game_path("Y:\\Data\\Actors\\Late.atr");
    EXPECT_EQ(find_game_file(late), "");  // caches the listing of Actors
    EXPECT_NE(find_game_file(resolve_game_path("Y:\\Data\\Actors\\Crate.atr")), "");
    write_file(root() / "Data" / "Actors" / "LATE.atr");
    EXPECT_EQ(find_game_file(late), (root() / "Data" / "Actors" / "LATE.atr").string());
}

// Inside a game_file_lookup_scope, only the first miss rereads a directory. Files created after
// that stay unseen until note_game_file_created adds them or the scope ends, and Late.atr is found
// once the scope is gone.
TEST_F(GameFileLookupTest, WithinAScopeAMissReadsADirectoryAgainOnlyOnce)
{
    const fs::path actors = root() / "Data" / "Actors";
    const std::string crate = resolve_game_path("Y:\\Data\\Actors\\Crate.atr");
    ASSERT_NE(find_game_file(crate), "");  // caches the listing of Actors
    {
        const game_file_lookup_scope scope;
        EXPECT_EQ(find_game_file(crate + ".editorbak"), "");  // the one read again
        write_file(actors / "Crate.ATR.editorbak");
        write_file(actors / "Late.atr");
        EXPECT_EQ(find_game_file(crate + ".editorbak"), "");
        EXPECT_EQ(find_game_file(resolve_game_path("Y:\\Data\\Actors\\Late.atr")), "");
        // What the scope's own work creates is added to the listing.
        note_game_file_created((actors / "Crate.ATR.editorbak").string());
        EXPECT_EQ(find_game_file(crate + ".editorbak"), (actors / "Crate.ATR.editorbak").string());
        // A listing that is not cached is read in full when first needed.
        note_game_file_created((root() / "Other" / "x").string());
    }
    EXPECT_EQ(find_game_file(resolve_game_path("Y:\\Data\\Actors\\Late.atr")), (actors / "Late.atr").string());
}

// A cached entry whose file has gone is dropped, a new file with different case is found, and so
// is a directory whose case has changed.
TEST_F(GameFileLookupTest, DropsCachedEntriesThatHaveGone)
{
    const std::string crate = resolve_game_path("Y:\\Data\\Actors\\Crate.atr");
    ASSERT_NE(find_game_file(crate), "");
    fs::remove(root() / "Data" / "Actors" / "Crate.ATR");
    EXPECT_EQ(find_game_file(crate), "");
    write_file(root() / "Data" / "Actors" / "CRATE.atr");
    EXPECT_EQ(find_game_file(crate), (root() / "Data" / "Actors" / "CRATE.atr").string());
    fs::rename(root() / "Data", root() / "DATA");
    EXPECT_EQ(find_game_file(crate), (root() / "DATA" / "Actors" / "CRATE.atr").string());
}

TEST_F(GameFileLookupTest, RefusesPathsThatClimbOutOfTheGameData)
{
    // The warning quotes the path exactly as it was passed, not a normalised form.
    const std::string line =
        "WARNING: Refusing path outside the game data directory: " + resolved_root() + "/../secret.txt\n";
    struct
    {
        const char* what;
        std::string path;
    } const refused[] = {
        {"stored path climbing", resolve_game_path("Y:\\..\\secret.txt")},
        {"climb after a descent", resolved_root() + "/data/../../secret.txt"},
        {"repeated slashes", resolved_root() + "//..//secret.txt"},
        {"dot then climb", resolved_root() + "/./../secret.txt"},
        {"trailing climb", resolved_root() + "/.."},
        {"climb from a name glued to the root", resolve_game_path("Data\\..\\..\\secret.txt")},
        {"outside the root, absolute", "/../" + resolved_root()},
        {"absolute path elsewhere", (tmp() / "secret.txt").string()},
        // Stored paths glued onto the root name a sibling of the game data directory.
        {"glued name", resolve_game_path("Y:Old\\secret.txt")},
        {"glued climb", resolve_game_path("..\\secret.txt")},
        {"glued dots", resolve_game_path("Y:...\\secret.txt")},
    };
    // These siblings exist, so the refusal below comes from the check on the path and not from a
    // missing file.
    write_file(tmp() / "GameDataOld" / "secret.txt");
    write_file(tmp() / "GameData..." / "secret.txt");
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        const support::log_capture log;
        EXPECT_EQ(find_game_file(c.path), "");
        // Each refused path logs exactly one warning, after "." components, ".." components and
        // repeated slashes have been worked through.
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>{"WARNING: Refusing path outside the game data directory: " + c.path + "\n"});
    }
    const support::log_capture log;
    std::vector<std::uint8_t> content;
    bool found = true;
    // read_game_file refuses the same way, with one warning and found set to false.
    EXPECT_FALSE(read_game_file(resolve_game_path("Y:\\..\\secret.txt"), content, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(log.messages(), std::vector<std::string>{line});
}

TEST_F(GameFileLookupTest, DotsThatStayInsideAreFollowed)
{
    const std::string crate = (root() / "Data" / "Actors" / "Crate.ATR").string();
    const support::log_capture log;
    // A ".." that stays inside the root is followed without a warning, even when it climbs back to
    // the root itself.
    EXPECT_EQ(find_game_file(resolved_root() + "/data/../data/actors/crate.atr"), crate);
    EXPECT_EQ(find_game_file(resolved_root() + "/./data/./actors/crate.atr"), crate);
    EXPECT_EQ(find_game_file(resolved_root() + "/data/actors/.."), (root() / "Data").string());
    EXPECT_EQ(find_game_file(resolved_root() + "/data/.."), root().string());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(GameFileLookupTest, ReadGameFileReadsTheRealFile)
{
    std::vector<std::uint8_t> content;
    bool found = false;
    ASSERT_TRUE(read_game_file(resolve_game_path("Y:\\DATA\\ACTORS\\CRATE.ATR"), content, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(std::string(content.begin(), content.end()), "crate");
}

TEST_F(GameFileLookupTest, ConcurrentLookupsAgree)
{
    for (int i = 0; i < 20; ++i)
        write_file(root() / "Data" / ("Item" + std::to_string(i) + ".ATR"));
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t)
    {
        // Thread 0 drops every cached listing every tenth round while the other threads keep
        // looking up, and each thread counts its own wrong answers in its own slot so the counts
        // are never written by two threads at once.
        threads.emplace_back([this, t, &wrong] {
            for (int round = 0; round < 50; ++round)
            {
                if (t == 0 && round % 10 == 0)
                    forget_game_file_listings();
                const int i = round % 20;
                const std::string expected = (root() / "Data" / ("Item" + std::to_string(i) + ".ATR")).string();
                if (find_game_file(resolved_root() + "/data/item" + std::to_string(i) + ".atr") != expected)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
