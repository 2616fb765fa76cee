/*
 * Tests how the application starts and handles its configuration. The constructor changes into the
 * program's directory and logs it, or exits with code 255 when that directory cannot be confirmed.
 * load_config reads config.json and vars.json from the working directory and logs what it uses or
 * why it failed. The display-type maps are set directly or through events. write_config_files
 * writes both files beside the program, replacing them whole. The fixture gives each test a fresh
 * temporary directory as both program directory and working directory, restored and removed
 * afterwards.
 */
#include "app/application.h"

#include "gamedata/game_path.h"
#include "support/log_capture.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <array>
#include <cmath>
#include <limits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text)
{
    // Binary mode keeps the bytes exactly as given; the temporary stream closes at the end of the
    // statement, so the file is complete before anything reads it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates nested directories under `base` so that the deepest one's path is exactly `length`
// characters long, and returns that path.
std::string directory_of_length(const std::string& base, std::size_t length)
{
    std::string path = base;
    while (path.size() < length)
    {
        // Example from a 20-character base to 511: segments of 200, 200 and then 88 characters
        // give 221, 422 and 511.
        std::size_t name_length = std::min<std::size_t>(200, length - path.size() - 1);
        // If only one character would remain, the next round would append "/" with an empty name.
        // Shortening this name by one leaves two, enough for "/d": with 202 left the name becomes
        // 199.
        if (length - path.size() - 1 - name_length == 1)
            --name_length;  // a lone character left over could not form a name of its own
        path += "/" + std::string(name_length, 'd');
    }
    // Creates every level of the nested chain at once.
    fs::create_directories(path);
    return path;
}

// A log line as the log keeps it: at most 511 characters, so a long path loses its end.
std::string logged(const std::string& line)
{
    return line.substr(0, 511);
}

// `text` as a regular expression that matches exactly that text.
std::string literally(const std::string& text)
{
    std::string pattern;
    for (const char c : text)
    {
        // Each regex metacharacter gets a backslash, so a '.' in a path matches only a dot.
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Builds an application the way the program is started: args[0] is the program directory, a slash
// and the program's name. The working directory is that directory.
std::unique_ptr<zveditor::application> make_application(const std::string& program_dir)
{
    std::string program = program_dir + "/zveditor";
    std::string extra = "--ignored";
    // Two arguments, so the test can check that every argument is kept in order.
    char* argv[] = {program.data(), extra.data()};
    // The third argument is the executable path whose directory the constructor changes into, as
    // ExecutableDirectoryIsItsPathUpToTheLastSlash checks.
    return std::make_unique<zveditor::application>(2, argv, program);
}

class ApplicationConfigTest : public testing::Test
{
protected:
    // Members initialise in declaration order: the temporary directory exists before the working
    // directory moves into it, and program_dir reads the path after the move. They are destroyed
    // in reverse, so the old working directory is restored before the temporary directory is
    // removed.
    ApplicationConfigTest() : m_cwd(m_program_dir.path()), program_dir(fs::current_path().string())
    {
    }

    // Both files, then load_config on a fresh application.
    bool load(const std::string& config_text, const std::string& vars_text = "{}")
    {
        // Relative names, so both files land in the working directory, which is the program
        // directory.
        write_text("config.json", config_text);
        write_text("vars.json", vars_text);
        app = make_application(program_dir);
        return app->load_config();
    }

private:
    support::temp_dir m_program_dir;
    support::scoped_cwd m_cwd;

protected:
    const std::string program_dir;  // as the system reports it, so the constructor's check passes
    std::unique_ptr<zveditor::application> app;
};

TEST_F(ApplicationConfigTest, ConstructionConfirmsProgramDirectoryAndSetsDefaults)
{
    // Capture starts before construction, so the working-directory line is the only message
    // construction logs.
    support::log_capture log;
    app = make_application(program_dir);
    // The directory is the one passed in; no trailing slash is added.
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Working Directory: " + program_dir + "\n"}));
    EXPECT_EQ(app->args, std::vector<std::string>({program_dir + "/zveditor", "--ignored"}));
    EXPECT_EQ(app->config.res_x, 1200);
    EXPECT_EQ(app->config.res_y, 900);
    EXPECT_EQ(app->config.pos_x, 0);
    EXPECT_EQ(app->config.pos_y, 150);
    EXPECT_TRUE(app->culling);
    EXPECT_TRUE(app->redraw);
    EXPECT_EQ(app->selected_ids.index, -1);
    EXPECT_EQ(app->gizmo_operation, gizmo_op::translate);
    EXPECT_EQ(app->window, nullptr);
    EXPECT_EQ(app->level, nullptr);
    EXPECT_TRUE(app->display_types.var_types.empty());
    EXPECT_TRUE(app->display_types.block_types.empty());
    EXPECT_EQ(app->mouse_pos, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(app->view_size, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_FALSE(app->mouse_in_view);
    EXPECT_EQ(app->catalogue, nullptr);
    EXPECT_EQ(app->config.game_data_path, "");
    EXPECT_EQ(app->config.editor_data_path, "");
    EXPECT_EQ(app->selected_ids.sub1, -1);
    EXPECT_EQ(app->selected_ids.sub2, -1);
    EXPECT_FALSE(app->gizmo_busy);
    EXPECT_TRUE(app->panels.empty());
    EXPECT_EQ(app->pending_level, "");
    EXPECT_FALSE(app->cache_task.running);
    EXPECT_EQ(app->cache_task.status, "");
    EXPECT_EQ(app->cache_task.progress, 0.0f);
    EXPECT_FALSE(app->restore_task.running);
    EXPECT_EQ(app->restore_task.status, "");
    EXPECT_EQ(app->restore_task.progress, 0.0f);
    EXPECT_EQ(app->placement.preview(), nullptr);
    EXPECT_EQ(app->placement.pick_point(), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(app->placement.active());
}

TEST_F(ApplicationConfigTest, ProgramDirectoryIsTheRunningExecutablesDirectory)
{
    // However the program was started (a bare name found on the PATH, a relative path), its
    // directory is the one the system names for the running executable.
    const std::string binary_dir = fs::canonical("/proc/self/exe").parent_path().string();
    for (const char* started_as : {"zveditor", "./zveditor", "../elsewhere/zveditor"})
    {
        SCOPED_TRACE(started_as);
        // Each case starts from the program directory and gets it back afterwards, because
        // constructing the application moves the working directory.
        support::scoped_cwd from(program_dir);
        support::log_capture log;
        std::string program = started_as;
        char* argv[] = {program.data()};
        const zveditor::application started(1, argv);
        // Cut to 511 characters, since the test binary's directory may be long.
        EXPECT_EQ(log.messages(), std::vector<std::string>({logged("Working Directory: " + binary_dir + "\n")}));
        EXPECT_EQ(fs::current_path().string(), binary_dir);
        EXPECT_EQ(started.args, std::vector<std::string>({started_as}));
    }
}

TEST_F(ApplicationConfigTest, ExecutableDirectoryIsItsPathUpToTheLastSlash)
{
    // Directories around 512 characters and well beyond: the read-back holds any path the system
    // lets the program change into.
    const std::string longest = directory_of_length(program_dir, 511);
    const std::string longer = directory_of_length(program_dir, 512);
    const std::string much_longer = directory_of_length(program_dir, 3000);
    struct start_case
    {
        const char* what;
        std::string executable;
        std::string working_directory;
    };
    const start_case cases[] = {
        {"absolute", program_dir + "/zveditor", program_dir},
        {"program in the root", "/zveditor", "/"},
        {"directory of 511 characters", longest + "/zveditor", longest},
        {"directory of 512 characters", longer + "/zveditor", longer},
        {"directory of 3000 characters", much_longer + "/zveditor", much_longer},
    };
    for (const start_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        support::scoped_cwd from(program_dir);
        support::log_capture log;
        std::string program = "zveditor";
        char* argv[] = {program.data()};
        const zveditor::application started(1, argv, c.executable);
        // The log line may be cut short, but the working directory itself must be the full path.
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>({logged("Working Directory: " + c.working_directory + "\n")}));
        // Reads back the full path even at 3000 characters.
        EXPECT_EQ(fs::current_path().string(), c.working_directory);
    }
}

using ApplicationStartDeathTest = ApplicationConfigTest;

TEST_F(ApplicationStartDeathTest, UnconfirmedProgramDirectoryEndsWithMinusOne)
{
    std::ofstream("plain_file") << "x";
    fs::create_directory("real");
    fs::create_directory_symlink("real", "link");
    // Longer than any path the system accepts: the change fails.
    const std::string too_long = program_dir + "/" + std::string(PATH_MAX, 'd');
    struct start_case
    {
        const char* what;
        std::string executable;
        std::string directory;  // as the failure names it
    };
    // In the last two cases the directory exists and the change succeeds, but reading the working
    // directory back gives a different text than was requested.
    const start_case cases[] = {
        {"missing directory", program_dir + "/missing/zveditor", program_dir + "/missing"},
        {"a file where the directory should be", program_dir + "/plain_file/zveditor", program_dir + "/plain_file"},
        {"directory beyond the system's path limit", too_long + "/zveditor", too_long},
        {"a link: the directory reads back as another text", program_dir + "/link/zveditor", program_dir + "/link"},
        {"relative: reads back as another text", "real/zveditor", "real"},
    };
    for (const start_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The block runs in a child process; an exit with -1 shows as status 255, the low eight
        // bits.
        EXPECT_EXIT(
            {
                // The log writes to standard output; the death test sees standard error only.
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                std::string program = "zveditor";
                char* argv[] = {program.data()};
                zveditor::application started(1, argv, c.executable);
            },
            testing::ExitedWithCode(255),
            literally(logged("Failed to set current directory to " + c.directory + "\n")));
    }
}

TEST_F(ApplicationConfigTest, PathsAreAnnouncedInKeyOrderAndGameDataRootIsSet)
{
    // A trailing double slash shows the stored path is kept as written, while game_data_root drops
    // the trailing slashes.
    write_text("config.json", R"({"game_data_path": "D:/GameData//", "editor_data_path": "E:/editor"})");
    write_text("vars.json", "{}");
    app = make_application(program_dir);
    support::log_capture log;
    ASSERT_TRUE(app->load_config());
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Loading configuration\n",
                                                        "Using 'E:/editor' as editor data directory\n",
                                                        "Using 'D:/GameData//' as game data directory\n"}));
    EXPECT_EQ(app->config.game_data_path, "D:/GameData//");
    EXPECT_EQ(game_data_root(), "D:/GameData");
}

TEST_F(ApplicationConfigTest, AMissingFileFailsTheLoad)
{
    // A missing file is reported as an empty input: this is the JSON parser's error for input that
    // ends at once.
    const std::string parse_empty = "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
                                    "while parsing value - unexpected end of input; expected '[', '{', or a literal";
    for (const char* name : {"config.json", "vars.json"})
    {
        SCOPED_TRACE(name);
        write_text("config.json", "{}");
        write_text("vars.json", "{}");
        // Each pass removes one of the two, so both files are checked alone.
        fs::remove(name);
        app = make_application(program_dir);
        support::log_capture log;
        EXPECT_FALSE(app->load_config());
        EXPECT_EQ(log.messages(), std::vector<std::string>({"Loading configuration\n",
                                                            "Failed to load configuration: " + parse_empty + "\n"}));
    }
}

TEST_F(ApplicationConfigTest, AFileThatCannotBeReadFailsTheLoad)
{
    using support::special_file;
    // What stands in a file's place opens but is no regular file: it is neither waited on (a pipe
    // without a writer) nor read without end (a device).
    struct unreadable_case
    {
        special_file kind;
        const char* reason;
    };
    // The reasons are the system's error texts for reading each kind.
    const unreadable_case cases[] = {
        {special_file::directory, "Is a directory"},
        {special_file::fifo, "Invalid argument"},
        {special_file::zero_device_link, "Invalid argument"},
    };
    for (const unreadable_case& c : cases)
    {
        for (const char* name : {"config.json", "vars.json"})
        {
            SCOPED_TRACE(std::string(support::describe(c.kind)) + " as " + name);
            std::error_code ignored;
            // remove_all, because an earlier case may have left a directory at either name.
            fs::remove_all("config.json", ignored);
            fs::remove_all("vars.json", ignored);
            write_text("config.json", "{}");
            write_text("vars.json", "{}");
            fs::remove(name);
            support::make_special_file(name, c.kind);
            // The type is recorded before the load, so the check below shows the load left the
            // special file as it was.
            const fs::file_type kind = fs::symlink_status(name).type();
            app = make_application(program_dir);
            support::log_capture log;
            // Starts true, so EXPECT_FALSE passes only if the load ran and returned false.
            bool loaded = true;
            EXPECT_TRUE(support::finishes_unaided(name, [&] { loaded = app->load_config(); }));
            EXPECT_FALSE(loaded);
            EXPECT_EQ(log.messages(),
                      std::vector<std::string>({"Loading configuration\n", "Failed to load configuration: " +
                                                                               std::string(name) + ": " + c.reason +
                                                                               "\n"}));
            EXPECT_EQ(fs::symlink_status(name).type(), kind);
            if (c.kind == special_file::directory)
            {
                // Nothing was created inside a directory standing at the file's name.
                EXPECT_TRUE(fs::is_empty(name));
            }
            // The other file is still the "{}" written above.
            EXPECT_EQ(read_text(std::string(name) == "config.json" ? "vars.json" : "config.json"), "{}");
        }
    }
}

TEST_F(ApplicationConfigTest, DisplayTypeMapsSetReplaceAndGet)
{
    app = make_application(program_dir);
    EXPECT_EQ(app->get_actor_var_type("pos"), "");
    EXPECT_EQ(app->get_actor_block_type("pos"), "");

    app->set_actor_var_type("pos", "Vector3");
    app->set_actor_block_type("pos", "Raw");
    app->set_actor_var_type("pos", "Vector4");
    EXPECT_EQ(app->get_actor_var_type("pos"), "Vector4");
    EXPECT_EQ(app->get_actor_block_type("pos"), "Raw");
    EXPECT_EQ(app->get_actor_var_type("Pos"), "");  // keys are case-sensitive
    EXPECT_EQ(app->display_types.var_types.size(), 1u);

    // An empty name is a key like any other.
    app->set_actor_var_type("", "Text");
    EXPECT_EQ(app->get_actor_var_type(""), "Text");
}

TEST_F(ApplicationConfigTest, TypeEventsReachTheMaps)
{
    app = make_application(program_dir);
    zveditor::set_actor_var_type_event var("pos", "Vector3");
    zveditor::set_actor_block_type_event block("ACTOR", "Raw");
    app->on_event(var);
    app->on_event(block);
    EXPECT_EQ(app->get_actor_var_type("pos"), "Vector3");
    EXPECT_EQ(app->get_actor_block_type("ACTOR"), "Raw");

    // A plain event that only carries the name changes nothing.
    zveditor::send_event(app.get(), "define_av_type");
    EXPECT_EQ(app->display_types.var_types.size(), 1u);
}

// ---- writing at shutdown ----

TEST_F(ApplicationConfigTest, WritesExactTextBesideTheProgram)
{
    app = make_application(program_dir);
    app->config.editor_data_path = "E:/editor";
    app->config.game_data_path = "G:\\data \"main\"";
    app->set_actor_var_type("pos", "Vector3");
    app->set_actor_var_type("id", "Int");
    app->set_actor_block_type("ACTOR", "Raw");
    // A field changed on the application does not reach the written file: the resolution and
    // position are taken from the arguments.
    app->config.res_x = 1;  // the fields are not what is written

    support::temp_dir game_data;
    // The working directory is moved away so the test shows the files go to the program directory
    // rather than the working directory.
    support::scoped_cwd in_game_data(game_data.path());
    support::log_capture log;
    app->write_config_files(1280.0f, 720.9f, 10.9f, 20.2f);

    // Keys sorted. 720.9 is written as 720, 10.9 as 10 and 20.2 as 20: the fractions are cut off,
    // not rounded.
    const std::string compact = R"({"editor_data_path":"E:/editor","game_data_path":"G:\\data \"main\"",)"
                                R"("pos_x":10,"pos_y":20,"res_x":1280,"res_y":720})";
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Writing json data: " + compact + "\n"}));
    // Four-space indentation and no final newline.
    const std::string config_text = "{\n"
                                    "    \"editor_data_path\": \"E:/editor\",\n"
                                    "    \"game_data_path\": \"G:\\\\data \\\"main\\\"\",\n"
                                    "    \"pos_x\": 10,\n"
                                    "    \"pos_y\": 20,\n"
                                    "    \"res_x\": 1280,\n"
                                    "    \"res_y\": 720\n"
                                    "}";
    // Block types are written under "ab__" and variable types under "av__" plus the name; sorted,
    // the block entries come first.
    const std::string vars_text = "{\n"
                                  "    \"ab__ACTOR\": \"Raw\",\n"
                                  "    \"av__id\": \"Int\",\n"
                                  "    \"av__pos\": \"Vector3\"\n"
                                  "}";
    EXPECT_EQ(read_text(fs::path(program_dir) / "config.json"), config_text);
    EXPECT_EQ(read_text(fs::path(program_dir) / "vars.json"), vars_text);
    EXPECT_FALSE(fs::exists(game_data.path() / "config.json"));
    // No temporary file is left beside either written file.
    EXPECT_FALSE(fs::exists(fs::path(program_dir) / "config.json.tmp"));
    EXPECT_FALSE(fs::exists(fs::path(program_dir) / "vars.json.tmp"));
}

TEST_F(ApplicationConfigTest, FilesLandInTheProgramDirectoryAfterTheWorkingDirectoryMoved)
{
    // Started as "./zveditor": at shutdown the working directory is the game data directory, yet
    // the files go beside the program.
    std::string program = "./zveditor";
    char* argv[] = {program.data()};
    app = std::make_unique<zveditor::application>(1, argv, program_dir + "/zveditor");
    support::temp_dir game_data;
    support::scoped_cwd in_game_data(game_data.path());
    app->write_config_files(800.0f, 600.0f, 1.0f, 1.0f);
    EXPECT_TRUE(fs::exists(fs::path(program_dir) / "config.json"));
    EXPECT_TRUE(fs::exists(fs::path(program_dir) / "vars.json"));
    EXPECT_FALSE(fs::exists(game_data.path() / "config.json"));
}

TEST_F(ApplicationConfigTest, ExistingFilesAreReplacedWhole)
{
    // Old contents longer than the new ones, so any leftover tail or merged key would show.
    write_text("config.json", std::string(4096, ' ') + "{}");
    write_text("vars.json", "{\"av__old\": \"Int\", \"padding\": \"" + std::string(4096, 'x') + "\"}");
    app = make_application(program_dir);
    app->set_actor_var_type("new", "Real");
    app->write_config_files(800.0f, 600.0f, 1.0f, 2.0f);
    // The old "av__old" and padding are gone: the file is replaced, not merged.
    EXPECT_EQ(read_text("vars.json"), "{\n    \"av__new\": \"Real\"\n}");
    EXPECT_EQ(read_text("config.json").substr(0, 2), "{\n");
}

TEST_F(ApplicationConfigTest, ReplacedFilesKeepTheirPermissionsAndLeaveNoTemporaryFile)
{
    write_text("config.json", "{}");
    write_text("vars.json", "{}");
    fs::permissions("config.json", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions("vars.json", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    app = make_application(program_dir);
    app->write_config_files(800.0f, 600.0f, 1.0f, 2.0f);
    EXPECT_EQ(fs::status("config.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status("vars.json").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the two files remain in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(program_dir), fs::directory_iterator()), 2);
}

TEST_F(ApplicationConfigTest, FileThatCannotBeWrittenIsLoggedAndTheOtherIsStillWritten)
{
    // A directory in the way: the temporary file is written but cannot be renamed over it.
    fs::create_directory("config.json");
    app = make_application(program_dir);
    app->set_actor_block_type("ACTOR", "Raw");
    support::log_capture log;
    app->write_config_files(800.0f, 600.0f, 1.0f, 2.0f);

    const std::vector<std::string> messages = log.messages();
    // The first message is the "Writing json data" line; the second is the failure.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Failed to write " + program_dir + "/config.json: Is a directory\n");
    EXPECT_TRUE(fs::is_directory("config.json"));
    EXPECT_FALSE(fs::exists("config.json.tmp"));
    // A failure on config.json does not stop vars.json from being written.
    EXPECT_EQ(read_text("vars.json"), "{\n    \"ab__ACTOR\": \"Raw\"\n}");
}

// A pipe stands at config.json, and vars.json is a link to one: neither is replaced nor opened (an
// open would wait for a reader), each is said once, and both stay what they were.
TEST_F(ApplicationConfigTest, WhatIsNoRegularFileIsLeftAsItIs)
{
    support::temp_dir elsewhere;
    const fs::path config_pipe = fs::path(program_dir) / "config.json";
    const fs::path vars_pipe = elsewhere.path() / "pipe";
    ASSERT_EQ(mkfifo(config_pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(vars_pipe.c_str(), 0600), 0);
    // vars.json is a link to a pipe in another directory, so both the link and its target must
    // stay untouched.
    fs::create_symlink(vars_pipe, fs::path(program_dir) / "vars.json");
    app = make_application(program_dir);
    support::log_capture log;
    // Opening either pipe would block, so the write must return on its own.
    EXPECT_TRUE(support::finishes_unaided(config_pipe, [&] { app->write_config_files(800.0f, 600.0f, 1.0f, 2.0f); }));

    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "Failed to write " + program_dir +
                               "/config.json: it is a pipe, device or socket, not a regular file\n");
    EXPECT_EQ(messages[2], "Failed to write " + program_dir +
                               "/vars.json: it is a pipe, device or socket, not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(config_pipe)));
    EXPECT_TRUE(fs::is_symlink(fs::path(program_dir) / "vars.json"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(vars_pipe)));
    // No new entry in either directory: nothing was created beside the pipes.
    EXPECT_EQ(std::distance(fs::directory_iterator(program_dir), fs::directory_iterator()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 1);
}

TEST_F(ApplicationConfigTest, MissingProgramDirectoryLogsEachFile)
{
    const std::string gone = program_dir + "/gone";
    fs::create_directory(gone);
    // The application records `gone` as its program directory. The working directory then moves
    // out and `gone` is deleted, so neither file has a directory to go into.
    app = make_application(gone);
    fs::current_path(program_dir);
    fs::remove_all(gone);
    support::log_capture log;
    app->write_config_files(800.0f, 600.0f, 1.0f, 2.0f);
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    // Each file logs its own failure, after the "Writing json data" line.
    EXPECT_EQ(messages[1], "Failed to write " + gone + "/config.json: No such file or directory\n");
    EXPECT_EQ(messages[2], "Failed to write " + gone + "/vars.json: No such file or directory\n");
}

}  // namespace
