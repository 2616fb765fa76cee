// Reading files whole and the steps of a file's replacement, against the real file system.
#include "kits/platform/file_replacement.h"
#include "kits/platform/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using bytes = std::vector<std::uint8_t>;

void write(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string content_of(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t entries_in(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(PlatformFileReplacementTest, WholeFileReadTellsMissingFromUnreadable)
{
    support::temp_dir dir;
    write(dir.path() / "abc", "abc");
    write(dir.path() / "empty", "");

    bytes read = {9, 9};
    bool opened = false;
    ASSERT_TRUE(platform::read_whole_file((dir.path() / "abc").string(), read, &opened));
    EXPECT_TRUE(opened);
    EXPECT_EQ(read, (bytes{'a', 'b', 'c'}));
    EXPECT_GT(read.capacity(), read.size());  // a caller's end byte fits without moving the bytes

    ASSERT_TRUE(platform::read_whole_file((dir.path() / "empty").string(), read, &opened));
    EXPECT_TRUE(read.empty());

    EXPECT_FALSE(platform::read_whole_file((dir.path() / "missing").string(), read, &opened));
    EXPECT_FALSE(opened);
    EXPECT_EQ(errno, ENOENT);

    // A directory opens like a file on Linux, and then its read breaks off.
    EXPECT_FALSE(platform::read_whole_file(dir.str(), read, &opened));
    EXPECT_TRUE(opened);
    EXPECT_EQ(errno, EISDIR);
}

TEST(PlatformFileReplacementTest, TemporaryFileTakesTheTargetsPermissionsAndGoesInPlace)
{
    support::temp_dir dir;
    const fs::path target = dir.path() / "level.lvl";
    write(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    for (const bool sync_now : {true, false})
    {
        SCOPED_TRACE(sync_now);
        const std::string content = sync_now ? "new, synced" : "new, written back later";
        std::string temp;
        bool existed = false;
        bool opened = false;
        ASSERT_EQ(platform::write_temporary_file(target.string(), reinterpret_cast<const std::uint8_t*>(content.data()),
                                                 content.size(), sync_now, temp, existed, opened),
                  0);
        EXPECT_TRUE(existed);
        EXPECT_TRUE(opened);
        EXPECT_EQ(fs::path(temp).parent_path(), dir.path());
        EXPECT_EQ(content_of(temp), content);
        EXPECT_NE(content_of(target), content);  // nothing replaced before it is put in place

        if (!sync_now)
        {
            EXPECT_EQ(platform::sync_files({temp}), std::vector<int>{0});
        }
        ASSERT_EQ(platform::put_in_place(temp, target.string()), 0);
        EXPECT_EQ(platform::sync_directory(dir.str()), 0);
        EXPECT_EQ(content_of(target), content);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(entries_in(dir.path()), 1u);
    }
}

TEST(PlatformFileReplacementTest, FailedStepsLeaveNothingBehind)
{
    support::temp_dir dir;
    fs::create_directory(dir.path() / "sub");
    const std::uint8_t data[] = {1, 2, 3};
    std::string temp;
    bool existed = false;
    bool opened = false;

    // Nothing can be renamed over a directory: said before anything is left beside it.
    EXPECT_EQ(platform::write_temporary_file((dir.path() / "sub").string(), data, 3, true, temp, existed, opened),
              EISDIR);
    EXPECT_TRUE(opened);
    EXPECT_EQ(entries_in(dir.path()), 1u);

    EXPECT_EQ(platform::write_temporary_file((dir.path() / "no/file").string(), data, 3, true, temp, existed, opened),
              ENOENT);
    EXPECT_FALSE(opened);

    EXPECT_EQ(platform::put_in_place((dir.path() / "missing").string(), (dir.path() / "x").string()), ENOENT);
    EXPECT_EQ(platform::sync_directory((dir.path() / "missing").string()), ENOENT);
    EXPECT_EQ(platform::sync_files({(dir.path() / "missing").string()}), std::vector<int>{ENOENT});
}

TEST(PlatformFileReplacementTest, LinksResolveToTheFileTheyLeadTo)
{
    support::temp_dir dir;
    write(dir.path() / "file", "x");
    fs::create_symlink(dir.path() / "file", dir.path() / "link");
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    const std::string real_file = fs::canonical(dir.path() / "file").string();

    std::string resolved;
    ASSERT_TRUE(platform::resolve_link((dir.path() / "link").string(), resolved));
    EXPECT_EQ(resolved, real_file);
    ASSERT_TRUE(platform::resolve_link((dir.path() / "file").string(), resolved));
    EXPECT_EQ(resolved, (dir.path() / "file").string());  // no link: the path as given
    ASSERT_TRUE(platform::resolve_link((dir.path() / "missing").string(), resolved));
    EXPECT_EQ(resolved, (dir.path() / "missing").string());
    EXPECT_FALSE(platform::resolve_link((dir.path() / "dangling").string(), resolved));

    EXPECT_EQ(platform::real_path((dir.path() / "link").string()), real_file);
    EXPECT_EQ(platform::real_path((dir.path() / "dangling").string()), "");

    EXPECT_TRUE(platform::entry_exists((dir.path() / "dangling").string()));
    EXPECT_FALSE(platform::entry_exists((dir.path() / "missing").string()));
}
}  // namespace
