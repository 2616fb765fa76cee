#include "log/log.h"

#include "support/log_capture.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string log_file_text()
{
    std::ifstream in("./log.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string nth(int i)
{
    return "message " + std::to_string(i) + "\n";
}

std::vector<std::string> kept()
{
    return get_logger()->recent_messages();
}

// The log is process-wide: each test starts from an empty list of kept messages, and the test that
// stops the keeping restarts it afterwards.
class LogTest : public testing::Test
{
protected:
    LogTest() { get_logger()->restart_keeping(); }
    ~LogTest() override { get_logger()->restart_keeping(); }
    support::log_capture capture;
};
}  // namespace

TEST_F(LogTest, KeepsTheNinetyNineMostRecentMessages)
{
    struct
    {
        int sent;
        int first_kept;
    } cases[] = {{1, 1}, {99, 1}, {100, 2}, {150, 52}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sent);
        get_logger()->restart_keeping();
        for (int i = 1; i <= c.sent; ++i)
            log_message("message %d\n", i);
        const auto lines = kept();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.sent - c.first_kept + 1));
        EXPECT_EQ(lines.front(), nth(c.first_kept));
        EXPECT_EQ(lines.back(), nth(c.sent));
    }
}

TEST_F(LogTest, FormatsOnceAndWritesVerbatimToTheFile)
{
    log_message("Loading %s\n", "a%sb");
    log_message("no newline");
    log_message("next\n");
    const auto lines = kept();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Loading a%sb\n");
    EXPECT_EQ(lines[1], "no newline");
    const std::string file = log_file_text();
    EXPECT_NE(file.find("Loading a%sb\nno newlinenext\n"), std::string::npos);
}

TEST_F(LogTest, LongMessageIsCutToFiveHundredElevenCharacters)
{
    const std::string long_text(2000, 'x');
    log_message("%s", long_text.c_str());
    const auto lines = kept();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(511, 'x'));
}

TEST_F(LogTest, AfterClosingMessagesStillReachTheFileButNotTheList)
{
    log_message("before close\n");
    get_logger()->stop_keeping();
    log_message("after close\n");
    const auto lines = kept();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "before close\n");
    EXPECT_NE(log_file_text().find("before close\nafter close\n"), std::string::npos);
}

// The tests' capture must see every message, so that a check for an absent message after a long
// run (a save logs two lines per block) looks at all of them, not only the last 99.
TEST_F(LogTest, CaptureSeesEveryMessageAlsoAfterTheKeepingStops)
{
    for (int i = 1; i <= 150; ++i)
        log_message("message %d\n", i);
    get_logger()->stop_keeping();
    log_message("after close\n");
    const auto lines = capture.messages();
    ASSERT_EQ(lines.size(), 151u);
    EXPECT_EQ(lines.front(), nth(1));
    EXPECT_EQ(lines[149], nth(150));
    EXPECT_EQ(lines.back(), "after close\n");
    EXPECT_EQ(kept().size(), 99u);
}

TEST_F(LogTest, NestedCapturesBothSeeEveryMessage)
{
    log_message("outer only\n");
    {
        support::log_capture inner;
        log_message("both\n");
        EXPECT_EQ(inner.messages(), std::vector<std::string>{"both\n"});
    }
    log_message("outer again\n");
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"outer only\n", "both\n", "outer again\n"}));
}

// The log's file is opened without waiting and only as a regular file: a pipe at "log.txt" (or at the
// end of its link) would hold the editor before its window appears. A regular file, also through a
// link, is emptied, as every start empties it; a missing one is created.
TEST(LogFileTest, OnlyARegularFileIsOpenedAndNothingWaits)
{
    namespace fs = std::filesystem;
    support::temp_dir dir;
    const fs::path pipe = dir.path() / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, dir.path() / "pipe_link");
    std::ofstream(dir.path() / "old") << "last run";
    fs::create_symlink(dir.path() / "old", dir.path() / "old_link");
    fs::create_directory(dir.path() / "dir");
    const struct
    {
        const char* name;
        bool opens;
    } cases[] = {
        {"pipe", false}, {"pipe_link", false}, {"dir", false}, {"old", true}, {"old_link", true}, {"new", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path() / c.name;
        std::FILE* file = nullptr;
        std::string why = "unset";
        EXPECT_TRUE(support::finishes_unaided(pipe, [&] { file = open_log_file(path.c_str(), why); }));
        EXPECT_EQ(file != nullptr, c.opens);
        EXPECT_EQ(why.empty(), c.opens) << why;
        if (file == nullptr)
            continue;
        std::fputs("this run\n", file);
        std::fclose(file);
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "this run\n");
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "old_link"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "dir"));
}
