// The process layer against real processes: small shell scripts written by each test. Each script
// waits for a file the test creates, so the test decides when it ends; names are unique per test
// process, since other tests may run at the same time.
#include "kits/platform/process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Polls every 10 ms until done returns true or the bound passes, with a default bound of 20
// seconds. The clock is checked only after done fails, so done always runs at least once, and a
// condition that is already true returns at once without sleeping.
bool poll_until(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20))
{
    const auto give_up = std::chrono::steady_clock::now() + bound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Writes a shell script with a #!/bin/sh first line. fs::permissions replaces the mode: owner_all,
// or read and write only when executable is false, which gives the case of a program that cannot
// be run.
void write_script(const fs::path& path, const std::string& body, bool executable = true)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool listed(const std::string& name)
{
    std::vector<std::string> names;
    // A failed listing counts as not listed, the same as a name that is absent.
    return platform::list_process_names(names) && std::find(names.begin(), names.end(), name) != names.end();
}

// At most 15 characters, as /proc keeps them.
std::string unique_name(const std::string& stem)
{
    // The process id keeps names from clashing with tests running at the same time. For example,
    // "zvP." with pid 48213 gives "zvP.48213", nine characters, so nothing is cut.
    return (stem + std::to_string(::getpid())).substr(0, 15);
}
}  // namespace

TEST(PlatformProcessTest, StartsInTheGivenDirectoryWithTheEditorsEnvironment)
{
    support::temp_dir dir;
    fs::create_directories(dir.path() / "game");
    ASSERT_EQ(::setenv("ZV_PROCESS_PROBE", "inherited", 1), 0);
    // A descriptor of ours, well above those a shell opens for itself, must not reach the program.
    const int raw = ::open((dir.path() / "held").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    // F_DUPFD takes the lowest free descriptor at or above 50 and clears FD_CLOEXEC on the copy.
    // The program can therefore only miss it if start_process closes it itself.
    const int held = ::fcntl(raw, F_DUPFD, 50);
    ::close(raw);
    ASSERT_GE(held, 50);
    // The script reads the descriptor number from the environment, so this also checks that
    // variables set after startup are passed on.
    ASSERT_EQ(::setenv("ZV_HELD_FD", std::to_string(held).c_str(), 1), 0);
    // The script writes to seen.tmp and renames it only at the end. The test polls for seen, so it
    // never reads a half-written file.
    write_script(dir.path() / "probe", "pwd > seen.tmp; echo \"$ZV_PROCESS_PROBE\" >> seen.tmp\n"
                                       "if [ -e /proc/$$/fd/$ZV_HELD_FD ]; then echo held >> seen.tmp; else echo closed >> seen.tmp; fi\n"
                                       "mv seen.tmp seen\n");

    int pid = 0;
    std::string why;
    ASSERT_TRUE(platform::start_process((dir.path() / "probe").string(), (dir.path() / "game").string(), pid, why))
        << why;
    EXPECT_GT(pid, 0);
    ASSERT_TRUE(poll_until([&] { return fs::exists(dir.path() / "game" / "seen"); }));
    ::close(held);
    // The expected directory is the canonical path, so a temporary directory reached through a
    // link still matches what pwd prints.
    EXPECT_EQ(read_text(dir.path() / "game" / "seen"),
              fs::canonical(dir.path() / "game").string() + "\ninherited\nclosed\n");
    // Polling reap_process until it succeeds collects the exited child, so no zombie outlives the
    // test.
    EXPECT_TRUE(poll_until([&] { return platform::reap_process(pid); }));
}

TEST(PlatformProcessTest, ProgramsThatCannotStartAreReportedAtOnce)
{
    support::temp_dir dir;
    // The script has owner read and write but no execute bit.
    write_script(dir.path() / "not_executable", "exit 0\n", false);
    // This file is executable plain text with no #! line, so there is no interpreter to hand it
    // to.
    std::ofstream(dir.path() / "no_interpreter") << "just text\n";
    fs::permissions(dir.path() / "no_interpreter", fs::perms::owner_all);
    write_script(dir.path() / "fine", "exit 0\n");
    const struct
    {
        const char* what;
        fs::path program;
        fs::path directory;
    } cases[] = {
        {"missing", dir.path() / "missing", dir.path()},
        {"not executable", dir.path() / "not_executable", dir.path()},
        {"no interpreter line", dir.path() / "no_interpreter", dir.path()},
        {"missing working directory", dir.path() / "fine", dir.path() / "nowhere"},
    };
    // Each case must fail inside start_process itself with a reason, not later as an exit seen by
    // reap_process.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        int pid = 0;
        std::string why;
        EXPECT_FALSE(platform::start_process(c.program.string(), c.directory.string(), pid, why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(PlatformProcessTest, ListsAProgramByItsFileNameUntilItEnds)
{
    support::temp_dir dir;
    const std::string name = unique_name("zvP.");
    // The loop also ends when the script's own file ($0) disappears, so removing the temporary
    // directory ends a script whose test failed early.
    write_script(dir.path() / name, "while [ ! -e stop ] && [ -e \"$0\" ]; do sleep 0.02; done\nexit 0\n");

    int pid = 0;
    std::string why;
    ASSERT_TRUE(platform::start_process((dir.path() / name).string(), dir.str(), pid, why)) << why;
    ASSERT_TRUE(poll_until([&] { return listed(name); }));
    // A running child cannot be reaped, so reap_process reports false.
    EXPECT_FALSE(platform::reap_process(pid));

    std::ofstream(dir.path() / "stop") << "";
    // Ended but not yet collected: a zombie is no longer listed as running.
    ASSERT_TRUE(poll_until([&] { return !listed(name); }));
    EXPECT_TRUE(poll_until([&] { return platform::reap_process(pid); }));
    EXPECT_FALSE(listed(name));
}

TEST(PlatformProcessTest, NamesKeepTheirLetterCase)
{
    support::temp_dir dir;
    std::string name = unique_name("zvC.");
    // Upper case is used here so the lower-case spelling can be shown to be absent. The listing
    // must compare names exactly.
    name[0] = 'Z';
    write_script(dir.path() / name, "while [ ! -e stop ] && [ -e \"$0\" ]; do sleep 0.02; done\nexit 0\n");

    int pid = 0;
    std::string why;
    ASSERT_TRUE(platform::start_process((dir.path() / name).string(), dir.str(), pid, why)) << why;
    ASSERT_TRUE(poll_until([&] { return listed(name); }));
    std::string lower = name;
    lower[0] = 'z';
    EXPECT_FALSE(listed(lower));
    std::ofstream(dir.path() / "stop") << "";
    EXPECT_TRUE(poll_until([&] { return platform::reap_process(pid); }));
}
