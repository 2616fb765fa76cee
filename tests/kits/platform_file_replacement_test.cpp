// Reading files whole and the steps of a file's replacement, against the real file system.
#include "kits/platform/file_replacement.h"
#include "kits/platform/files.h"

#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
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

    // Nothing can be renamed over a directory: said before anything is created beside it.
    EXPECT_EQ(platform::write_temporary_file((dir.path() / "sub").string(), data, 3, true, temp, existed, opened),
              EISDIR);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(existed);
    EXPECT_EQ(entries_in(dir.path()), 1u);

    EXPECT_EQ(platform::write_temporary_file((dir.path() / "no/file").string(), data, 3, true, temp, existed, opened),
              ENOENT);
    EXPECT_FALSE(opened);

    EXPECT_EQ(platform::put_in_place((dir.path() / "missing").string(), (dir.path() / "x").string()), ENOENT);
    EXPECT_EQ(platform::sync_directory((dir.path() / "missing").string()), ENOENT);
    EXPECT_EQ(platform::sync_files({(dir.path() / "missing").string()}), std::vector<int>{ENOENT});
}

// A write replaces only a regular file or makes a new one: a pipe, at the name or at the end of a
// link, is left a pipe, nothing is created beside it, and nothing opens it (which would wait).
TEST(PlatformFileReplacementTest, OnlyARegularFileOrNothingIsWrittenOver)
{
    support::temp_dir dir;
    ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "pipe", dir.path() / "pipe_link");
    write(dir.path() / "file", "old");
    fs::create_symlink(dir.path() / "file", dir.path() / "file_link");
    const std::uint8_t data[] = {'n', 'e', 'w'};
    const struct
    {
        const char* name;
        int error;
        bool existed;
    } cases[] = {
        {"pipe", EINVAL, true},
        {"pipe_link", EINVAL, true},
        {"file", 0, true},
        {"file_link", 0, true},
        {"new", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // resolve_link gives what a caller hands on: the link's file, and what stands there when known.
        std::string target;
        platform::target_status status;
        ASSERT_TRUE(platform::resolve_link((dir.path() / c.name).string(), target, &status));
        std::string temp;
        bool existed = false;
        bool opened = false;
        int error = -1;
        EXPECT_TRUE(support::finishes_unaided(dir.path() / "pipe", [&] {
            error = platform::write_temporary_file(target, data, sizeof data, true, temp, existed, opened, &status);
        }));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(existed, c.existed);
        EXPECT_EQ(opened, c.error == 0);
        if (error == 0)
        {
            EXPECT_EQ(platform::put_in_place(temp, target), 0);
            EXPECT_EQ(content_of(target), "new");
        }
    }
    EXPECT_EQ(platform::kind_of_entry((dir.path() / "pipe").string()), platform::entry_kind::other);
    EXPECT_EQ(platform::kind_of_entry((dir.path() / "pipe_link").string()), platform::entry_kind::symbolic_link);
    EXPECT_EQ(platform::kind_of_entry((dir.path() / "file_link").string()), platform::entry_kind::symbolic_link);
    EXPECT_EQ(entries_in(dir.path()), 5u);  // nothing left beside any of them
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

TEST(PlatformFileReplacementTest, EntriesAreToldApartWithoutFollowingLinks)
{
    support::temp_dir dir;
    write(dir.path() / "file", "x");
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink("file", dir.path() / "link");
    fs::create_symlink("sub", dir.path() / "dir_link");
    ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    using platform::entry_kind;
    const struct
    {
        const char* name;
        entry_kind expected;
    } cases[] = {
        {"file", entry_kind::regular_file}, {"sub", entry_kind::directory},   {"link", entry_kind::symbolic_link},
        {"dir_link", entry_kind::symbolic_link}, {"pipe", entry_kind::other}, {"missing", entry_kind::none},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::kind_of_entry((dir.path() / c.name).string()), c.expected);
    }
}

// Only the editor's own temporary files go, and only those no writer can still put in place: the
// name is one of the given files' followed by the suffix exactly, the file is a regular one, written
// before this process started, and its writer is gone.
TEST(PlatformFileReplacementTest, StaleTemporaryFilesOfEndedEditorsAreRemoved)
{
    support::temp_dir dir;
    const std::string ended = std::to_string(support::ended_process_id());
    const std::string running = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    const auto before_this_process = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const std::unordered_set<std::string> names = {"a.atr", "a.atr.editorbak", "b.atr", "c.atr", "d.atr", "mine.atr",
                                                   "e.atr", "g.atr",           "h.atr", "i.atr", "notes.txt"};

    // This process's own temporary file, as a save in progress has it.
    std::string in_progress;
    bool existed = false;
    bool opened = false;
    const std::uint8_t data[] = {1};
    ASSERT_EQ(platform::write_temporary_file((dir.path() / "mine.atr").string(), data, 1, true, in_progress, existed,
                                             opened),
              0);

    enum kind
    {
        file,
        directory,
        link,
    };
    // The writer's session is 16 lowercase hex digits; this one is no running process's.
    const std::string session = "0123456789abcdef";
    // The writer's own name, an ended process's pid in place of this one's: the form the sweep takes.
    std::string written_by_ended = fs::path(in_progress).filename().string();
    written_by_ended.replace(std::string("mine.atr.zvtmp-").size(), own.size(), ended);
    const struct
    {
        std::string name;
        kind what;
        bool old;
        bool removed;
    } cases[] = {
        {"a.atr.zvtmp-" + ended + "." + session + "-Ab12Cd", file, true, true},
        {"a.atr.editorbak.zvtmp-" + ended + ".00000000000000ff-xY09zZ", file, true, true},
        {"c.atr.zvtmp-" + own + "." + session + "-Ab12Cd", file, true, true},  // an earlier process with this pid
        {"b.atr.zvtmp-Ab12Cd", file, true, false},  // a form no editor wrote: it names no writer
        {"notes.txt.zvtmp-backup", file, true, false},  // a user's file of that form
        {"k.atr.zvtmp-" + ended + "." + session + "-Ab12Cd", file, true, false},  // not a file of the save's
        {"d.atr.zvtmp-" + running + "." + session + "-Ab12Cd", file, true, false},
        {fs::path(in_progress).filename().string(), file, true, false},
        {written_by_ended, file, true, true},
        {"e.atr.zvtmp-" + ended + "." + session + "-Ab12Cd", file, false, false},  // written since this process started
        {"g.atr.zvtmp-" + ended + "." + session + "-Ab12Cd", directory, true, false},
        {"h.atr.zvtmp-" + ended + "." + session + "-Ab12Cd", link, true, false},
        // Names the writer never makes, however close to its own: the pid exactly as printed, the
        // session exactly as formatted, mkstemp's part of exactly six letters and digits.
        {".zvtmp-Ab12Cd", file, true, false},  // no target's name
        {"i.atr.zvtmp-Ab12C", file, true, false},
        {"i.atr.zvtmp-Ab12Cd1", file, true, false},
        {"i.atr.zvtmp-Ab1.Cd", file, true, false},
        {"i.atr.zvtmp-" + ended + "." + session + "-Ab12C", file, true, false},
        {"i.atr.zvtmp-" + ended + "." + session + "-Ab12Cd1", file, true, false},
        {"i.atr.zvtmp-" + ended + "." + session + "-Ab_2Cd", file, true, false},
        {"i.atr.zvtmp-" + ended + ".0123456789ABCDEF-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-" + ended + ".a-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-" + ended + ".123456789abcdef-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-" + ended + ".00123456789abcdef-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-" + ended + ".0123456789abcdef0123456789abcd-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-" + ended + ".-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-" + ended + "-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-00" + ended + "." + session + "-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-+" + ended + "." + session + "-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-x" + ended + "." + session + "-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-." + session + "-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-0." + session + "-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-99999999999." + session + "-Ab12Cd", file, true, false},
        {"i.atr.zvtmp-" + ended + "." + session + "-Ab12Cd.bak", file, true, false},
        {"i.atr", file, true, false},
    };
    for (const auto& c : cases)
    {
        const fs::path path = dir.path() / c.name;
        if (c.what == directory)
            fs::create_directory(path);
        else if (c.what == link)
            fs::create_symlink("mine.atr", path);
        else if (!fs::exists(path))
            write(path, "x");
        if (c.old && c.what != link)
            fs::last_write_time(path, before_this_process);
    }
    const std::vector<std::string> removed = platform::remove_stale_temporary_files(dir.str(), dir.str(), names);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / c.name).string();
        EXPECT_EQ(!fs::exists(fs::symlink_status(path)), c.removed);
        EXPECT_EQ(std::count(removed.begin(), removed.end(), path), c.removed ? 1 : 0);
    }
    EXPECT_EQ(content_of(in_progress), "\x01");

    // Relative to the working directory, and a directory that cannot be listed.
    const support::scoped_cwd inside(dir.path());
    const std::string stale = "j.atr.zvtmp-" + ended + "." + session + "-Ab12Cd";
    write(dir.path() / stale, "x");
    fs::last_write_time(dir.path() / stale, before_this_process);
    EXPECT_EQ(platform::remove_stale_temporary_files("", ".", {"j.atr"}), std::vector<std::string>{stale});
    EXPECT_TRUE(platform::remove_stale_temporary_files("missing", ".", {"j.atr"}).empty());
}

// A directory reached through a link may be anywhere, a user's folder beside the game data among
// them: the sweep keeps to the directories of the tree itself.
TEST(PlatformFileReplacementTest, StaleTemporaryFilesAreSweptOnlyInsideTheRoot)
{
    support::temp_dir dir;
    const fs::path root = dir.path() / "root";
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(root / "inner");
    fs::create_directories(outside);
    fs::create_symlink(outside, root / "linked_out");
    fs::create_symlink(root / "inner", root / "linked_in");
    const std::string stale =
        "x.atr.zvtmp-" + std::to_string(support::ended_process_id()) + ".0123456789abcdef-Ab12Cd";
    const auto before_this_process = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::path& d : {outside, root / "inner"})
    {
        write(d / stale, "x");
        fs::last_write_time(d / stale, before_this_process);
    }
    const std::unordered_set<std::string> names = {"x.atr"};

    EXPECT_TRUE(platform::remove_stale_temporary_files((root / "linked_out").string(), root.string(), names).empty());
    EXPECT_TRUE(platform::remove_stale_temporary_files(outside.string(), root.string(), names).empty());
    EXPECT_TRUE(platform::remove_stale_temporary_files((root / "linked_in").string(), root.string(), names).empty());
    EXPECT_TRUE(platform::remove_stale_temporary_files((root / "inner").string(), (root / "missing").string(), names)
                    .empty());
    EXPECT_TRUE(fs::exists(outside / stale));
    EXPECT_TRUE(fs::exists(root / "inner" / stale));

    // The tree's own directory is swept, by the root's path or one below it.
    EXPECT_EQ(platform::remove_stale_temporary_files((root / "inner").string(), root.string(), names),
              std::vector<std::string>{(root / "inner" / stale).string()});
    EXPECT_TRUE(fs::exists(outside / stale));
}
}  // namespace
