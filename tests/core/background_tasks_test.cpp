/*
 * Tests the catalogue's background tasks: building actor_cache.bin from the actor files, restoring
 * editorbak backups over their targets, and the claim, poll, wait and stop steps that run them on
 * a thread. A fixture points the game data root at a temporary directory, builds the catalogue
 * over files each test writes, and records every progress update the observer receives. Tests
 * either call the work directly (build_actor_cache, restore_backups) or go through start_task and
 * poll_progress as the main loop would, then wait_for_task before reading the updates. Where a
 * test must hold, fail or time the task's thread, it swaps thread creation through
 * set_thread_launcher.
 */
#include "core/background_tasks.h"

#include "core/catalogue.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/game_path.h"
#include "writer/game_file_writer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using support::bytes;

// Parent directories are made first, so a test can write a deep path such as actors/sub/e.atr in
// one call; empty content leaves an empty file.
void write_bytes(const fs::path& path, const bytes& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// Reads the whole file in binary mode, so no byte is changed on the way in.
bytes read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text view of read_bytes, for comparing a file with a string literal.
std::string read_text(const fs::path& path)
{
    const bytes content = read_bytes(path);
    return std::string(content.begin(), content.end());
}

// A minimal ATR file: header, then a root ACTOR block with its code and, optionally, a mesh.
bytes atr_file(const std::string& actor_code, const std::string& mesh_path = "")
{
    // The code goes in as a NUL-ended string inside the ACTOR_CODE block. With an empty mesh_path
    // no ACTOR_MESH block is added, and tests use that for an actor that is not renderable.
    bytes children = support::block(0x4B, "ACTOR_CODE", support::c_string(actor_code));
    if (!mesh_path.empty())
        children = support::cat({children, support::block(0x4B, "ACTOR_MESH",
                                                          support::cat({{0x00}, support::c_string(mesh_path)}))});
    // The file starts with the text "Xatr"; the broken files the tests write hold only "Xati" and
    // fail to load.
    return support::cat({support::text("Xatr"),
                         support::block(0xC2, "ACTOR",
                                        support::cat({support::post_header("Y:\\Data\\Actors\\X.atr"), children}), 1)});
}

// One record of the cache: the actor's path and its renderable byte. operator== lets whole
// category lists be compared with EXPECT_EQ.
struct item
{
    std::string path;
    bool renderable;
    bool operator==(const item& other) const { return path == other.path && renderable == other.renderable; }
};

// actor_cache.bin read as the import browser reads it; false when the bytes do not end on a record.
bool parse_cache(const bytes& file, std::map<std::string, std::vector<item>>& out)
{
    // Layout read here: a NUL-ended category name and a 32-bit little-endian record count, then
    // for each record a NUL-ended path and one renderable byte, repeated until the bytes end.
    std::size_t at = 0;
    // text reads up to a NUL and steps past it. It returns false when the bytes ran out first,
    // because at then equals file.size() before the increment.
    const auto text = [&](std::string& s) {
        while (at < file.size() && file[at] != 0)
            s.push_back(static_cast<char>(file[at++]));
        return at++ < file.size();
    };
    // An empty file parses as no categories and returns true.
    while (at < file.size())
    {
        std::string name;
        if (!text(name) || at + 4 > file.size())
            return false;
        // The top byte is cast before its shift: a byte above 0x7F, promoted to int and shifted by
        // 24, would not fit an int. The three lower shifts fit.
        const std::uint32_t count = file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                    static_cast<std::uint32_t>(file[at + 3]) << 24;
        at += 4;
        // out[name] appends to a category already seen, so a name repeated in the file merges its
        // records instead of replacing them.
        std::vector<item>& items = out[name];
        for (std::uint32_t i = 0; i < count; ++i)
        {
            item it;
            // Each path must be followed by its renderable byte; a file that ends right after the
            // path's NUL fails.
            if (!text(it.path) || at >= file.size())
                return false;
            it.renderable = file[at++] != 0;
            items.push_back(it);
        }
    }
    return true;
}

// One update as the observer received it. Here the status is an actor path or a backup path, and
// busy is false only on the task's final update.
struct update
{
    float progress;
    std::string status;
    bool busy;
};

// A launcher whose threads wait until the test opens the gate.
class gate
{
public:
    // Every thread this launcher makes waits on one shared future, so all of them stay held until
    // open(). A promise gives its future only once and can be set only once, so launcher() and
    // open() may each be called once per gate.
    catalogue::thread_launcher launcher()
    {
        std::shared_future<void> opened = m_open.get_future().share();
        return [opened](std::function<void()> work) {
            return std::thread([opened, work] {
                opened.wait();
                work();
            });
        };
    }
    void open() { m_open.set_value(); }

private:
    std::promise<void> m_open;
};

// Holds a mutex on a thread of its own (try_lock by the owning thread would be undefined) until
// released.
class mutex_holder
{
public:
    explicit mutex_holder(std::mutex& mutex)
    {
        std::promise<void> locked;
        std::future<void> is_locked = locked.get_future();
        std::future<void> release = m_release.get_future();
        // locked is captured by reference, which holds because the constructor does not return
        // before the thread has called set_value on it.
        m_thread = std::thread([&mutex, &locked, release = std::move(release)]() mutable {
            const std::lock_guard<std::mutex> lock(mutex);
            locked.set_value();
            release.wait();
        });
        // Returning only once the mutex is held lets the test call poll_progress knowing it will
        // find the mutex taken.
        is_locked.wait();
    }
    ~mutex_holder()
    {
        // Release comes before join; joining first would wait forever on a thread that is itself
        // waiting for the release.
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_release;
    std::thread m_thread;
};

// Polls as the main loop does, up to 10 s; true once the task reports done.
bool poll_until_done(catalogue& cat, float& out_progress, std::string& out_status)
{
    // Spins without sleeping. out_progress and out_status keep what the last poll gave, and a
    // false result means 10 s passed without done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline)
        out_progress = cat.poll_progress(done, &out_status);
    return done;
}

class BackgroundTaskTest : public testing::Test
{
protected:
    BackgroundTaskTest() : m_back(fs::current_path())
    {
        set_game_data_path(game.str());
        fs::create_directories(data() / "levels");
        fs::create_directories(data() / "actors");
    }
    // The catalogue is destroyed in the body, before the members below it, so a task it still runs
    // ends while the temporary directories and the game data root still exist.
    ~BackgroundTaskTest() override
    {
        cat.reset();
    }

    fs::path data() const { return game.path() / "data"; }
    fs::path cache_file() const { return editor.path() / "actor_cache.bin"; }

    // Builds the catalogue over what the test wrote and records every update its tasks publish.
    catalogue& open_catalogue()
    {
        // Each call replaces the previous catalogue but does not clear updates, so tests that
        // reopen or need only the task's own updates clear them themselves.
        cat = std::make_unique<catalogue>(game.str());
        cat->set_progress_observer([this](float progress, const std::string& status, bool busy) {
            updates.push_back({progress, status, busy});
        });
        return *cat;
    }

    // Paths come in the catalogue's own order; the cache's records and the progress statuses
    // follow that order.
    std::vector<std::string> actor_paths() const
    {
        std::vector<std::string> paths;
        for (const auto& actor : cat->actors())
            paths.push_back(actor->get_path());
        return paths;
    }

    support::temp_dir game;
    support::temp_dir editor;
    std::unique_ptr<catalogue> cat;
    std::vector<update> updates;  // written by the task's thread, read after it has been joined

private:
    support::scoped_cwd m_back;
    scoped_game_data_root m_root;
};

// ---- the actor cache file ----

TEST_F(BackgroundTaskTest, WeaponActorGivesItsExactRecord)
{
    write_bytes(data() / "actors" / "a.atr", atr_file("Weapon"));
    open_catalogue();
    support::log_capture log;
    cat->build_actor_cache(cache_file().string());

    // The record field by field: "Weapon" and its NUL, count 1 as four little-endian bytes, the
    // path relative to the game directory with its NUL, then 0 because the actor names no mesh.
    const bytes expected = {'W', 'e', 'a', 'p', 'o', 'n', 0x00, 0x01, 0x00, 0x00, 0x00, 'd', 'a', 't', 'a', '/', 'a',
                            'c', 't', 'o', 'r', 's', '/', 'a', '.', 'a', 't', 'r', 0x00, 0x00};
    EXPECT_EQ(read_bytes(cache_file()), expected);
    EXPECT_TRUE(log.contains("Saving actor cache to file: " + cache_file().string() + "\n"));
}

TEST_F(BackgroundTaskTest, ActorWithMeshIsRenderable)
{
    // The mesh file holds just four zero bytes. shown.atr names it with a Windows-style path in
    // other letter case and must still come out renderable; hidden.atr names no mesh.
    write_bytes(data() / "meshes" / "m.msh", support::u32le(0));
    write_bytes(data() / "actors" / "shown.atr", atr_file("Prop", "Y:\\Data\\Meshes\\M.msh"));
    write_bytes(data() / "actors" / "hidden.atr", atr_file("Prop"));
    open_catalogue();
    cat->build_actor_cache(cache_file().string());

    std::map<std::string, std::vector<item>> categories;
    ASSERT_TRUE(parse_cache(read_bytes(cache_file()), categories));
    ASSERT_EQ(categories.size(), 1u);
    std::vector<item> expected;
    // Expected records follow actor_paths(), so the check does not depend on the order the
    // directory lists in.
    for (const std::string& path : actor_paths())
        expected.push_back({path, path == "data/actors/shown.atr"});
    EXPECT_EQ(categories["Prop"], expected);
}

TEST_F(BackgroundTaskTest, ActorCodeActorIsPagedBySeventy)
{
    struct paging_case
    {
        const char* what;
        std::vector<std::pair<std::string, int>> files;  // actor code ("" with -1: a broken file), how many
        std::map<std::string, std::size_t> expected;      // category, record count
    };
    // A page holds 70 records: 71 "Actor" files give page 1 with 70 and page 2 with 1. Only the
    // exact code "Actor" is paged; "actor" and "Actor " keep their own names, and the empty code
    // becomes the empty category.
    const paging_case cases[] = {
        {"71 actors: two pages", {{"Actor", 71}}, {{"Actor [page: 1]", 70}, {"Actor [page: 2]", 1}}},
        {"70 actors: one page", {{"Actor", 70}}, {{"Actor [page: 1]", 70}}},
        {"a broken file takes no page slot", {{"Actor", 70}, {"", -1}}, {{"Actor [page: 1]", 70}}},
        {"other letter case and a trailing space are not paged",
         {{"Actor", 1}, {"actor", 2}, {"Actor ", 1}},
         {{"Actor [page: 1]", 1}, {"actor", 2}, {"Actor ", 1}}},
        {"an empty code is the empty category", {{"", 2}}, {{"", 2}}},
    };
    for (const paging_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty actors directory. forget_game_file_listings runs between
        // rewriting the files and building the new catalogue, as it does wherever the actors
        // change between catalogues.
        fs::remove_all(data() / "actors");
        int n = 0;
        for (const auto& [code, how_many] : c.files)
        {
            // A negative count writes one broken file. n runs on across all groups, so no file
            // name repeats.
            if (how_many < 0)
                write_bytes(data() / "actors" / ("broken" + std::to_string(n++) + ".atr"), support::text("Xati"));
            for (int i = 0; i < how_many; ++i)
                write_bytes(data() / "actors" / ("a" + std::to_string(n++) + ".atr"), atr_file(code));
        }
        forget_game_file_listings();
        open_catalogue();
        cat->build_actor_cache(cache_file().string());

        std::map<std::string, std::vector<item>> categories;
        ASSERT_TRUE(parse_cache(read_bytes(cache_file()), categories));
        std::map<std::string, std::size_t> counts;
        for (const auto& [name, items] : categories)
            counts[name] = items.size();
        EXPECT_EQ(counts, c.expected);

        // Pages and records keep the catalogue's order.
        std::vector<std::string> loading;
        for (const std::string& path : actor_paths())
            if (path.find("broken") == std::string::npos)
                loading.push_back(path);
        // The order check applies only where "Actor" pages hold every loading actor. The
        // mixed-case row has three groups spread over other categories, and the empty-code row has
        // no page, so both are skipped.
        if (categories.count("Actor [page: 1]") != 0 && c.files.size() <= 2)
        {
            std::vector<std::string> paths;  // page 1, then page 2
            for (const char* page : {"Actor [page: 1]", "Actor [page: 2]"})
                for (const item& it : categories[page])
                    paths.push_back(it.path);
            // Page 1 followed by page 2 must equal the catalogue's order with broken files
            // dropped. So with 70 actors and one broken file, all 70 still land on page 1.
            EXPECT_EQ(paths, loading);
        }
    }
}

TEST_F(BackgroundTaskTest, NoActorsOrNoneLoadingWritesAnEmptyFile)
{
    struct empty_case
    {
        const char* what;
        int broken_files;
    };
    // Each row first writes a stale cache file. The build must truncate it to zero bytes, neither
    // leaving it as it was nor removing it.
    const empty_case cases[] = {
        {"no actors", 0},
        {"no actor loads", 2},
    };
    for (const empty_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.broken_files; ++i)
            write_bytes(data() / "actors" / ("broken" + std::to_string(i) + ".atr"), support::text("Xati"));
        write_bytes(cache_file(), support::text("an earlier cache"));
        forget_game_file_listings();
        open_catalogue();
        // Broken files are still listed in the catalogue; they fail only when loaded.
        ASSERT_EQ(cat->actors().size(), static_cast<std::size_t>(c.broken_files));
        // Clearing here drops updates from earlier rows, so the single update counted below is the
        // build's own final one.
        updates.clear();
        cat->build_actor_cache(cache_file().string());
        ASSERT_TRUE(fs::exists(cache_file()));
        EXPECT_EQ(fs::file_size(cache_file()), 0u);
        ASSERT_EQ(updates.size(), 1u);  // failed loads publish nothing
        EXPECT_EQ(updates[0].progress, 1.0f);
        EXPECT_FALSE(updates[0].busy);
    }
}

TEST_F(BackgroundTaskTest, BuildProgressRunsThroughLoadingAndAssembly)
{
    for (const char* name : {"a", "b", "c"})
        write_bytes(data() / "actors" / (std::string(name) + ".atr"), atr_file("Weapon"));
    write_bytes(data() / "actors" / "broken.atr", support::text("Xati"));
    open_catalogue();
    const std::vector<std::string> paths = actor_paths();
    ASSERT_EQ(paths.size(), 4u);

    // Runs through start_task and actor_cache_task as the program does, so the updates below come
    // from the task's thread.
    ASSERT_TRUE(cat->start_task("actor cache", [this] { actor_cache_task(*cat, cache_file().string()); }));
    float progress = 0.0f;
    std::string status = "before";
    ASSERT_TRUE(poll_until_done(*cat, progress, status));
    // wait_for_task joins the thread; only after that may updates be read without a lock.
    cat->wait_for_task();

    // n = 4: 0.95 * i / 4 for each actor that loads, 0.95 + 0.04 * k / 4 for each record, then 1.
    const float loading[] = {0.0f, 0.2375f, 0.475f, 0.7125f};
    // Loading values are indexed by the actor's place among all four paths, so a broken file
    // leaves a gap instead of shifting the others. If broken.atr were second, the entries would be
    // 0, 0.475 and 0.7125.
    std::vector<std::pair<float, std::string>> expected;
    std::vector<std::string> records;
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        if (paths[i] == "data/actors/broken.atr")
            continue;  // no record, no update
        expected.emplace_back(loading[i], paths[i]);
        records.push_back(paths[i]);
    }
    // Assembly counts over n = 4 as well, not over the three records: 0.95 + 0.04 * 0/4, 1/4 and
    // 2/4 give 0.95, 0.96 and 0.97. The final update at 1 keeps the last record's path as status.
    const float assembly[] = {0.95f, 0.96f, 0.97f};
    for (std::size_t k = 0; k < records.size(); ++k)
        expected.emplace_back(assembly[k], records[k]);
    expected.emplace_back(1.0f, records.back());

    ASSERT_EQ(updates.size(), expected.size());
    for (std::size_t u = 0; u < updates.size(); ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_FLOAT_EQ(updates[u].progress, expected[u].first);
        EXPECT_EQ(updates[u].status, expected[u].second);
        // Every update but the last reports busy.
        EXPECT_EQ(updates[u].busy, u + 1 < updates.size());
    }
    // Compared exactly, not with FLOAT_EQ: the final progress must be 1 itself.
    EXPECT_EQ(progress, 1.0f);
    EXPECT_EQ(status, records.back());
}

TEST_F(BackgroundTaskTest, CacheFileThatCannotBeWrittenIsLoggedOnceAndTheTaskEnds)
{
    enum class in_the_way
    {
        nothing,
        directory,
        link_to_pipe,  // a write through the link would replace the pipe with a file
    };
    struct unwritable_case
    {
        const char* what;
        fs::path path;
        in_the_way standing;
    };
    support::temp_dir elsewhere;
    // The pipe sits in a directory of its own, so counting entries there shows whether a write
    // through the link left something beside it.
    const fs::path pipe = elsewhere.path() / "pipe";
    const unwritable_case cases[] = {
        {"missing directory", editor.path() / "missing" / "actor_cache.bin", in_the_way::nothing},
        {"a directory in the way", editor.path() / "actor_cache.bin", in_the_way::directory},
        {"a link to a pipe in the way", editor.path() / "actor_cache.bin", in_the_way::link_to_pipe},
    };
    write_bytes(data() / "actors" / "a.atr", atr_file("Weapon"));
    for (const unwritable_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears what the previous row left at the cache's name; for a link, the link itself goes
        // and its target stays.
        fs::remove_all(c.path);
        if (c.standing == in_the_way::directory)
            fs::create_directories(c.path / "inside");
        if (c.standing == in_the_way::link_to_pipe)
        {
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
            fs::create_symlink(pipe, c.path);
        }
        open_catalogue();
        updates.clear();
        support::log_capture log;
        ASSERT_TRUE(cat->start_task("actor cache", [&] { actor_cache_task(*cat, c.path.string()); }));
        float progress = 0.0f;
        std::string status;
        ASSERT_TRUE(poll_until_done(*cat, progress, status));
        cat->wait_for_task();

        const std::vector<std::string> messages = log.messages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2], "Saving actor cache to file: " + c.path.string() + "\n");
        EXPECT_EQ(messages.back(), "WARNING: Failed to write actor cache file " + c.path.string() + "!\n");
        EXPECT_EQ(progress, 1.0f);
        // symlink_status looks at the name itself, so in the link row the name counts as a link,
        // not a directory, and the pipe behind it is checked through its own path.
        EXPECT_EQ(fs::is_directory(fs::symlink_status(c.path)), c.standing == in_the_way::directory);
        EXPECT_TRUE(c.standing != in_the_way::directory || fs::exists(c.path / "inside"));
        EXPECT_EQ(fs::is_symlink(c.path), c.standing == in_the_way::link_to_pipe);
        EXPECT_TRUE(c.standing != in_the_way::link_to_pipe || fs::is_fifo(fs::symlink_status(pipe)));
        // Nothing left beside it: the temporary file went with the failure.
        EXPECT_EQ(std::distance(fs::directory_iterator(editor.path()), fs::directory_iterator()),
                  c.standing == in_the_way::nothing ? 0 : 1);
        // elsewhere must hold only the pipe, still a pipe: is_fifo above fails if a regular file
        // took its place.
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()),
                  c.standing == in_the_way::link_to_pipe ? 1 : 0);
    }
}

// ---- the restore ----

TEST_F(BackgroundTaskTest, BackupsAreCopiedOverTheirTargets)
{
    // The suffix's letter case differs on each backup (EDITORBAK, editorbak, Editorbak), and all
    // three are found. An empty backup restores as an empty file, and a backup whose target is
    // missing creates it.
    write_bytes(data() / "levels" / "X.ATR", support::text("edited"));
    write_bytes(data() / "levels" / "X.ATR.EDITORBAK", support::text("original"));
    write_bytes(data() / "actors" / "sub" / "e.atr", support::text("edited"));
    write_bytes(data() / "actors" / "sub" / "e.atr.editorbak", {});
    write_bytes(data() / "actors" / "gone.atr.Editorbak", support::text("recreated"));
    open_catalogue();
    std::vector<std::string> backups;
    cat->collect_backups("data", backups);
    ASSERT_EQ(backups.size(), 3u);

    support::log_capture log;
    // restore_backups runs on the test's thread here, so updates is filled directly, with no task
    // to wait for.
    cat->restore_backups();

    EXPECT_EQ(read_text(data() / "levels" / "X.ATR"), "original");
    EXPECT_EQ(read_text(data() / "actors" / "sub" / "e.atr"), "");
    EXPECT_EQ(read_text(data() / "actors" / "gone.atr"), "recreated");
    EXPECT_EQ(read_text(data() / "levels" / "X.ATR.EDITORBAK"), "original");  // backups stay
    EXPECT_TRUE(log.messages().empty());

    // i / 3 after each backup, with its full path; then 1.
    const float expected[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    // Statuses must match the list collect_backups gave, so both walk the backups in the same
    // order.
    ASSERT_EQ(updates.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(backups[i]);
        EXPECT_FLOAT_EQ(updates[i].progress, expected[i]);
        EXPECT_EQ(updates[i].status, backups[i]);
    }
    EXPECT_EQ(updates[3].progress, 1.0f);
    EXPECT_FALSE(updates[3].busy);
}

TEST_F(BackgroundTaskTest, TargetThatCannotBeWrittenIsWarnedAndTheNextFollows)
{
    // A directory with content stands at the target's name, so the copy fails. The directory must
    // survive, the warning names the backup by its path under the game directory, and the task
    // still reaches 1.
    fs::create_directories(data() / "levels" / "d.atr" / "inside");
    write_bytes(data() / "levels" / "d.atr.editorbak", support::text("original"));
    open_catalogue();
    support::log_capture log;
    cat->restore_backups();
    EXPECT_EQ(log.messages(),
              std::vector<std::string>({"WARNING: Failed to restore backup file data/levels/d.atr.editorbak!\n"}));
    EXPECT_TRUE(fs::exists(data() / "levels" / "d.atr" / "inside"));
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().progress, 1.0f);
}

// Whatever is named as a backup but is no regular file (the save takes none of them for a backup) is
// named with what it is, one line each; its target stays as it is, and the backups around it, also
// inside a directory so named, are restored.
TEST_F(BackgroundTaskTest, EntriesNamedAsBackupsThatAreNoFilesAreNamedAndLeftAlone)
{
    const fs::path levels = data() / "levels";
    // Writing in.atr into d.atr.editorbak makes that name a directory. in.atr.editorbak inside it
    // must still be restored, so the walk enters a directory even when its name marks a backup.
    for (const char* name : {"a.atr", "l.atr", "d.atr", "p.atr", "d.atr.editorbak/in.atr"})
        write_bytes(levels / name, support::text("edited"));
    write_bytes(levels / "a.atr.editorbak", support::text("original"));
    write_bytes(levels / "d.atr.editorbak" / "in.atr.editorbak", support::text("original"));
    write_bytes(levels / "other.bin", support::text("other"));
    // The link's target is relative and resolves inside levels. other.bin must keep its content,
    // so the link is not followed.
    fs::create_symlink("other.bin", levels / "l.atr.editorbak");
    ASSERT_EQ(mkfifo((levels / "p.atr.editorbak").c_str(), 0600), 0);
    open_catalogue();

    support::log_capture log;
    cat->restore_backups();
    std::vector<std::string> messages = log.messages();
    // Sorted, as the test does not fix the order of the three warnings.
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "WARNING: Not restoring data/levels/d.atr.editorbak: it is a directory, not a backup file\n",
                            "WARNING: Not restoring data/levels/l.atr.editorbak: it is a symbolic link, not a backup "
                            "file\n",
                            "WARNING: Not restoring data/levels/p.atr.editorbak: it is a pipe, device or socket, not a "
                            "backup file\n",
                        }));
    EXPECT_EQ(read_text(levels / "a.atr"), "original");
    EXPECT_EQ(read_text(levels / "d.atr.editorbak" / "in.atr"), "original");
    for (const char* name : {"l.atr", "d.atr", "p.atr"})
        EXPECT_EQ(read_text(levels / name), "edited") << name;
    EXPECT_EQ(read_text(levels / "other.bin"), "other");
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().progress, 1.0f);
}

TEST_F(BackgroundTaskTest, RestoreWithoutBackupsFinishesAtOnce)
{
    open_catalogue();
    ASSERT_TRUE(cat->start_task("backup restore", [this] { restore_backups_task(*cat); }));
    float progress = 0.0f;
    std::string status = "untouched";
    ASSERT_TRUE(poll_until_done(*cat, progress, status));
    EXPECT_EQ(progress, 1.0f);
    // With nothing to restore, the status stays empty and a single update at 1 is published.
    EXPECT_EQ(status, "");
    cat->wait_for_task();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].progress, 1.0f);
}

TEST_F(BackgroundTaskTest, DataThatCannotBeListedRestoresNothingAndFinishes)
{
    write_bytes(data() / "levels" / "l.atr", support::text("edited"));
    write_bytes(data() / "levels" / "l.atr.editorbak", support::text("original"));
    open_catalogue();
    // Moving data away after the catalogue is built makes the listing fail only when the restore
    // runs.
    fs::rename(data(), game.path() / "moved");

    support::log_capture log;
    // The directory parser writes its own line to stderr as well as the logged error; both are
    // checked.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cat->start_task("backup restore", [this] { restore_backups_task(*cat); }));
    float progress = 0.0f;
    std::string status;
    ASSERT_TRUE(poll_until_done(*cat, progress, status));
    cat->wait_for_task();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to parse directory (data): Directory does not exist\n");
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Error reading directory 'data'\n"}));
    EXPECT_EQ(progress, 1.0f);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_FALSE(updates[0].busy);
    // The backup under the moved directory is left untouched.
    EXPECT_EQ(read_text(game.path() / "moved" / "levels" / "l.atr"), "edited");
}

// ---- claiming and polling ----

TEST_F(BackgroundTaskTest, StartClaimsBeforeTheThreadRunsAndRefusesASecondStart)
{
    open_catalogue();
    // The gate keeps the task's thread from running, so the test sees the state start_task itself
    // left.
    gate held;
    cat->set_thread_launcher(held.launcher());
    std::atomic<int> runs{0};
    ASSERT_TRUE(cat->start_task("backup restore", [&] {
        ++runs;
        cat->restore_backups();
    }));

    bool done = true;
    std::string status = "untouched";
    // Claimed but not yet run: progress 0, not done, and the status cleared from "untouched" to
    // empty.
    EXPECT_EQ(cat->poll_progress(done, &status), 0.0f);
    EXPECT_FALSE(done);
    EXPECT_EQ(status, "");

    // Busy: nothing starts, nothing changes.
    EXPECT_FALSE(cat->start_task("actor cache", [&] { runs += 10; }));
    // Had the refused task run, runs would be 11 below instead of 1.
    EXPECT_EQ(cat->poll_progress(done, &status), 0.0f);
    EXPECT_FALSE(done);

    held.open();
    float progress = 0.0f;
    ASSERT_TRUE(poll_until_done(*cat, progress, status));
    cat->wait_for_task();
    EXPECT_EQ(progress, 1.0f);
    // Only the first task's work ran, once.
    EXPECT_EQ(runs, 1);

    // Finished: the next start claims again from 0.
    cat->set_thread_launcher([](std::function<void()> work) { return std::thread(std::move(work)); });
    // A launcher that starts the work at once replaces the gate, whose promise is already set.
    ASSERT_TRUE(cat->start_task("backup restore", [this] { cat->restore_backups(); }));
    cat->wait_for_task();
    EXPECT_EQ(cat->poll_progress(done, &status), 1.0f);
    EXPECT_TRUE(done);
}

TEST_F(BackgroundTaskTest, PollKeepsThePreviousCopyWhileTheMutexIsHeld)
{
    open_catalogue();
    gate held;
    cat->set_thread_launcher(held.launcher());
    ASSERT_TRUE(cat->start_task("backup restore", [this] { cat->restore_backups(); }));
    bool done = true;
    std::string status;
    EXPECT_EQ(cat->poll_progress(done, &status), 0.0f);
    held.open();
    cat->wait_for_task();  // finished: progress 1, not busy

    {
        // With task_mutex held by another thread, poll_progress must not block. It returns 0, not
        // done, and leaves status alone instead of reporting the finished 1.
        const mutex_holder holding(cat->task_mutex());
        status = "untouched";
        done = true;
        EXPECT_EQ(cat->poll_progress(done, &status), 0.0f);
        EXPECT_FALSE(done);
        EXPECT_EQ(status, "untouched");
    }
    // Once the mutex is released, the finished state shows: 1, done and an empty status.
    EXPECT_EQ(cat->poll_progress(done, &status), 1.0f);
    EXPECT_TRUE(done);
    EXPECT_EQ(status, "");
}

TEST_F(BackgroundTaskTest, ThreadThatCannotBeCreatedIsLoggedAndLeavesTheCatalogueFree)
{
    open_catalogue();
    // The launcher throws the error std::thread raises when no thread can be made.
    cat->set_thread_launcher([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    support::log_capture log;
    bool ran = false;
    // start_task returns false, logs the reason with the task's name and never runs the work. It
    // also gives up its claim: the next poll is done and the next start succeeds.
    EXPECT_FALSE(cat->start_task("actor cache", [&] { ran = true; }));
    EXPECT_EQ(log.messages(),
              std::vector<std::string>({"Failed to start the actor cache task: Resource temporarily unavailable\n"}));
    EXPECT_FALSE(ran);
    bool done = false;
    cat->poll_progress(done);
    EXPECT_TRUE(done);

    cat->set_thread_launcher([](std::function<void()> work) { return std::thread(std::move(work)); });
    EXPECT_TRUE(cat->start_task("actor cache", [&] { ran = true; }));
    cat->wait_for_task();
    EXPECT_TRUE(ran);
}

TEST_F(BackgroundTaskTest, DestroyingTheCatalogueStopsTheActorCacheBuildBetweenActors)
{
    for (int i = 0; i < 20; ++i)
        write_bytes(data() / "actors" / ("a" + std::to_string(i) + ".atr"), atr_file("Weapon"));
    write_bytes(cache_file(), {1, 2, 3});  // an earlier build's file stays as it was
    open_catalogue();
    catalogue* owner = cat.get();  // the unique_ptr reads null while it destroys
    std::atomic<bool> finished{false};
    std::atomic<int> published{0};
    // The observer runs on the task's thread. The final, not busy, update sets finished. The first
    // busy update spins until the destructor has asked the task to stop, so the stop is seen after
    // exactly one actor.
    cat->set_progress_observer([&](float, const std::string&, bool busy) {
        if (!busy)
        {
            finished = true;
            return;
        }
        // Holds the task after its first actor until the destructor has asked it to stop.
        if (published++ == 0)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!owner->stop_requested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
    });
    gate held;
    cat->set_thread_launcher(held.launcher());
    const std::string path = cache_file().string();
    ASSERT_TRUE(cat->start_task("actor cache", [owner, path] { actor_cache_task(*owner, path); }));
    // The log is captured before the gate opens, so every message from the task is seen.
    support::log_capture log;
    held.open();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the first update, so the reset below happens while the task is held inside the
    // observer.
    while (published == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    const auto stopping = std::chrono::steady_clock::now();
    cat.reset();  // returns only after the task's last step
    // Ending under 10 s shows the observer's spin ended through stop_requested, not through its
    // own deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
    EXPECT_TRUE(finished);
    // No update after the first: none of the other 19 actors reported progress.
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(log.contains("Actor cache build stopped: the editor is closing; " + path + " was not written.\n"));
    EXPECT_FALSE(log.contains("Saving actor cache to file: " + path + "\n"));
    // The earlier build's three bytes stay; the stopped build writes nothing.
    EXPECT_EQ(read_bytes(cache_file()), (bytes{1, 2, 3}));
    const std::vector<std::string> lines = log.messages();
    // Exactly one "ATR: " line is logged, matching the single actor reached before the stop.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& m) { return m.rfind("ATR: ", 0) == 0; }),
              1);
}

TEST_F(BackgroundTaskTest, DestroyingTheCatalogueWaitsForARestore)
{
    for (int i = 0; i < 20; ++i)
        write_bytes(data() / "levels" / ("l" + std::to_string(i) + ".atr.editorbak"), {static_cast<std::uint8_t>(i)});
    open_catalogue();
    catalogue* owner = cat.get();
    gate held;
    cat->set_thread_launcher(held.launcher());
    ASSERT_TRUE(cat->start_task("backup restore", [owner] { restore_backups_task(*owner); }));
    held.open();
    // reset waits for the whole restore: afterwards each of the 20 targets, named by dropping the
    // suffix, holds its backup's one byte.
    cat.reset();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(read_bytes(data() / "levels" / ("l" + std::to_string(i) + ".atr")), bytes{static_cast<std::uint8_t>(i)});
}

TEST_F(BackgroundTaskTest, MainThreadReloadingActorsWhileTheCacheIsBuilt)
{
    // The main thread may reload any key while the task works through the same ones; the task must
    // never read a definition that a reload has freed (the sanitizer builds see it when it does).
    constexpr int actors = 60;
    for (int i = 0; i < actors; ++i)
        write_bytes(data() / "actors" / ("a" + std::to_string(i) + ".atr"), atr_file("Weapon"));
    open_catalogue();
    const std::vector<std::string> paths = actor_paths();
    catalogue* owner = cat.get();
    const std::string path = cache_file().string();
    ASSERT_TRUE(cat->start_task("actor cache", [owner, path] { actor_cache_task(*owner, path); }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline)
    {
        // Each pass calls get with true for every key while the task runs; the task's output below
        // must come out as if nothing happened.
        for (const std::string& actor : paths)
            (void)cat->definitions().get(actor, true);
        (void)cat->poll_progress(done);
    }
    ASSERT_TRUE(done);
    cat->wait_for_task();

    std::map<std::string, std::vector<item>> parsed;
    ASSERT_TRUE(parse_cache(read_bytes(cache_file()), parsed));
    ASSERT_EQ(parsed.size(), 1u);
    std::vector<item> expected;
    for (const std::string& actor : paths)
        expected.push_back({actor, false});
    // All 60 records land in "Weapon" in catalogue order, none renderable, as no actor names a
    // mesh.
    EXPECT_EQ(parsed["Weapon"], expected);
}

TEST_F(BackgroundTaskTest, WaitWithoutATaskReturnsAtOnce)
{
    // Waiting with no task returns at once. A poll then gives 0 and done, where after a finished
    // task it gives 1.
    open_catalogue().wait_for_task();
    bool done = false;
    EXPECT_EQ(cat->poll_progress(done), 0.0f);
    EXPECT_TRUE(done);
}

// ---- the starters ----

TEST_F(BackgroundTaskTest, StartersUseTheGivenCatalogueAndEditorDataPath)
{
    write_bytes(data() / "actors" / "a.atr", atr_file("Weapon"));
    write_bytes(data() / "levels" / "l.atr", support::text("edited"));
    write_bytes(data() / "levels" / "l.atr.editorbak", support::text("original"));

    // Both starters return false for a null catalogue and start nothing.
    EXPECT_FALSE(start_actor_cache_update(nullptr, editor.str()));  // no catalogue yet
    EXPECT_FALSE(start_restore_backups(nullptr));

    open_catalogue();
    // The cache is written as actor_cache.bin inside the given editor directory, the file
    // cache_file() names.
    ASSERT_TRUE(start_actor_cache_update(cat.get(), editor.str()));
    cat->wait_for_task();
    std::map<std::string, std::vector<item>> categories;
    ASSERT_TRUE(parse_cache(read_bytes(cache_file()), categories));
    EXPECT_EQ(categories["Weapon"], std::vector<item>({{"data/actors/a.atr", false}}));

    ASSERT_TRUE(start_restore_backups(cat.get()));
    cat->wait_for_task();
    EXPECT_EQ(read_text(data() / "levels" / "l.atr"), "original");
    bool done = false;
    EXPECT_EQ(cat->poll_progress(done), 1.0f);
    EXPECT_TRUE(done);
}
}  // namespace
