// The real program, started from a directory of its own whose configuration cannot be read: it must
// end at once with exit code -1 and the configuration failure, not abort, and leave the files alone.
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(StartUpTest, ConfigurationThatIsADirectoryEndsTheProgramWithMinusOne)
{
    const support::temp_dir dir;
    const fs::path program = dir.path() / "zveditor";
    fs::copy_file(ZV_EDITOR_BINARY, program);
    fs::create_directory(dir.path() / "config.json");
    std::ofstream(dir.path() / "vars.json", std::ios::binary) << "{}";

    const std::string command = "cd / && " + program.string() + " > " + (dir.path() / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string out = read_text(dir.path() / "out.txt");
    EXPECT_NE(out.find("Loading configuration\nFailed to load configuration: config.json: Is a directory\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(fs::is_directory(dir.path() / "config.json"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "config.json"));
    EXPECT_EQ(read_text(dir.path() / "vars.json"), "{}");
    // The log went to the program's directory, as every start's does.
    EXPECT_NE(read_text(dir.path() / "log.txt").find("Failed to load configuration: config.json: Is a directory\n"),
              std::string::npos);
}

// Without a display the window cannot be made: the program ends with -1 and its log says why, in
// GLFW's words, so that a start that fails under a test's X server shows whether the server turned
// the editor away.
TEST(StartUpTest, AMissingDisplayEndsTheProgramWithMinusOneAndSaysWhy)
{
    const support::temp_dir dir;
    const fs::path program = dir.path() / "zveditor";
    fs::copy_file(ZV_EDITOR_BINARY, program);
    std::ofstream(dir.path() / "config.json", std::ios::binary)
        << "{\"game_data_path\": \"" << dir.path().string() << "\", \"editor_data_path\": \"" << dir.path().string()
        << "\"}";
    std::ofstream(dir.path() / "vars.json", std::ios::binary) << "{}";

    const std::string command = "cd / && DISPLAY=:32767 WAYLAND_DISPLAY= " + program.string() + " > " +
                                (dir.path() / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string log = read_text(dir.path() / "log.txt");
    EXPECT_NE(log.find("Failed to initialize GLFW\nGLFW error 65544: X11: Failed to open display :32767\n"),
              std::string::npos)
        << log;
}
