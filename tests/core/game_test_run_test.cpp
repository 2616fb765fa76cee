// Test runs against a game data directory of our own: a level with an instance file placing a crate,
// and a boot-up level. The game is either a stand-in process layer with its own clock (for waits
// that would take seconds), or a real script named "Zelvane.exe" that the test writes into the game
// data directory and that runs until the test lets it end.
#include "core/game_test_run.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"
#include "writer/game_file_writer.h"
#include "support/log_capture.h"
#include "support/game_data_fixture.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using support::bytes;
using support::c_string;
using support::leaf;
using support::u32le;
using zveditor::test_run;

namespace
{
// On disk in the game's own letter case; the test run names it in lower case.
constexpr const char* boot_up = "Data/Levels/U_Dvanterk/Screens/BootUpSequence/BootUpSequence.atr";
constexpr const char* level_file = "Data/Levels/Arena/Arena.ATR";
constexpr const char* level_ati = "Data/Levels/Arena/Arena.Ati";
constexpr const char* crate_file = "Data/Actors/Crate.atr";

bool poll_until(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(30))
{
    const auto give_up = std::chrono::steady_clock::now() + bound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A process layer whose clock moves only when the watcher sleeps, so a wait of 30 seconds passes at
// once. The running processes are whatever the test says.
class stand_in_processes final : public zveditor::process_layer
{
public:
    bool start(const std::string& executable, const std::string& working_directory, std::string& out_error) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        started.emplace_back(executable, working_directory);
        if (!start_succeeds)
            out_error = "No such file or directory";
        return start_succeeds;
    }
    bool running_names(std::vector<std::string>& out_names) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_looks;
        out_names = running;
        return true;
    }
    void sleep(std::chrono::milliseconds duration) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_now += duration;
        }
        if (on_sleep)
            on_sleep();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::chrono::steady_clock::time_point now() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::chrono::steady_clock::time_point(m_now);
    }

    void set_running(std::vector<std::string> names)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        running = std::move(names);
    }
    int looks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_looks;
    }
    std::chrono::milliseconds elapsed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }

    bool start_succeeds = true;
    std::vector<std::pair<std::string, std::string>> started;  // guarded by m_mutex once a run started
    std::function<void()> on_sleep;  // the watcher's, after the clock has moved; set before a run

private:
    std::mutex m_mutex;
    std::vector<std::string> running;
    int m_looks = 0;
    std::chrono::milliseconds m_now{0};
};

// A small file system of its own mounted over a directory, holding what the directory held, so that
// a test can fill it up and free it again; unmounted with the object, which shows the directory's
// own files again. Mounting needs the right to (root): `mounted` says whether it worked, `why` why not.
class small_file_system
{
public:
    explicit small_file_system(fs::path dir) : m_dir(std::move(dir))
    {
        std::map<fs::path, std::vector<char>> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename()] = std::vector<char>(std::istreambuf_iterator<char>(in), {});
        }
        if (::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        {
            why = std::strerror(errno);
            return;
        }
        mounted = true;
        for (const auto& [name, content] : files)
            std::ofstream(m_dir / name, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    ~small_file_system()
    {
        if (mounted)
            (void)::umount2(m_dir.c_str(), MNT_DETACH);
    }
    small_file_system(const small_file_system&) = delete;
    small_file_system& operator=(const small_file_system&) = delete;

    // Writes a file of its own until no byte more fits.
    void fill() const
    {
        std::ofstream out(m_dir / "filler", std::ios::binary);
        const std::vector<char> block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
        {
        }
    }
    void free_space() const { fs::remove(m_dir / "filler"); }

    bool mounted = false;
    std::string why;

private:
    fs::path m_dir;
};

// The operating system's processes, noting whether a look has found the game, so a test lets its
// stand-in game end only after the watcher has seen it run.
class watched_processes final : public zveditor::process_layer
{
public:
    bool start(const std::string& executable, const std::string& working_directory, std::string& out_error) override
    {
        return zveditor::system_processes().start(executable, working_directory, out_error);
    }
    bool running_names(std::vector<std::string>& out_names) override
    {
        const bool ok = zveditor::system_processes().running_names(out_names);
        if (std::find(out_names.begin(), out_names.end(), "Zelvane.exe") != out_names.end())
            game_seen = true;
        return ok;
    }
    void sleep(std::chrono::milliseconds duration) override { zveditor::system_processes().sleep(duration); }
    std::chrono::steady_clock::time_point now() override { return zveditor::system_processes().now(); }

    std::atomic<bool> game_seen{false};
};

class TestRunTest : public support::game_data_test
{
protected:
    void SetUp() override
    {
        support::game_data_test::SetUp();
        put(boot_up, support::atr_file(support::named_container(
                         "ACTOR", "Y:\\Data\\Levels\\u_dvanterk\\screens\\BootUpSequence\\bootupsequence.atr",
                         {leaf("ACTOR_CODE", c_string("Level")), leaf("VERSION", u32le(1))})));
        put(level_file, support::atr_file(support::named_container(
                            "ACTOR", "Y:\\Data\\Levels\\Arena\\Arena.atr",
                            {leaf("ACTOR_CODE", c_string("Level")),
                             leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\Arena\\Arena.ati"))})));
        put(level_ati, support::ati_file({support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "Crate01", 1, 2, 3),
                                          support::placement("Y:\\Data\\Actors\\Crate.atr", 2, "Crate02")}));
        put(crate_file, support::atr_file(support::named_container(
                            "ACTOR", "Y:\\Data\\Actors\\Crate.atr",
                            {leaf("ACTOR_CODE", c_string("Crate")),
                             support::variables({leaf("HEALTH", u32le(100))})})));
        m_cwd = std::make_unique<support::scoped_cwd>(root());
        m_level = m_cache.get(level_file, true);
        ASSERT_NE(m_level, nullptr);
        ASSERT_EQ(m_level->nested_instances.size(), 1u);
    }
    void TearDown() override
    {
        m_cwd.reset();
        support::game_data_test::TearDown();
    }

    std::string game_data_path() const { return root().string(); }

    // Edits in memory that reach the level's instance file and the crate's file on the next save.
    void edit(float x, std::uint32_t health)
    {
        actor_instances_file& ati = *m_level->nested_instances[0];
        ati.instances[0]->position = {x, 0, 0};
        ati.instances[0]->link->definition->global_variables->variables[0]->payload->bytes = u32le(health);
    }

    // What the "save_level" command does.
    void user_save() { ASSERT_TRUE(m_level->save(game_data_root() + "/" + m_level->file_path, true)); }

    // The game files (backups and what the stand-in game leaves aside) by relative path.
    std::map<std::string, bytes> game_files() const
    {
        std::map<std::string, bytes> out;
        for (const char* name : {boot_up, level_file, level_ati, crate_file})
            out[name] = get(name);
        return out;
    }

    // A stand-in game: notes what the boot-up level held when it started, then runs until the test
    // creates "stop_game" beside it, or its directory is gone (a test that failed half-way).
    void install_game(bool executable = true) const
    {
        std::ofstream(root() / "Zelvane.exe") << "#!/bin/sh\n"
                                              << "cp '" << boot_up << "' seen.tmp && mv seen.tmp seen_by_game\n"
                                              << "while [ ! -e stop_game ] && [ -e Zelvane.exe ]; do sleep 0.02; done\n"
                                              << "exit 0\n";
        fs::permissions(root() / "Zelvane.exe",
                        executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    void end_game() const { std::ofstream(root() / "stop_game") << ""; }

    bool run_ends(const test_run& run) const
    {
        return poll_until([&run] { return !run.under_way(); });
    }

    // Lets the stand-in's game end once the watcher has looked at least once more.
    bool game_ends(stand_in_processes& processes, const test_run& run) const
    {
        const int looks = processes.looks();
        if (!poll_until([&] { return processes.looks() > looks; }))
            return false;
        processes.set_running({});
        return run_ends(run);
    }

    actor_definition_cache m_cache;
    std::shared_ptr<actor_definition> m_level;
    std::unique_ptr<support::scoped_cwd> m_cwd;
};
}  // namespace

TEST_F(TestRunTest, FilesHoldTheLevelWhileTheGameRunsAndComeBackAfterItEnds)
{
    edit(5, 90);
    ASSERT_NO_FATAL_FAILURE(user_save());
    const std::map<std::string, bytes> before = game_files();
    const bytes boot_up_original = get(boot_up);
    edit(7, 80);  // unsaved: the test run saves it, the restore must not keep it

    install_game();
    watched_processes processes;
    test_run run(processes, std::chrono::seconds(60));
    run.start(m_level.get(), game_data_path());
    EXPECT_TRUE(run.under_way());

    // While the game runs: the level's data is the boot-up level, its own files carry the edits.
    ASSERT_TRUE(poll_until([&] { return has("seen_by_game"); }));
    const std::map<std::string, bytes> during = game_files();
    EXPECT_EQ(get("seen_by_game"), during.at(boot_up));
    EXPECT_NE(during.at(boot_up), before.at(boot_up));
    EXPECT_EQ(during.at(level_file), before.at(level_file));
    EXPECT_NE(during.at(level_ati), before.at(level_ati));
    EXPECT_NE(during.at(crate_file), before.at(crate_file));
    {
        // The level's own file is not written; the boot-up level is its data.
        actor_definition_cache fresh;
        std::shared_ptr<actor_definition> played = fresh.get(real(boot_up), false);
        ASSERT_NE(played, nullptr);
        ASSERT_EQ(played->nested_instances.size(), 1u);
        EXPECT_EQ(played->nested_instances[0]->instances[0]->position, (std::array<float, 3>{7, 0, 0}));
    }

    ASSERT_TRUE(poll_until([&] { return processes.game_seen.load(); }));
    support::log_capture log;
    end_game();
    ASSERT_TRUE(run_ends(run));

    // As they were just before the test run, the user's earlier save included, byte for byte.
    EXPECT_EQ(game_files(), before);
    EXPECT_EQ(get(std::string(boot_up) + ".editorbak"), boot_up_original);
    EXPECT_TRUE(log.contains("Restoring previous bootupsequence.atr\n"));
    EXPECT_TRUE(log.contains("Restoring previous " + real(level_ati) + "\n"));
    EXPECT_TRUE(log.contains("Restoring previous " + real(crate_file) + "\n"));
    // The backups still hold the files as they were before the editor's first save.
    EXPECT_NE(get(std::string(level_ati) + ".editorbak"), before.at(level_ati));
}

TEST_F(TestRunTest, TheFirstRunBacksUpTheBootUpLevelAndLaterRunsKeepThatBackup)
{
    const bytes first = get(boot_up);
    stand_in_processes processes;
    test_run run(processes);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const bytes before = get(boot_up);
        edit(static_cast<float>(i), 10);
        processes.set_running({"Zelvane.exe"});
        run.start(m_level.get(), game_data_path());
        ASSERT_TRUE(run.under_way());
        EXPECT_NE(get(boot_up), before);
        ASSERT_TRUE(game_ends(processes, run));
        EXPECT_EQ(get(boot_up), before);
        EXPECT_EQ(get(std::string(boot_up) + ".editorbak"), first);
        // The boot-up level changes on disk between the runs, as a new game version would change it.
        put(boot_up, support::cat({first, {0x00}}));
    }
}

TEST_F(TestRunTest, AGameThatCannotStartIsReportedAndEverythingIsRestoredAtOnce)
{
    const struct
    {
        const char* what;
        bool present;
        bool executable;
    } cases[] = {{"missing", false, false}, {"not executable", true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.present)
            install_game(c.executable);
        const std::map<std::string, bytes> before = game_files();
        edit(3, 33);
        support::log_capture log;
        test_run run(zveditor::system_processes());
        run.start(m_level.get(), game_data_path());
        EXPECT_FALSE(run.under_way());
        EXPECT_EQ(game_files(), before);
        const std::vector<std::string> lines = log.messages();
        const std::string prefix = "Failed to start the game " + game_data_path() + "/Zelvane.exe: ";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }),
                  1);
        EXPECT_TRUE(log.contains("Restoring previous bootupsequence.atr\n"));
    }
}

TEST_F(TestRunTest, OnlyTheExactNameCountsAsTheGame)
{
    // Nothing but near misses run: the watcher never sees the game, gives up after its bound and
    // restores.
    const std::map<std::string, bytes> before = game_files();
    edit(9, 1);
    stand_in_processes processes;
    processes.set_running({"zelvane.exe", "ZELVANE.EXE", "Zelvane.EXE", "Zelvane.ex", "Zelvane.exe.", "Zelvane"});
    support::log_capture log;
    test_run run(processes);
    run.start(m_level.get(), game_data_path());
    ASSERT_TRUE(run_ends(run));
    EXPECT_GE(processes.elapsed(), std::chrono::seconds(30));
    EXPECT_LT(processes.elapsed(), std::chrono::milliseconds(30200));
    EXPECT_TRUE(log.contains("WARNING: Zelvane.exe did not appear within 30 seconds; restoring the test run's files\n"));
    EXPECT_EQ(game_files(), before);
}

TEST_F(TestRunTest, TheGameIsStartedFromTheGameDataDirectory)
{
    stand_in_processes processes;
    processes.set_running({"Zelvane.exe"});
    test_run run(processes);
    run.start(m_level.get(), game_data_path());
    ASSERT_EQ(processes.started.size(), 1u);
    EXPECT_EQ(processes.started[0].first, game_data_path() + "/Zelvane.exe");
    EXPECT_EQ(processes.started[0].second, game_data_path());
    // Already running when looked at first: it is watched until it ends.
    ASSERT_TRUE(poll_until([&] { return processes.looks() >= 3; }));
    EXPECT_TRUE(run.under_way());
    processes.set_running({"bash", "Xvfb"});
    EXPECT_TRUE(run_ends(run));
}

TEST_F(TestRunTest, WithoutALevelNothingHappens)
{
    const std::map<std::string, bytes> before = game_files();
    stand_in_processes processes;
    support::log_capture log;
    test_run run(processes);
    run.start(nullptr, game_data_path());
    EXPECT_FALSE(run.under_way());
    EXPECT_TRUE(processes.started.empty());
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(game_files(), before);
    EXPECT_FALSE(has(std::string(boot_up) + ".editorbak"));
}

TEST_F(TestRunTest, ASecondRunWhileOneIsUnderWayIsRefused)
{
    const std::map<std::string, bytes> before = game_files();
    edit(4, 44);
    stand_in_processes processes;
    processes.set_running({"Zelvane.exe"});
    test_run run(processes);
    run.start(m_level.get(), game_data_path());
    ASSERT_TRUE(run.under_way());
    const std::map<std::string, bytes> during = game_files();

    edit(6, 66);
    support::log_capture log;
    run.start(m_level.get(), game_data_path());
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{
                  "A test run is already under way; Test Level is not started: choose it again once the game has ended\n"});
    EXPECT_EQ(processes.started.size(), 1u);
    EXPECT_EQ(game_files(), during);

    ASSERT_TRUE(game_ends(processes, run));
    EXPECT_EQ(game_files(), before);
    // Once the first has ended, the next one starts.
    processes.set_running({"Zelvane.exe"});
    run.start(m_level.get(), game_data_path());
    EXPECT_TRUE(run.under_way());
    EXPECT_EQ(processes.started.size(), 2u);
}

TEST_F(TestRunTest, ClosingTheEditorDuringARunRestoresFirst)
{
    const std::map<std::string, bytes> before = game_files();
    edit(8, 88);
    stand_in_processes processes;
    processes.set_running({"Zelvane.exe"});
    {
        test_run run(processes);
        run.start(m_level.get(), game_data_path());
        ASSERT_TRUE(poll_until([&] { return processes.looks() >= 1; }));
        support::log_capture log;
        run.finish_before_exit();
        EXPECT_FALSE(run.under_way());
        EXPECT_EQ(game_files(), before);
        const std::vector<std::string> lines = log.messages();
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "The editor is closing during a test run: restoring the files the test run overwrote\n"),
                  1);
    }
    // The application going away without that call restores all the same.
    edit(2, 22);
    {
        test_run run(processes);
        run.start(m_level.get(), game_data_path());
        ASSERT_NE(game_files(), before);
    }
    EXPECT_EQ(game_files(), before);
}

TEST_F(TestRunTest, TheUsersSaveDuringARunIsKept)
{
    const bytes boot_up_before = get(boot_up);
    stand_in_processes processes;
    processes.set_running({"Zelvane.exe"});
    test_run run(processes);
    edit(1, 11);
    run.start(m_level.get(), game_data_path());
    ASSERT_TRUE(run.under_way());

    edit(2, 22);
    const std::string save_path = game_data_root() + "/" + m_level->file_path;
    ASSERT_TRUE(run.user_save(*m_level, save_path));
    const std::map<std::string, bytes> saved = game_files();

    support::log_capture log;
    ASSERT_TRUE(game_ends(processes, run));
    std::map<std::string, bytes> expected = saved;
    expected[boot_up] = boot_up_before;
    EXPECT_EQ(game_files(), expected);
    // Each file the user's save wrote over the test run's is named once.
    const std::vector<std::string> lines = log.messages();
    for (const char* name : {level_ati, crate_file})
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "Test run: leaving " + real(name) + " as it is: it was written while the game ran\n"),
                  1)
            << name;
}

TEST_F(TestRunTest, AFileTheUsersSaveCouldNotWriteDuringARunIsRestoredNotLeft)
{
    // A file of the chain that the user's save during the run does not write: a sign the level
    // places whose file neither save can write; the crate's file, which the test run wrote and whose
    // definition then gets a block that cannot be written; or the level's instance file, which gets
    // such a block, so that the crate below it is never reached. Each goes back to what it held
    // before the test run; what the user's save wrote stays.
    constexpr const char* sign_file = "Data/Actors/Sign.atr";
    const auto crate_block = [this]() -> std::uint8_t& {
        return m_level->nested_instances[0]->instances[0]->link->definition->root->children[0]->header_type;
    };
    const auto instance_block = [this]() -> std::uint8_t& {
        return m_level->nested_instances[0]->blocks[0]->children[0]->header_type;
    };
    const struct
    {
        const char* what;
        std::vector<const char*> not_saved;
        std::function<std::uint8_t&()> broken;  // the block made unwritable; none for the sign
        bool sign_placed;
        bool test_run_wrote_them;  // the files not saved
    } cases[] = {{"a file neither save writes", {sign_file}, nullptr, true, false},
                 {"a file the test run wrote", {crate_file}, crate_block, false, true},
                 {"the files below one the user's save could not write", {level_ati, crate_file}, instance_block, false,
                  true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.sign_placed)
        {
            put(sign_file, support::unsaveable_sign("Y:\\Data\\Actors\\Sign.atr"));
            put(level_ati, support::ati_file({support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "Crate01", 1, 2, 3),
                                              support::placement("Y:\\Data\\Actors\\Sign.atr", 2, "Sign01")}));
        }
        else
        {
            fs::remove(root() / sign_file);
            put(level_ati, support::ati_file({support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "Crate01", 1, 2, 3),
                                              support::placement("Y:\\Data\\Actors\\Crate.atr", 2, "Crate02")}));
        }
        m_level = m_cache.get(level_file, true);
        ASSERT_NE(m_level, nullptr);
        const auto is_not_saved = [&c](const char* name) {
            return std::find(c.not_saved.begin(), c.not_saved.end(), std::string(name)) != c.not_saved.end();
        };
        std::map<std::string, bytes> before = game_files();
        if (c.sign_placed)
            before[sign_file] = get(sign_file);
        stand_in_processes processes;
        processes.set_running({"Zelvane.exe"});
        test_run run(processes);
        edit(1, 11);
        run.start(m_level.get(), game_data_path());
        ASSERT_TRUE(run.under_way());
        std::map<std::string, bool> test_run_wrote;
        for (const auto& [name, content] : before)
            test_run_wrote[name] = get(name) != content;
        for (const char* name : c.not_saved)
            ASSERT_EQ(test_run_wrote.at(name), c.test_run_wrote_them) << name;

        edit(2, 22);
        std::uint8_t* broken = c.broken ? &c.broken() : nullptr;
        const std::uint8_t header = broken != nullptr ? *broken : 0;
        if (broken != nullptr)
            *broken = 0x49;  // a header type that is read but never written
        support::log_capture log;
        EXPECT_TRUE(run.user_save(*m_level, game_data_root() + "/" + m_level->file_path));
        if (broken != nullptr)
            *broken = header;
        std::map<std::string, bytes> saved;
        for (const auto& entry : before)
            saved[entry.first] = get(entry.first);
        for (const char* name : c.not_saved)
            EXPECT_TRUE(log.contains("Test run: " + real(name) +
                                     " was not saved; once the game has ended it holds what it held before the test run\n"))
                << name;

        ASSERT_TRUE(game_ends(processes, run));
        for (const auto& [name, content] : before)
        {
            SCOPED_TRACE(name);
            if (name == boot_up || is_not_saved(name.c_str()))
                EXPECT_EQ(get(name), content) << "as it was before the test run";
            else
                EXPECT_EQ(get(name), saved.at(name)) << "the user's save is kept";
            const bool left = name != boot_up && !is_not_saved(name.c_str()) && test_run_wrote.at(name);
            EXPECT_EQ(log.contains("Test run: leaving " + real(name) + " as it is: it was written while the game ran\n"),
                      left);
            if (is_not_saved(name.c_str()))
            {
                EXPECT_EQ(log.contains("Restoring previous " + real(name) + "\n"), test_run_wrote.at(name));
            }
        }
    }
}

TEST_F(TestRunTest, FilesRestoredFromTheirBackupsDuringARunAreLeftAndNamed)
{
    edit(5, 50);
    ASSERT_NO_FATAL_FAILURE(user_save());  // the pre-test edit on disk; the backups hold the files as they were before it
    const std::map<std::string, bytes> before = game_files();
    stand_in_processes processes;
    processes.set_running({"Zelvane.exe"});
    test_run run(processes);
    edit(6, 60);
    run.start(m_level.get(), game_data_path());
    ASSERT_TRUE(run.under_way());

    // "Restore Backup Files" while the game runs: the level's files go back to their backups (and
    // the editor reloads the level from them).
    for (const char* name : {level_ati, crate_file})
        put(name, get(std::string(name) + ".editorbak"));
    const bytes ati_restored = get(level_ati);
    const bytes crate_restored = get(crate_file);
    ASSERT_NE(ati_restored, before.at(level_ati));

    support::log_capture log;
    ASSERT_TRUE(game_ends(processes, run));
    EXPECT_EQ(get(level_ati), ati_restored);
    EXPECT_EQ(get(crate_file), crate_restored);
    EXPECT_EQ(get(boot_up), before.at(boot_up));  // the test run's own write is put back
    const std::vector<std::string> lines = log.messages();
    for (const char* name : {level_ati, crate_file})
    {
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "Test run: leaving " + real(name) + " as it is: it was written while the game ran\n"),
                  1)
            << name;
        EXPECT_FALSE(log.contains("Restoring previous " + real(name) + "\n")) << name;
    }
    EXPECT_TRUE(log.contains("Restoring previous bootupsequence.atr\n"));
}

TEST_F(TestRunTest, TheLevelMayGoAwayWhileTheGameRuns)
{
    // The restore needs nothing of the level: reloading it destroys the definitions the run saved.
    const std::map<std::string, bytes> before = game_files();
    edit(3, 30);
    stand_in_processes processes;
    processes.set_running({"Zelvane.exe"});
    test_run run(processes);
    run.start(m_level.get(), game_data_path());
    ASSERT_TRUE(run.under_way());
    m_level = m_cache.get(level_file, true);
    ASSERT_NE(m_level, nullptr);
    edit(4, 40);
    ASSERT_TRUE(game_ends(processes, run));
    EXPECT_EQ(game_files(), before);
}

TEST_F(TestRunTest, AFailedSaveStartsNoGame)
{
    // No boot-up level and no backup of it: its backup step fails, nothing is written.
    fs::remove(root() / boot_up);
    const std::map<std::string, bytes> before = game_files();
    edit(5, 55);
    stand_in_processes processes;
    support::log_capture log;
    test_run run(processes);
    run.start(m_level.get(), game_data_path());
    EXPECT_FALSE(run.under_way());
    EXPECT_TRUE(processes.started.empty());
    EXPECT_TRUE(log.contains("Failed to save current level for testing\n"));
    EXPECT_EQ(game_files(), before);
}

TEST_F(TestRunTest, ASaveThatFailsPartWayPutsBackWhatItReplaced)
{
    // The boot-up level is written, then the instance file's backup cannot be made (a directory
    // stands in its place), so the save as a whole fails.
    fs::create_directories(root() / (std::string(level_ati) + ".editorbak"));
    const std::map<std::string, bytes> before = game_files();
    edit(6, 60);
    stand_in_processes processes;
    support::log_capture log;
    test_run run(processes);
    run.start(m_level.get(), game_data_path());
    EXPECT_FALSE(run.under_way());
    EXPECT_TRUE(processes.started.empty());
    EXPECT_TRUE(log.contains("Failed to save current level for testing\n"));
    EXPECT_TRUE(log.contains("Restoring previous bootupsequence.atr\n"));
    EXPECT_EQ(game_files(), before);
}

TEST_F(TestRunTest, AFileThatCannotBeSavedStopsTheRunOnlyWhenItIsTheLevelsOwn)
{
    // The level places a sign beside its crates; the sign's file cannot be saved. In the second case
    // the level's instance file cannot be saved either.
    constexpr const char* sign_file = "Data/Actors/Sign.atr";
    put(sign_file, support::unsaveable_sign("Y:\\Data\\Actors\\Sign.atr"));
    const struct
    {
        const char* what;
        bool level_file_unsaveable;
    } cases[] = {{"an actor the level places", false}, {"the level's instance file", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<bytes> blocks = {support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "Crate01", 1, 2, 3),
                                     support::placement("Y:\\Data\\Actors\\Sign.atr", 2, "Sign01")};
        if (c.level_file_unsaveable)
            blocks.push_back(support::unwritable_leaf("TYPE"));
        put(level_ati, support::ati_file(blocks));
        m_level = m_cache.get(level_file, true);
        ASSERT_NE(m_level, nullptr);
        ASSERT_EQ(m_level->nested_instances.size(), 1u);
        const actor_instances_file& ati = *m_level->nested_instances[0];
        ASSERT_EQ(ati.instances.size(), 2u);
        const auto sign = std::find(ati.used_definitions.begin(), ati.used_definitions.end(),
                                    ati.instances[1]->link->definition);
        ASSERT_NE(sign, ati.used_definitions.end());
        const std::string not_saved =
            c.level_file_unsaveable ? ati.path : ati.used_paths[static_cast<std::size_t>(sign - ati.used_definitions.begin())];
        edit(5, 50);
        std::map<std::string, bytes> before = game_files();
        before[sign_file] = get(sign_file);
        const auto files_now = [&] {
            std::map<std::string, bytes> now = game_files();
            now[sign_file] = get(sign_file);
            return now;
        };

        stand_in_processes processes;
        processes.set_running({"Zelvane.exe"});
        support::log_capture log;
        test_run run(processes);
        run.start(m_level.get(), game_data_path());
        // The save names the file it could not save, either way.
        EXPECT_TRUE(log.contains("Not saved: " + not_saved + "\n"));
        if (c.level_file_unsaveable)
        {
            EXPECT_FALSE(run.under_way());
            EXPECT_TRUE(processes.started.empty());
            EXPECT_TRUE(log.contains("Failed to save current level for testing\n"));
        }
        else
        {
            ASSERT_TRUE(run.under_way());
            EXPECT_EQ(processes.started.size(), 1u);
            EXPECT_FALSE(log.contains("Failed to save current level for testing\n"));
            // The game reads the level with its edits, and the sign's file as it always was.
            const std::map<std::string, bytes> during = files_now();
            EXPECT_NE(during.at(boot_up), before.at(boot_up));
            EXPECT_NE(during.at(level_ati), before.at(level_ati));
            EXPECT_NE(during.at(crate_file), before.at(crate_file));
            EXPECT_EQ(during.at(sign_file), before.at(sign_file));
            ASSERT_TRUE(game_ends(processes, run));
            EXPECT_FALSE(log.contains("Restoring previous " + real(sign_file) + "\n"));
        }
        EXPECT_EQ(files_now(), before);
    }
}

TEST_F(TestRunTest, AFileThatCannotBePutBackForAFullDiskIsKeptAndTriedAgain)
{
    // The level's instance file lies on a small file system that is full when the game ends: its
    // restore fails, and its copy is kept until the space is freed, while the editor tries again,
    // after the tries (the next test run or the close takes the copy over), or never. A file written
    // meanwhile keeps what was written, whenever that was.
    enum class freed
    {
        while_trying,
        while_trying_and_written,      // and the file written before the next try
        then_next_run,                 // after the tries, before the next test run
        then_written_then_next_run,    // after the tries, and the file written before the next test run
        then_saved_by_the_user,        // after the tries, and the level saved
        before_the_close,              // after the tries
        never,                         // the editor closes while it tries again
        never_closed_while_the_game_runs,
    };
    const struct
    {
        const char* what;
        freed when;
    } cases[] = {{"while the editor tries again", freed::while_trying},
                 {"while the editor tries again, and the file is written", freed::while_trying_and_written},
                 {"after the tries, before the next test run", freed::then_next_run},
                 {"after the tries, and the file is written before the next test run", freed::then_written_then_next_run},
                 {"after the tries, and the user saves the level", freed::then_saved_by_the_user},
                 {"after the tries, before the close", freed::before_the_close},
                 {"never", freed::never},
                 {"never, and the editor closes while the game runs", freed::never_closed_while_the_game_runs}};
    const std::string ati = real(level_ati);
    const std::string failed = "WARNING: Failed to restore " + ati + "!\n";
    const std::string put_back = "Test run: " + ati + " is put back as it was before the test run\n";
    const std::string tried_again =
        "Test run: 1 file(s) could not be put back; they are tried again every 2 seconds for 5 minutes, and once "
        "more when the editor closes\n";
    const std::string closes_without =
        "WARNING: The editor closes without restoring " + ati + ": it holds what the test run saved\n";
    const std::string left_after_failure =
        "Test run: leaving " + ati + " as it is: it was written after its restore had failed\n";
    const bytes written_meanwhile = support::ati_file({support::placement("Y:\\Data\\Actors\\Crate.atr", 3, "Crate03")});
    const std::chrono::milliseconds tries = test_run::restore_retry_interval * test_run::restore_retry_limit;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        small_file_system disk((root() / level_ati).parent_path());
        if (!disk.mounted)
            GTEST_SKIP() << "cannot mount a small file system here: " << disk.why;
        const std::map<std::string, bytes> before = game_files();
        support::log_capture log;
        stand_in_processes processes;
        // Once the restore has failed, the watcher's first sleep frees the space (and writes the
        // file), or each of its sleeps waits while the test holds it.
        const bool trying = c.when == freed::while_trying || c.when == freed::while_trying_and_written;
        std::atomic<bool> free_when_trying{trying};
        std::atomic<bool> hold{c.when == freed::never};
        std::atomic<bool> holding{false};
        std::chrono::milliseconds failed_at{-1};
        processes.on_sleep = [&] {
            if (!log.contains(failed))
                return;
            if (free_when_trying.exchange(false))
            {
                failed_at = processes.elapsed();
                disk.free_space();
                if (c.when == freed::while_trying_and_written)
                    put(level_ati, written_meanwhile);
            }
            while (hold.load())
            {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        processes.set_running({"Zelvane.exe"});
        std::optional<test_run> run;
        run.emplace(processes);
        edit(7, 77);
        run->start(m_level.get(), game_data_path());
        ASSERT_TRUE(run->under_way());
        const bytes tested = get(level_ati);
        ASSERT_NE(tested, before.at(level_ati));
        disk.fill();
        const int looks = processes.looks();
        ASSERT_TRUE(poll_until([&] { return processes.looks() > looks; }));

        if (c.when == freed::never_closed_while_the_game_runs)
        {
            // No try follows the failed restore but the close's own, and the log promises none.
            run->finish_before_exit();
            EXPECT_FALSE(run->under_way());
            EXPECT_TRUE(log.contains(failed));
            EXPECT_FALSE(log.contains(tried_again));
            EXPECT_TRUE(log.contains(closes_without));
            EXPECT_EQ(get(level_ati), tested);
            EXPECT_EQ(get(boot_up), before.at(boot_up));
            EXPECT_EQ(get(crate_file), before.at(crate_file));
            continue;
        }
        processes.set_running({});
        ASSERT_TRUE(poll_until([&] { return log.contains(failed); }));
        EXPECT_TRUE(log.contains("Restoring previous " + ati + "\n"));
        // Everything else is put back at once.
        ASSERT_TRUE(poll_until([&] { return get(boot_up) == before.at(boot_up); }));
        EXPECT_EQ(get(crate_file), before.at(crate_file));
        EXPECT_TRUE(poll_until([&] { return log.contains(tried_again); }));

        if (c.when == freed::never)
        {
            // The editor closes while it tries again. A test run asked for meanwhile is not started;
            // the user's save, which the full disk stops at the level's own file, leaves the instance
            // file to the next try.
            ASSERT_TRUE(poll_until([&] { return holding.load(); }));
            EXPECT_TRUE(run->under_way());
            run->start(m_level.get(), game_data_path());
            EXPECT_TRUE(log.contains("Test Level is not started: the files of the last test run are not all put back "
                                     "yet; choose it again once they are\n"));
            EXPECT_EQ(processes.started.size(), 1u);
            EXPECT_FALSE(run->user_save(*m_level, game_data_root() + "/" + m_level->file_path));
            EXPECT_TRUE(log.contains("Test run: " + ati + " was not saved; the next try puts back what it held before "
                                     "the test run\n"));
            hold = false;
            run->finish_before_exit();
            EXPECT_FALSE(run->under_way());
            EXPECT_TRUE(log.contains(closes_without));
            EXPECT_EQ(get(level_ati), tested);
        }
        else
            ASSERT_TRUE(poll_until([&] { return !run->under_way(); }, std::chrono::seconds(300)));

        switch (c.when)
        {
        case freed::while_trying:
            // Put back at the first try after the space was freed.
            EXPECT_TRUE(log.contains(put_back));
            EXPECT_LE(processes.elapsed(), failed_at + 2 * test_run::restore_retry_interval);
            EXPECT_EQ(game_files(), before);
            break;
        case freed::while_trying_and_written:
            EXPECT_FALSE(log.contains(put_back));
            EXPECT_TRUE(log.contains(left_after_failure));
            EXPECT_EQ(get(level_ati), written_meanwhile);
            break;
        case freed::then_next_run:
        case freed::then_written_then_next_run:
        case freed::then_saved_by_the_user:
        case freed::before_the_close: {
            EXPECT_GE(processes.elapsed(), tries);
            EXPECT_TRUE(log.contains("WARNING: Test run: " + ati +
                                     " could not be put back; the editor tries once more when it closes\n"));
            EXPECT_FALSE(log.contains(put_back));
            EXPECT_EQ(get(level_ati), tested);
            disk.free_space();
            if (c.when == freed::then_written_then_next_run)
                put(level_ati, written_meanwhile);
            if (c.when == freed::then_saved_by_the_user)
            {
                // Named at once: no game runs whose end it would wait for.
                edit(9, 99);
                EXPECT_TRUE(run->user_save(*m_level, game_data_root() + "/" + m_level->file_path));
                EXPECT_TRUE(log.contains(left_after_failure));
            }
            const bytes before_the_next_run = get(level_ati);
            if (c.when == freed::then_next_run || c.when == freed::then_written_then_next_run)
            {
                // The next test run writes the file again; once its game has ended, the file holds
                // what it held before the first one, unless it was written between the two.
                processes.set_running({"Zelvane.exe"});
                edit(8, 88);
                run->start(m_level.get(), game_data_path());
                ASSERT_TRUE(run->under_way());
                ASSERT_NE(get(level_ati), before_the_next_run);
                ASSERT_TRUE(game_ends(processes, *run));
            }
            else
                run->finish_before_exit();
            EXPECT_EQ(log.contains(put_back), c.when == freed::before_the_close);
            EXPECT_EQ(log.contains("Test run: " + ati +
                                   " was written after its restore had failed: what it held before the last test run "
                                   "is not put back\n"),
                      c.when == freed::then_written_then_next_run);
            if (c.when == freed::then_next_run || c.when == freed::before_the_close)
                EXPECT_EQ(game_files(), before);
            else
                EXPECT_EQ(get(level_ati), before_the_next_run);
            EXPECT_EQ(get(boot_up), before.at(boot_up));
            break;
        }
        case freed::never:
        case freed::never_closed_while_the_game_runs:
            break;
        }
        run.reset();
        EXPECT_EQ(support::lines_starting(log.messages(), "WARNING: The editor closes without restoring"),
                  c.when == freed::never ? 1u : 0u);
        // Each file left is named once, and never as written while the game ran.
        EXPECT_EQ(support::count_of(log.messages(), left_after_failure),
                  c.when == freed::while_trying_and_written || c.when == freed::then_saved_by_the_user ? 1u : 0u);
        EXPECT_EQ(support::lines_starting(log.messages(), "Test run: leaving " + ati + " as it is: it was written while"),
                  0u);
    }
}
