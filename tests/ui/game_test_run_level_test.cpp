// File > Test Level in the real window, with a stand-in game: a script named "Zelvane.exe" in the
// game data directory that notes what the boot-up level held and runs until the test lets it end.
// The editor keeps drawing frames while the game runs, and rests as an idle editor does while nothing
// but the game moves.
#include "ui/editor_fixture.h"

#include "core/catalogue.h"
#include "gamedata/actor_definition.h"
#include "gamedata/backup.h"
#include "gamedata/actor_instances.h"
#include "scene/level.h"
#include "support/log_capture.h"
#include "support/special_files.h"
#include "writer/game_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using TestLevelTest = support::editor_test;

constexpr const char* boot_up = "data/levels/u_dvanterk/screens/BootUpSequence/bootupsequence.atr";
constexpr const char* restored_line = "Restoring previous bootupsequence.atr\n";
constexpr const char* running_line = "Test run: Zelvane.exe is running; its files are put back once it has ended\n";

std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under `dir`, backups and all, by path.
std::map<std::string, std::string> files_under(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            out[entry.path().string()] = file_text(entry.path());
    return out;
}

// Every game file under "data" but the backups, by path.
std::map<std::string, std::string> game_files(const std::string& game_dir)
{
    std::map<std::string, std::string> out = files_under(game_dir + "/data");
    for (auto it = out.begin(); it != out.end();)
        it = it->first.find(".editorbak") == std::string::npos ? std::next(it) : out.erase(it);
    return out;
}

void install_game(const std::string& game_dir)
{
    const fs::path game = fs::path(game_dir) / "Zelvane.exe";
    std::ofstream(game) << "#!/bin/sh\n"
                        << "cp '" << boot_up << "' seen.tmp && mv seen.tmp seen_by_game\n"
                        << "while [ ! -e stop_game ] && [ -e Zelvane.exe ]; do sleep 0.02; done\n"
                        << "exit 0\n";
    fs::permissions(game, fs::perms::owner_all);
}

void put(const std::string& game_dir, const std::string& relative, const support::bytes& content)
{
    const fs::path path = fs::path(game_dir) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                static_cast<std::streamsize>(content.size()));
}

std::size_t count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Waits, within a bound, until no process of the game's name runs, collecting the stand-in game
// (this process's child) once it has ended.
bool game_has_ended()
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> names;
    while (std::chrono::steady_clock::now() < give_up)
    {
        if (zveditor::system_processes().running_names(names) &&
            std::find(names.begin(), names.end(), zveditor::game_process_name) == names.end())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The paths whose files differ between two snapshots of files_under: changed, new or gone.
std::vector<std::string> changed_files(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after)
{
    std::vector<std::string> out;
    for (const auto& [path, content] : before)
        if (after.count(path) == 0 || after.at(path) != content)
            out.push_back(path);
    for (const auto& entry : after)
        if (before.count(entry.first) == 0)
            out.push_back(entry.first);
    return out;
}
}  // namespace

TEST_F(TestLevelTest, TheMenuPlaysTheLevelAndTheFilesComeBackOnceTheGameHasEnded)
{
    install_game(game_dir);
    load(busiest_level().path);
    ASSERT_NE(app->level, nullptr);
    actor_instances_file& placed = *app->level->definition->nested_instances[0];
    placed.instances[0]->position = {1.0f, 2.0f, 3.0f};  // an unsaved edit the test run plays
    const std::map<std::string, std::string> before = game_files(game_dir);
    support::log_capture log;

    // File > Test Level, the menu's third item.
    click(20.0f, 8.0f);
    click(40.0f, 55.0f);

    // The game sees the level as its boot-up level while the editor goes on drawing.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(game_dir + "/seen_by_game") && std::chrono::steady_clock::now() < give_up)
        frame();
    ASSERT_TRUE(fs::exists(game_dir + "/seen_by_game"));
    EXPECT_EQ(file_text(game_dir + "/seen_by_game"), file_text(game_dir + "/" + boot_up));
    EXPECT_NE(game_files(game_dir), before);
    draw_scene();
    EXPECT_GT(scene_pixels_on_screen(), 1000u);
    EXPECT_FALSE(log.contains(restored_line));

    // The game ends only once the editor has seen it run.
    while (!log.contains(running_line) && std::chrono::steady_clock::now() < give_up)
        frame();
    ASSERT_TRUE(log.contains(running_line));
    std::ofstream(game_dir + "/stop_game") << "";
    while (!log.contains(restored_line) && std::chrono::steady_clock::now() < give_up)
        frame();
    ASSERT_TRUE(log.contains(restored_line));
    // The watcher logs each file before it puts it back, the boot-up level last.
    while (game_files(game_dir) != before && std::chrono::steady_clock::now() < give_up)
        frame();
    EXPECT_EQ(game_files(game_dir), before);
    // The open level keeps its edit.
    EXPECT_EQ(placed.instances[0]->position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
}

TEST_F(TestLevelTest, ASecondTestLevelWhileTheGameRunsIsRefusedAndClosingRestoresFirst)
{
    install_game(game_dir);
    load(busiest_level().path);
    ASSERT_NE(app->level, nullptr);
    const std::map<std::string, std::string> before = game_files(game_dir);
    support::log_capture log;
    zveditor::send_event(app, "test_level");
    frame();
    zveditor::send_event(app, "test_level");
    frame();
    EXPECT_EQ(count(log.messages(), "A test run is already under way; Test Level is not started: choose it again once "
                                    "the game has ended\n"),
              1u);
    EXPECT_NE(game_files(game_dir), before);

    close_editor();
    EXPECT_EQ(count(log.messages(),
                    "The editor is closing during a test run: restoring the files the test run overwrote\n"),
              1u);
    EXPECT_TRUE(log.contains(restored_line));
    EXPECT_EQ(game_files(game_dir), before);
    // The game outlives the editor; the next test must not find it running.
    std::ofstream(game_dir + "/stop_game") << "";
    EXPECT_TRUE(game_has_ended());
}

// While the game runs the editor waits for input as an idle one does; what the watcher logs once the
// game has ended ends the wait, and the next frames show it.
TEST_F(TestLevelTest, WhileOnlyTheGameRunsTheEditorRestsAndTheWatchersLinesWakeIt)
{
    install_game(game_dir);
    app->catalogue->wait_for_task();  // the actor-cache build asked for at start-up
    load(busiest_level().path);
    ASSERT_NE(app->level, nullptr);
    const std::map<std::string, std::string> before = game_files(game_dir);
    support::log_capture log;
    zveditor::send_event(app, "test_level");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!log.contains(running_line) && std::chrono::steady_clock::now() < give_up)
        frame();
    ASSERT_TRUE(log.contains(running_line));
    ASSERT_TRUE(settles()) << "the editor drew frame after frame while the game ran";
    frame();
    EXPECT_TRUE(app->may_wait());
    EXPECT_FALSE(log.contains(restored_line));

    // The game ends while the main thread waits.
    EXPECT_TRUE(wait_while([this] { std::ofstream(game_dir + "/stop_game") << ""; }, std::chrono::seconds(30)))
        << "the watcher's lines did not end the wait";
    EXPECT_GT(support::lines_starting(log.messages(), "Restoring previous "), 0u);
    frame();
    EXPECT_FALSE(app->may_wait());
    while (game_files(game_dir) != before && std::chrono::steady_clock::now() < give_up)
        frame();
    EXPECT_EQ(game_files(game_dir), before);
}

// Nothing is logged, saved, backed up or started: no file changes in the game data, the
// configuration or the editor's data.
TEST_F(TestLevelTest, WithoutALevelNothingHappens)
{
    install_game(game_dir);
    // The actor-cache build asked for at start-up logs and writes from its own thread: it ends, and a
    // frame sees it end, before the event.
    app->catalogue->wait_for_task();
    frame();
    const std::map<std::string, std::string> before = files_under(root.path());
    support::log_capture log;
    zveditor::send_event(app, "test_level");
    frame();
    EXPECT_EQ(log.messages(), std::vector<std::string>());
    EXPECT_EQ(changed_files(before, files_under(root.path())), std::vector<std::string>());
}

TEST_F(TestLevelTest, ALevelWithAnActorThatCannotBeSavedIsPlayedButNotOneWhoseOwnFileCannotBe)
{
    // The empty room places a sign whose file cannot be saved; in the first case the room's own
    // instance file cannot be saved either, so no game starts.
    install_game(game_dir);
    const std::string room = "data/levels/Sample_Empty/EmptyRoom.Atr";
    const std::string room_ati = "data/levels/Sample_Empty/EmptyRoom.ati";
    const std::string sign_file = game_dir + "/data/actors/Signs/Sign.atr";
    put(game_dir, "data/actors/Signs/Sign.atr", support::unsaveable_sign("Y:\\Data\\Actors\\Signs\\Sign.atr"));
    const std::string sign_bytes = file_text(sign_file);
    const struct
    {
        const char* what;
        bool own_file_unsaveable;
    } cases[] = {{"the level's instance file", true}, {"an actor the level places", false}};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<support::bytes> blocks = {support::placement("Y:\\Data\\Actors\\Signs\\Sign.atr", 1, "Sign01")};
        if (c.own_file_unsaveable)
            blocks.push_back(support::unwritable_leaf("TYPE"));
        put(game_dir, room_ati, support::ati_file(blocks));
        load(room);
        ASSERT_NE(app->level, nullptr);
        ASSERT_EQ(app->level->definition->nested_instances.size(), 1u);
        actor_instances_file& placed = *app->level->definition->nested_instances[0];
        ASSERT_EQ(placed.instances.size(), 1u);
        placed.instances[0]->position = {1.0f, 2.0f, 3.0f};  // an unsaved edit the test run plays
        const std::string not_saved = c.own_file_unsaveable ? placed.path : placed.used_paths[0];
        const std::map<std::string, std::string> before = game_files(game_dir);
        support::log_capture log;

        // File > Test Level.
        click(20.0f, 8.0f);
        click(40.0f, 55.0f);
        const std::string failed_line = "Failed to save current level for testing\n";
        if (c.own_file_unsaveable)
        {
            while (!log.contains(failed_line) && std::chrono::steady_clock::now() < give_up)
                frame();
            EXPECT_TRUE(log.contains(failed_line));
            EXPECT_TRUE(log.contains("Not saved: " + not_saved + "\n"));
            frame(3);
            EXPECT_FALSE(fs::exists(game_dir + "/seen_by_game"));
            EXPECT_FALSE(log.contains(running_line));
            EXPECT_EQ(game_files(game_dir), before);
            continue;
        }
        while (!fs::exists(game_dir + "/seen_by_game") && std::chrono::steady_clock::now() < give_up)
            frame();
        ASSERT_TRUE(fs::exists(game_dir + "/seen_by_game"));
        EXPECT_FALSE(log.contains(failed_line));
        EXPECT_TRUE(log.contains("Not saved: " + not_saved + "\n"));
        // The game reads the room with its edit, and the sign's file as it always was.
        EXPECT_EQ(file_text(game_dir + "/seen_by_game"), file_text(game_dir + "/" + boot_up));
        EXPECT_NE(file_text(game_dir + "/" + room_ati), before.at(game_dir + "/" + room_ati));
        EXPECT_EQ(file_text(sign_file), sign_bytes);

        while (!log.contains(running_line) && std::chrono::steady_clock::now() < give_up)
            frame();
        ASSERT_TRUE(log.contains(running_line));
        std::ofstream(game_dir + "/stop_game") << "";
        while (game_files(game_dir) != before && std::chrono::steady_clock::now() < give_up)
            frame();
        EXPECT_EQ(game_files(game_dir), before);
        while (!log.contains(restored_line) && std::chrono::steady_clock::now() < give_up)
            frame();
        ASSERT_TRUE(log.contains(restored_line));
    }
}

TEST_F(TestLevelTest, ASaveWhileTheGameRunsThatStopsAtTheLevelsOwnFileLeavesNothingOfTheTestRun)
{
    // While the game runs, a pipe stands at the level's own file: File > Save Level stops there and
    // writes nothing below it, so every file the test run wrote is put back once the game has ended.
    install_game(game_dir);
    const std::string level_file = game_dir + "/" + busiest_level().path;
    load(busiest_level().path);
    ASSERT_NE(app->level, nullptr);
    actor_instances_file& placed = *app->level->definition->nested_instances[0];
    placed.instances[0]->position = {1.0f, 2.0f, 3.0f};  // an edit the user never saves
    std::map<std::string, std::string> before = game_files(game_dir);
    before.erase(level_file);
    support::log_capture log;

    // File > Test Level, the menu's third item.
    click(20.0f, 8.0f);
    click(40.0f, 55.0f);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!log.contains(running_line) && std::chrono::steady_clock::now() < give_up)
        frame();
    ASSERT_TRUE(log.contains(running_line));
    const std::string placed_file = game_file_target(placed.path);
    ASSERT_NE(file_text(placed_file), before.at(placed_file));

    fs::remove(level_file);
    support::make_special_file(level_file, support::special_file::fifo);
    // File > Save Level, the menu's second item.
    click(20.0f, 8.0f);
    click(40.0f, 42.0f);
    ASSERT_TRUE(log.contains("Not saved: " + app->config.game_data_path + "/" + app->level->definition->file_path + "\n"));
    EXPECT_TRUE(log.contains("Test run: " + placed_file +
                             " was not saved; once the game has ended it holds what it held before the test run\n"));

    std::ofstream(game_dir + "/stop_game") << "";
    while (!log.contains(restored_line) && std::chrono::steady_clock::now() < give_up)
        frame();
    ASSERT_TRUE(log.contains(restored_line));
    // The game files that differ from what they held before the test run, the pipe aside.
    const auto changed = [this, &level_file, &before] {
        std::map<std::string, std::string> now = game_files(game_dir);
        now.erase(level_file);
        std::vector<std::string> out;
        for (const auto& [path, content] : before)
            if (now.count(path) == 0 || now.at(path) != content)
                out.push_back(path);
        return out;
    };
    while (!changed().empty() && std::chrono::steady_clock::now() < give_up)
        frame();
    EXPECT_EQ(changed(), std::vector<std::string>{});
    EXPECT_EQ(support::lines_starting(log.messages(), "Test run: leaving "), 0u);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(level_file)));
    // The open level keeps its edit.
    EXPECT_EQ(placed.instances[0]->position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    fs::remove(level_file);
}
