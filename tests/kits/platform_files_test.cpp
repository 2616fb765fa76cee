// The file-system layer against the real file system, in a temporary directory of each test's own.
#include "kits/platform/files.h"

#include "support/special_files.h"
#include "support/temp_dir.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
void touch(const fs::path& path)
{
    std::ofstream(path, std::ios::binary) << "x";
}

TEST(PlatformFilesTest, ListingHoldsEveryEntryWithItsKind)
{
    support::temp_dir dir;
    touch(dir.path() / "a.atr");
    touch(dir.path() / ".DS_Store");
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink(dir.path() / "sub", dir.path() / "link");

    std::vector<platform::directory_item> items;
    ASSERT_TRUE(platform::list_directory(dir.str(), items));
    std::vector<std::string> described;
    for (const platform::directory_item& item : items)
        described.push_back(item.name + " " + std::to_string(static_cast<int>(item.kind)));
    std::sort(described.begin(), described.end());
    // Nothing is left out here: "." and ".." and ".DS_Store" are the callers' to skip.
    EXPECT_EQ(described, std::vector<std::string>({". 1", ".. 1", ".DS_Store 0", "a.atr 0", "link 3", "sub 1"}));
}

TEST(PlatformFilesTest, WhatIsNoDirectoryGivesNoListing)
{
    support::temp_dir dir;
    touch(dir.path() / "plain");
    for (const char* name : {"plain", "missing"})
    {
        SCOPED_TRACE(name);
        std::vector<platform::directory_item> items(1);
        EXPECT_FALSE(platform::list_directory((dir.path() / name).string(), items));
        EXPECT_TRUE(items.empty());
    }
}

// A listing holds every entry that was there from its start to its end, however busy the directory
// is meanwhile: /tmp, where the game data of every test lies, gains and loses entries all the time,
// and a lookup that missed a directory there failed to open a file that existed.
TEST(PlatformFilesTest, EntriesPresentThroughoutAreListedWhileOthersComeAndGo)
{
    support::temp_dir dir;
    std::vector<std::string> kept;
    for (int i = 0; i < 200; ++i)
    {
        kept.push_back("kept" + std::to_string(i));
        touch(dir.path() / kept.back());
    }
    std::sort(kept.begin(), kept.end());

    std::atomic<bool> done{false};
    std::thread churn([&] {
        // Waves of new entries, each removed again, so the directory keeps growing and shrinking.
        while (!done.load())
        {
            for (int i = 0; i < 64 && !done.load(); ++i)
                touch(dir.path() / ("new" + std::to_string(i)));
            for (int i = 0; i < 64; ++i)
                ::unlink((dir.path() / ("new" + std::to_string(i))).c_str());
        }
    });
    int incomplete = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<platform::directory_item> items;
        ASSERT_TRUE(platform::list_directory(dir.str(), items));
        std::vector<std::string> listed;
        for (const platform::directory_item& item : items)
        {
            if (item.name.rfind("kept", 0) == 0)
                listed.push_back(item.name);
        }
        std::sort(listed.begin(), listed.end());
        if (listed != kept)
            ++incomplete;
    }
    done.store(true);
    churn.join();
    EXPECT_EQ(incomplete, 0);
}

// The file systems here always report the kind, so the status query for DT_UNKNOWN is tested on the
// helper itself.
TEST(PlatformFilesTest, UnknownKindIsFoundByStatusQuery)
{
    support::temp_dir dir;
    touch(dir.path() / "file");
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink(dir.path() / "sub", dir.path() / "link");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);

    using platform::item_kind;
    struct kind_case
    {
        const char* what;
        unsigned char d_type;
        const char* name;
        item_kind expected;
    };
    const kind_case cases[] = {
        {"unknown regular file", DT_UNKNOWN, "file", item_kind::file},
        {"unknown directory", DT_UNKNOWN, "sub", item_kind::directory},
        {"unknown link (not followed)", DT_UNKNOWN, "link", item_kind::other},
        {"unknown pipe", DT_UNKNOWN, "pipe", item_kind::other},
        {"unknown and gone", DT_UNKNOWN, "missing", item_kind::unknown},
        {"reported file", DT_REG, "missing", item_kind::file},
        {"reported directory", DT_DIR, "missing", item_kind::directory},
        {"reported link", DT_LNK, "link", item_kind::other},
        {"reported pipe", DT_FIFO, "pipe", item_kind::other},
    };
    for (const kind_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::kind_from_dirent(c.d_type, (dir.path() / c.name).string()), c.expected);
    }
}

TEST(PlatformFilesTest, PathQueries)
{
    support::temp_dir dir;
    touch(dir.path() / "file");
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink(dir.path() / "file", dir.path() / "link");
    struct path_case
    {
        const char* name;
        bool exists;
        bool regular;
    };
    const path_case cases[] = {
        {"file", true, true}, {"sub", true, false}, {"link", true, true}, {"missing", false, false}};
    for (const path_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / c.name).string();
        EXPECT_EQ(platform::path_exists(path), c.exists);
        EXPECT_EQ(platform::is_regular_file(path), c.regular);
    }
}

TEST(PlatformFilesTest, WorkingDirectoryChangesAndReadsBack)
{
    support::temp_dir dir;
    fs::create_directory(dir.path() / "sub");
    touch(dir.path() / "plain");
    support::scoped_cwd cwd(dir.path());

    std::string why;
    ASSERT_TRUE(platform::change_directory("sub", why));
    EXPECT_EQ(platform::current_directory(), fs::canonical(dir.path() / "sub").string());

    EXPECT_FALSE(platform::change_directory("../plain", why));
    EXPECT_EQ(why, "Not a directory");
    EXPECT_EQ(platform::current_directory(), fs::canonical(dir.path() / "sub").string());
}

TEST(PlatformFilesTest, ExecutablePathIsTheRunningProgram)
{
    EXPECT_EQ(platform::executable_path(), fs::read_symlink("/proc/self/exe").string());
}
}  // namespace

// A read with a limit takes a file of exactly that many bytes and refuses one byte more, whether the
// size is known beforehand (a file) or only found by reading (a pipe).
TEST(PlatformFilesTest, ReadingStopsAtTheLimit)
{
    const support::temp_dir dir;
    const std::string path = dir.str() + "/ten.bin";
    std::ofstream(path, std::ios::binary) << "0123456789";
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::read_whole_file(path, bytes, nullptr, 10));
    EXPECT_EQ(bytes.size(), 10u);
    bool opened = false;
    errno = 0;
    EXPECT_FALSE(platform::read_whole_file(path, bytes, &opened, 9));
    EXPECT_TRUE(opened);
    EXPECT_EQ(errno, EFBIG);

    for (const std::size_t limit : {std::size_t{10}, std::size_t{9}})
    {
        SCOPED_TRACE(limit);
        std::FILE* pipe = ::popen("printf 0123456789", "r");
        ASSERT_NE(pipe, nullptr);
        errno = 0;
        const bool read = platform::read_rest_of_file(pipe, bytes, limit);
        const int error = errno;
        ::pclose(pipe);
        EXPECT_EQ(read, limit == 10);
        EXPECT_EQ(bytes.size(), limit == 10 ? 10u : 0u);
        if (!read)
        {
            EXPECT_EQ(error, EFBIG);
        }
    }
}

// Only a regular file is read, and only within the limit: a pipe is neither waited on nor read, a
// device is not read without end, and a sparse file longer than a stream holds is refused by its size.
TEST(PlatformFilesTest, OnlyRegularFilesWithinTheLimitAreRead)
{
    using support::special_file;
    struct refusal_case
    {
        special_file kind;
        int error;
    };
    const refusal_case cases[] = {
        {special_file::fifo, EINVAL},         {special_file::zero_device_link, EINVAL},
        {special_file::directory, EISDIR},    {special_file::sparse_2_gib, EFBIG},
        {special_file::sparse_3_gib, EFBIG},
    };
    const support::temp_dir dir;
    for (const refusal_case& c : cases)
    {
        SCOPED_TRACE(support::describe(c.kind));
        const std::string path = dir.str() + "/file";
        support::make_special_file(path, c.kind);
        std::vector<std::uint8_t> bytes{1};
        bool opened = false;
        bool read = true;
        int error = 0;
        EXPECT_TRUE(support::finishes_unaided(path, [&] {
            errno = 0;
            read = platform::read_whole_file(path, bytes, &opened);
            error = errno;
        }));
        EXPECT_FALSE(read);
        EXPECT_TRUE(opened);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(bytes.empty());
        fs::remove(path);
    }
}
