/*
 * Tests the directory lister. A listing holds entries with a name, a numeric type and an
 * extension, and its count includes "." and "..". The type numbers seen here are 0 for a file, 1
 * for a directory and 3 for a symbolic link, which is the "other" kind. A listing leaves out
 * ".DS_Store" in exact case, and read() replaces its previous contents. open_directory returns
 * null and writes standard error for a missing path, but returns an empty listing for a regular
 * file. set_working_directory returns whether the change worked and reports failures with the
 * system's reason.
 */
#include "core/directory.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Unlike the catalogue tests, no parent directories are made, so every file here goes directly
// inside a temporary directory.
void touch(const fs::path& path)
{
    std::ofstream(path, std::ios::binary) << "x";
}

// A listing as "name type extension" lines, sorted, since the system's order is not ours to test.
std::vector<std::string> described(const directory& listing)
{
    std::vector<std::string> lines;
    for (const dir_entry& entry : listing.entries)
        lines.push_back(entry.name + " " + std::to_string(entry.type) + " " + entry.extension);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(DirectoryListingTest, DefaultEntryIsOtherKindWithEmptyStrings)
{
    const dir_entry entry;
    EXPECT_EQ(entry.type, dir_entry_other);
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.extension, "");
}

// A fresh directory still lists "." and "..", both as directories without extension, so count is
// 2.
TEST(DirectoryListingTest, EmptyDirectoryListsDotAndDotDot)
{
    support::temp_dir dir;
    filesystem lister;
    const auto listing = lister.open_directory(dir.str());
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->count, 2);
    EXPECT_EQ(described(*listing), std::vector<std::string>({". 1 ", ".. 1 "}));
}

TEST(DirectoryListingTest, DsStoreIsLeftOutButOtherCaseIsAFile)
{
    support::temp_dir dir;
    touch(dir.path() / ".DS_Store");
    filesystem lister;
    auto listing = lister.open_directory(dir.str());
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->count, 2);
    EXPECT_EQ(described(*listing), std::vector<std::string>({". 1 ", ".. 1 "}));

    // Re-reading the same listing object picks up the new file. The lower-case name is not
    // filtered, so it counts as a file whose extension is everything after its leading dot.
    touch(dir.path() / ".ds_store");
    listing->read(dir.str());
    EXPECT_EQ(listing->count, 3);
    EXPECT_EQ(described(*listing), std::vector<std::string>({". 1 ", ".. 1 ", ".ds_store 0 ds_store"}));
}

TEST(DirectoryListingTest, ExtensionIsTextAfterLastDotOfFilesOnly)
{
    struct name_case
    {
        const char* name;
        bool is_directory;
        const char* expected;  // "name type extension"
    };
    // The extension is the text after the last dot, with case kept: "archive.tar.atr" gives "atr"
    // and a trailing dot gives an empty one. Directories get no extension, even when their names
    // contain a dot.
    const name_case cases[] = {
        {"crate.ATR", false, "crate.ATR 0 ATR"},
        {"archive.tar.atr", false, "archive.tar.atr 0 atr"},
        {".atr", false, ".atr 0 atr"},
        {"README", false, "README 0 "},
        {"ends.", false, "ends. 0 "},
        {"weapons.atr", true, "weapons.atr 1 "},
    };
    support::temp_dir dir;
    std::vector<std::string> expected = {". 1 ", ".. 1 "};
    for (const name_case& c : cases)
    {
        if (c.is_directory)
            fs::create_directory(dir.path() / c.name);
        else
            touch(dir.path() / c.name);
        expected.push_back(c.expected);
    }
    std::sort(expected.begin(), expected.end());

    filesystem lister;
    const auto listing = lister.open_directory(dir.str());
    ASSERT_NE(listing, nullptr);
    // Count covers every listed entry, including the dot entries, so it equals the number of
    // expected lines.
    EXPECT_EQ(listing->count, static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(described(*listing), expected);
}

TEST(DirectoryListingTest, LinksAreOtherKind)
{
    support::temp_dir dir;
    touch(dir.path() / "target.atr");
    // The link points at a real .atr file, yet it lists as kind 3 with no extension, so the lister
    // reports the link itself and not its target.
    fs::create_symlink(dir.path() / "target.atr", dir.path() / "link.atr");
    directory listing;
    listing.read(dir.str());
    EXPECT_EQ(described(listing),
              std::vector<std::string>({". 1 ", ".. 1 ", "link.atr 3 ", "target.atr 0 atr"}));
}

// A regular file is handled differently from a missing path: the listing exists but is empty with
// count 0, and nothing is written to standard error.
TEST(DirectoryListingTest, RegularFilePathGivesEmptyListingWithoutMessage)
{
    support::temp_dir dir;
    touch(dir.path() / "file.atr");
    filesystem lister;
    testing::internal::CaptureStderr();
    const auto listing = lister.open_directory((dir.path() / "file.atr").string());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->count, 0);
    EXPECT_TRUE(listing->entries.empty());
}

TEST(DirectoryListingTest, MissingPathGivesNoListingAndNamesThePathAsPassed)
{
    support::temp_dir dir;
    support::scoped_cwd cwd(dir.path());
    filesystem lister;
    testing::internal::CaptureStderr();
    // The relative path is resolved against the scoped working directory, and the error message
    // quotes it exactly as passed.
    const auto listing = lister.open_directory("data/levels");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to parse directory (data/levels): Directory does not exist\n");
    EXPECT_EQ(listing, nullptr);
}

TEST(DirectoryListingTest, ReadReplacesThePreviousListing)
{
    support::temp_dir full;
    touch(full.path() / "a.atr");
    support::temp_dir empty;
    directory listing;
    listing.read(full.str());
    // The first read lists ".", ".." and a.atr. The second must drop a.atr and leave only the dot
    // entries.
    ASSERT_EQ(listing.count, 3);
    listing.read(empty.str());
    EXPECT_EQ(listing.count, 2);
    EXPECT_EQ(described(listing), std::vector<std::string>({". 1 ", ".. 1 "}));
}

TEST(WorkingDirectoryTest, ExistingDirectoryBecomesWorkingDirectory)
{
    support::temp_dir dir;
    fs::create_directory(dir.path() / "game");
    support::scoped_cwd cwd(dir.path());
    filesystem lister;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(lister.set_working_directory("game"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The expected path is canonicalized because the temporary directory may be reached through a
    // symbolic link, while the working directory is reported resolved.
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.path() / "game"));
}

TEST(WorkingDirectoryTest, MissingDirectoryIsReportedAndNothingChanges)
{
    support::temp_dir dir;
    support::scoped_cwd cwd(dir.path());
    const fs::path before = fs::current_path();
    filesystem lister;
    testing::internal::CaptureStderr();
    // A missing nested path returns false, writes one line naming the path as passed, and leaves
    // the working directory where it was.
    EXPECT_FALSE(lister.set_working_directory("no/such/dir"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to set current working directory (no/such/dir): Directory does not exist\n");
    EXPECT_EQ(fs::current_path(), before);
}

// A path that exists but cannot be entered (a file; as root, permissions would not stop chdir) fails
// like a missing one, with the system's reason.
TEST(WorkingDirectoryTest, FailedChangeIsReportedAndNothingChanges)
{
    support::temp_dir dir;
    touch(dir.path() / "plain");
    support::scoped_cwd cwd(dir.path());
    const fs::path before = fs::current_path();
    filesystem lister;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lister.set_working_directory("plain"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to set current working directory (plain): Not a directory\n");
    EXPECT_EQ(fs::current_path(), before);
}
}  // namespace
