#include "app/application.h"

#include "gamedata/game_path.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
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
        std::size_t name_length = std::min<std::size_t>(200, length - path.size() - 1);
        if (length - path.size() - 1 - name_length == 1)
            --name_length;  // a lone character left over could not form a name of its own
        path += "/" + std::string(name_length, 'd');
    }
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
    char* argv[] = {program.data(), extra.data()};
    return std::make_unique<zveditor::application>(2, argv, program);
}

class ApplicationConfigTest : public testing::Test
{
protected:
    ApplicationConfigTest() : m_cwd(m_program_dir.path()), program_dir(fs::current_path().string())
    {
    }

    // Both files, then load_config on a fresh application.
    bool load(const std::string& config_text, const std::string& vars_text = "{}")
    {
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
    support::log_capture log;
    app = make_application(program_dir);
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Working Directory: " + program_dir + "\n"}));
    EXPECT_EQ(app->args, std::vector<std::string>({program_dir + "/zveditor", "--ignored"}));
    EXPECT_EQ(app->res_x, 1200);
    EXPECT_EQ(app->res_y, 900);
    EXPECT_EQ(app->pos_x, 0);
    EXPECT_EQ(app->pos_y, 150);
    EXPECT_TRUE(app->culling);
    EXPECT_TRUE(app->redraw);
    EXPECT_EQ(app->selected_ids.index, -1);
    EXPECT_EQ(app->gizmo_operation, gizmo_op::translate);
    EXPECT_EQ(app->window, nullptr);
    EXPECT_EQ(app->level, nullptr);
    EXPECT_TRUE(app->var_types.empty());
    EXPECT_TRUE(app->block_types.empty());
    EXPECT_EQ(app->mouse_pos, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(app->view_size, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_FALSE(app->mouse_in_view);
    EXPECT_EQ(app->catalogue, nullptr);
    EXPECT_EQ(app->game_data_path, "");
    EXPECT_EQ(app->editor_data_path, "");
    EXPECT_EQ(app->selected_ids.sub1, -1);
    EXPECT_EQ(app->selected_ids.sub2, -1);
    EXPECT_FALSE(app->gizmo_busy);
    EXPECT_TRUE(app->panels.empty());
    EXPECT_EQ(app->pending_level, "");
    EXPECT_FALSE(app->cache_task_running);
    EXPECT_EQ(app->cache_task_status, "");
    EXPECT_EQ(app->cache_task_progress, 0.0f);
    EXPECT_FALSE(app->restore_task_running);
    EXPECT_EQ(app->restore_task_status, "");
    EXPECT_EQ(app->restore_task_progress, 0.0f);
    EXPECT_EQ(app->import_preview, nullptr);
    EXPECT_EQ(app->pick_point, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(app->import_active);
}

TEST_F(ApplicationConfigTest, ProgramDirectoryIsTheRunningExecutablesDirectory)
{
    // However the program was started (a bare name found on the PATH, a relative path), its
    // directory is the one the system names for the running executable.
    const std::string binary_dir = fs::canonical("/proc/self/exe").parent_path().string();
    for (const char* started_as : {"zveditor", "./zveditor", "../elsewhere/zveditor"})
    {
        SCOPED_TRACE(started_as);
        support::scoped_cwd from(program_dir);
        support::log_capture log;
        std::string program = started_as;
        char* argv[] = {program.data()};
        const zveditor::application started(1, argv);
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
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>({logged("Working Directory: " + c.working_directory + "\n")}));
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

struct value_case
{
    const char* what;
    const char* config;
    std::string game_data_path;
    std::string editor_data_path;
    std::int32_t res_x, res_y, pos_x, pos_y;
};

TEST_F(ApplicationConfigTest, NumbersAndDefaultsFollowTheRules)
{
    const value_case cases[] = {
        {"empty object", "{}", "", "", 1200, 900, 100, 150},
        {"null counts as no members", "null", "", "", 1200, 900, 100, 150},
        {"empty array counts as no members", "[]", "", "", 1200, 900, 100, 150},
        {"zero and negative size", R"({"res_x": 0, "res_y": -5})", "", "", 1200, 800, 100, 150},
        {"reals truncate toward zero", R"({"res_x": 1280.9, "res_y": 719.99, "pos_x": 3.5})", "", "", 1280, 719, 3,
         150},
        {"negative real truncates to zero", R"({"res_x": -0.5, "pos_y": -0.9})", "", "", 1200, 900, 100, 100},
        {"exponent form", R"({"res_x": 1e3})", "", "", 1000, 900, 100, 150},
        {"truth values count as 1 and 0", R"({"res_x": true, "res_y": false})", "", "", 1, 800, 100, 150},
        {"position zero becomes 100", R"({"pos_x": 0, "pos_y": 0})", "", "", 1200, 900, 100, 100},
        {"32-bit extremes", R"({"res_x": 2147483647, "res_y": -2147483648})", "", "", 2147483647, 800, 100, 150},
        {"unrelated members of any kind", R"({"fullscreen": null, "RES_X": "big", "theme": [1]})", "", "", 1200, 900,
         100, 150},
        {"paths used as written", R"({"game_data_path": "D:/GameData/", "editor_data_path": "editor"})",
         "D:/GameData/", "editor", 1200, 900, 100, 150},
    };
    for (const value_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(c.config));
        EXPECT_EQ(app->game_data_path, c.game_data_path);
        EXPECT_EQ(app->editor_data_path, c.editor_data_path);
        EXPECT_EQ(app->res_x, c.res_x);
        EXPECT_EQ(app->res_y, c.res_y);
        EXPECT_EQ(app->pos_x, c.pos_x);
        EXPECT_EQ(app->pos_y, c.pos_y);
    }
}

TEST_F(ApplicationConfigTest, PathsAreAnnouncedInKeyOrderAndGameDataRootIsSet)
{
    write_text("config.json", R"({"game_data_path": "D:/GameData//", "editor_data_path": "E:/editor"})");
    write_text("vars.json", "{}");
    app = make_application(program_dir);
    support::log_capture log;
    ASSERT_TRUE(app->load_config());
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Loading configuration\n",
                                                        "Using 'E:/editor' as editor data directory\n",
                                                        "Using 'D:/GameData//' as game data directory\n"}));
    EXPECT_EQ(app->game_data_path, "D:/GameData//");
    EXPECT_EQ(game_data_root(), "D:/GameData");
}

struct failure_case
{
    const char* what;
    const char* config;  // null: no config.json
    const char* vars;    // null: no vars.json
    std::string reason;  // the text after "Failed to load configuration: "
};

TEST_F(ApplicationConfigTest, FailuresLogOneLineAndReturnFalse)
{
    const std::string parse_empty = "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
                                    "while parsing value - unexpected end of input; expected '[', '{', or a literal";
    const std::string not_object = "[json.exception.invalid_iterator.207] cannot use key() for non-object iterators";
    const std::string need_string_number = "[json.exception.type_error.302] type must be string, but is number";
    const failure_case cases[] = {
        {"config.json missing", nullptr, "{}", parse_empty},
        {"config.json empty", "", "{}", parse_empty},
        {"config.json malformed", "{", "{}",
         "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while parsing object key - "
         "unexpected end of input; expected string literal"},
        {"top-level string", R"("config")", "{}", not_object},
        {"top-level number", "5", "{}", not_object},
        {"top-level truth value", "true", "{}", not_object},
        {"top-level non-empty array", "[1]", "{}", not_object},
        {"game_data_path a number", R"({"game_data_path": 5})", "{}", need_string_number},
        {"editor_data_path null", R"({"editor_data_path": null})", "{}",
         "[json.exception.type_error.302] type must be string, but is null"},
        {"res_x a string", R"({"res_x": "1200"})", "{}",
         "[json.exception.type_error.302] type must be number, but is string"},
        {"res_y null", R"({"res_y": null})", "{}", "[json.exception.type_error.302] type must be number, but is null"},
        {"pos_x an array", R"({"pos_x": [1]})", "{}",
         "[json.exception.type_error.302] type must be number, but is array"},
        {"pos_y an object", R"({"pos_y": {}})", "{}",
         "[json.exception.type_error.302] type must be number, but is object"},
        {"integer beyond 32 bits", R"({"res_x": 3000000000})", "{}", "res_x: 3000000000 does not fit a 32-bit integer"},
        {"negative integer beyond 32 bits", R"({"pos_x": -2147483649})", "{}",
         "pos_x: -2147483649 does not fit a 32-bit integer"},
        {"real beyond 32 bits", R"({"res_y": 1e20})", "{}", "res_y: 1e+20 does not fit a 32-bit integer"},
        {"real the library cannot hold", R"({"res_y": 1e400})", "{}",
         "[json.exception.out_of_range.406] number overflow parsing '1e400'"},
        {"vars.json missing", "{}", nullptr, parse_empty},
        {"vars.json top-level array", "{}", R"([1])", not_object},
        {"av__ value a number", "{}", R"({"av__pos": 3})", need_string_number},
        {"ab__ value null", "{}", R"({"ab__ACTOR": null})",
         "[json.exception.type_error.302] type must be string, but is null"},
    };
    for (const failure_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove("config.json", ignored);
        fs::remove("vars.json", ignored);
        if (c.config != nullptr)
            write_text("config.json", c.config);
        if (c.vars != nullptr)
            write_text("vars.json", c.vars);
        app = make_application(program_dir);
        support::log_capture log;
        EXPECT_FALSE(app->load_config());
        EXPECT_EQ(log.messages(), std::vector<std::string>(
                                      {"Loading configuration\n", "Failed to load configuration: " + c.reason + "\n"}));
    }
}

TEST_F(ApplicationConfigTest, AFileThatCannotBeReadFailsTheLoad)
{
    for (const char* name : {"config.json", "vars.json"})
    {
        SCOPED_TRACE(name);
        std::error_code ignored;
        fs::remove_all("config.json", ignored);
        fs::remove_all("vars.json", ignored);
        write_text("config.json", "{}");
        write_text("vars.json", "{}");
        fs::remove(name);
        fs::create_directory(name);
        app = make_application(program_dir);
        support::log_capture log;
        EXPECT_FALSE(app->load_config());
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>(
                      {"Loading configuration\n", "Failed to load configuration: " + std::string(name) + ": Is a directory\n"}));
        EXPECT_TRUE(fs::is_directory(name));
        EXPECT_TRUE(fs::is_empty(name));
        EXPECT_EQ(read_text(std::string(name) == "config.json" ? "vars.json" : "config.json"), "{}");
    }
}

TEST_F(ApplicationConfigTest, ValuesReadBeforeAFailureStay)
{
    EXPECT_FALSE(load(R"({"editor_data_path": "E", "pos_x": 7, "res_x": "wide"})"));
    EXPECT_EQ(app->editor_data_path, "E");
    EXPECT_EQ(app->pos_x, 7);  // the rules after reading never ran
}

struct vars_case
{
    const char* what;
    const char* vars;
    std::map<std::string, std::string> var_types;
    std::map<std::string, std::string> block_types;
};

TEST_F(ApplicationConfigTest, VarsMembersBecomeDisplayTypes)
{
    const vars_case cases[] = {
        {"only unrelated members", R"({"pos": 3, "AV__x": "Int", "av_x": "Int"})", {}, {}},
        {"empty object", "{}", {}, {}},
        {"plain entries", R"({"av__pos": "Vector3", "ab__ACTOR": "Raw"})", {{"pos", "Vector3"}}, {{"ACTOR", "Raw"}}},
        {"bare prefix names the empty block", R"({"ab__": "Text"})", {}, {{"", "Text"}}},
        {"first four characters dropped, not the prefix", R"({"xav__pos": "Int", "12ab__q": "Real"})",
         {{"_pos", "Int"}}, {{"__q", "Real"}}},
        {"av__ anywhere wins over ab__", R"({"ab__av__x": "Int"})", {{"av__x", "Int"}}, {}},
        {"same name for a variable and a block", R"({"av__id": "Int", "ab__id": "Raw"})", {{"id", "Int"}},
         {{"id", "Raw"}}},
        {"null counts as no members", "null", {}, {}},
    };
    for (const vars_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load("{}", c.vars));
        EXPECT_EQ(app->var_types, c.var_types);
        EXPECT_EQ(app->block_types, c.block_types);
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
    EXPECT_EQ(app->var_types.size(), 1u);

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
    EXPECT_EQ(app->var_types.size(), 1u);
}

// ---- writing at shutdown ----

TEST_F(ApplicationConfigTest, WritesExactTextBesideTheProgram)
{
    app = make_application(program_dir);
    app->editor_data_path = "E:/editor";
    app->game_data_path = "G:\\data \"main\"";
    app->set_actor_var_type("pos", "Vector3");
    app->set_actor_var_type("id", "Int");
    app->set_actor_block_type("ACTOR", "Raw");
    app->res_x = 1;  // the fields are not what is written

    support::temp_dir game_data;
    support::scoped_cwd in_game_data(game_data.path());
    support::log_capture log;
    app->write_config_files(1280.0f, 720.9f, 10.9f, 20.2f);

    const std::string compact = R"({"editor_data_path":"E:/editor","game_data_path":"G:\\data \"main\"",)"
                                R"("pos_x":10,"pos_y":20,"res_x":1280,"res_y":720})";
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Writing json data: " + compact + "\n"}));
    const std::string config_text = "{\n"
                                    "    \"editor_data_path\": \"E:/editor\",\n"
                                    "    \"game_data_path\": \"G:\\\\data \\\"main\\\"\",\n"
                                    "    \"pos_x\": 10,\n"
                                    "    \"pos_y\": 20,\n"
                                    "    \"res_x\": 1280,\n"
                                    "    \"res_y\": 720\n"
                                    "}";
    const std::string vars_text = "{\n"
                                  "    \"ab__ACTOR\": \"Raw\",\n"
                                  "    \"av__id\": \"Int\",\n"
                                  "    \"av__pos\": \"Vector3\"\n"
                                  "}";
    EXPECT_EQ(read_text(fs::path(program_dir) / "config.json"), config_text);
    EXPECT_EQ(read_text(fs::path(program_dir) / "vars.json"), vars_text);
    EXPECT_FALSE(fs::exists(game_data.path() / "config.json"));
    EXPECT_FALSE(fs::exists(fs::path(program_dir) / "config.json.tmp"));
    EXPECT_FALSE(fs::exists(fs::path(program_dir) / "vars.json.tmp"));
}

TEST_F(ApplicationConfigTest, EmptyMapsWriteBraces)
{
    app = make_application(program_dir);
    app->write_config_files(800.0f, 600.0f, 0.0f, 0.0f);
    EXPECT_EQ(read_text("vars.json"), "{}");
}

struct geometry_case
{
    const char* what;
    float width, height, x, y;
    const char* written;  // res_x, res_y, pos_x, pos_y lines
    std::int32_t res_x, res_y, pos_x, pos_y;  // after reading it back
};

TEST_F(ApplicationConfigTest, WindowGeometryIsWrittenAndReadBack)
{
    const geometry_case cases[] = {
        {"ordinary", 1024.0f, 768.0f, 30.0f, 40.0f, "30 40 1024 768", 1024, 768, 30, 40},
        {"negative size", -1.0f, -3.0f, 5.0f, 5.0f, "5 5 1200 800", 1200, 800, 5, 5},
        {"negative position", 640.0f, 480.0f, -8.0f, -0.5f, "0 0 640 480", 640, 480, 100, 100},
        {"position at the origin", 640.0f, 480.0f, 0.0f, 0.0f, "0 0 640 480", 640, 480, 100, 100},
        {"size zero", 0.0f, 0.0f, 1.0f, 1.0f, "1 1 0 0", 1200, 800, 1, 1},
        {"beyond 32 bits", 3e9f, std::numeric_limits<float>::infinity(), 2147483648.0f, 1e20f,
         "2147483647 2147483647 2147483647 2147483647", 2147483647, 2147483647, 2147483647, 2147483647},
        {"not a number", std::nanf(""), std::nanf(""), std::nanf(""), std::nanf(""), "0 0 1200 800", 1200, 800, 100,
         100},
        {"far below zero", -3e9f, -1e20f, -std::numeric_limits<float>::infinity(), -3e9f, "0 0 1200 800", 1200, 800,
         100, 100},
    };
    for (const geometry_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        app = make_application(program_dir);
        app->write_config_files(c.width, c.height, c.x, c.y);

        std::ifstream in("config.json", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        std::string numbers;
        for (const char* key : {"pos_x", "pos_y", "res_x", "res_y"})
        {
            const std::size_t at = text.find(std::string("\"") + key + "\": ");
            ASSERT_NE(at, std::string::npos);
            const std::size_t begin = at + std::char_traits<char>::length(key) + 4;
            numbers += (numbers.empty() ? "" : " ") + text.substr(begin, text.find_first_of(",\n", begin) - begin);
        }
        EXPECT_EQ(numbers, c.written);

        app = make_application(program_dir);
        ASSERT_TRUE(app->load_config());
        EXPECT_EQ(app->res_x, c.res_x);
        EXPECT_EQ(app->res_y, c.res_y);
        EXPECT_EQ(app->pos_x, c.pos_x);
        EXPECT_EQ(app->pos_y, c.pos_y);
    }
}

TEST_F(ApplicationConfigTest, WrittenFilesLoadBackToTheSameState)
{
    app = make_application(program_dir);
    app->game_data_path = "D:/GameData/";
    app->editor_data_path = "editor data";
    app->set_actor_var_type("pos", "Vector3");
    app->set_actor_var_type("", "Text");
    app->set_actor_block_type("ACTOR_VARIABLES", "Raw");
    app->write_config_files(1300.0f, 700.0f, 12.0f, 34.0f);

    const auto written = std::move(app);
    app = make_application(program_dir);
    ASSERT_TRUE(app->load_config());
    EXPECT_EQ(app->game_data_path, written->game_data_path);
    EXPECT_EQ(app->editor_data_path, written->editor_data_path);
    EXPECT_EQ(app->var_types, written->var_types);
    EXPECT_EQ(app->block_types, written->block_types);
    EXPECT_EQ(app->res_x, 1300);
    EXPECT_EQ(app->pos_y, 34);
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
    write_text("config.json", std::string(4096, ' ') + "{}");
    write_text("vars.json", "{\"av__old\": \"Int\", \"padding\": \"" + std::string(4096, 'x') + "\"}");
    app = make_application(program_dir);
    app->set_actor_var_type("new", "Real");
    app->write_config_files(800.0f, 600.0f, 1.0f, 2.0f);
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
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Failed to write " + program_dir + "/config.json: Is a directory\n");
    EXPECT_TRUE(fs::is_directory("config.json"));
    EXPECT_FALSE(fs::exists("config.json.tmp"));
    EXPECT_EQ(read_text("vars.json"), "{\n    \"ab__ACTOR\": \"Raw\"\n}");
}

TEST_F(ApplicationConfigTest, MissingProgramDirectoryLogsEachFile)
{
    const std::string gone = program_dir + "/gone";
    fs::create_directory(gone);
    app = make_application(gone);
    fs::current_path(program_dir);
    fs::remove_all(gone);
    support::log_capture log;
    app->write_config_files(800.0f, 600.0f, 1.0f, 2.0f);
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "Failed to write " + gone + "/config.json: No such file or directory\n");
    EXPECT_EQ(messages[2], "Failed to write " + gone + "/vars.json: No such file or directory\n");
}

TEST_F(ApplicationConfigTest, NamesThatAreNotUtf8AreWrittenWithReplacementCharacters)
{
    app = make_application(program_dir);
    app->set_actor_var_type("bad\xff", "Text");
    app->write_config_files(800.0f, 600.0f, 1.0f, 2.0f);
    EXPECT_EQ(read_text("vars.json"), "{\n    \"av__bad\xef\xbf\xbd\": \"Text\"\n}");
}
}  // namespace
