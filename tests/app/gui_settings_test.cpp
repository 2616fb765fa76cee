// The GUI's saved window layout ("imgui.ini") is read and written as every other file: a saved
// layout comes back, what stands there that is no regular file is left out at once, the first frame
// going on with a fresh layout instead of waiting on a pipe or reading a device without end, and the
// layout is written through the editor's own writer, never onto a pipe.
#include "app/window.h"
#include "support/headless_gui.h"
#include "support/log_capture.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace
{
// A frame of the headless GUI that shows the window "Probe" and gives its position.
ImVec2 probe_position()
{
    ImGui::NewFrame();
    ImGui::Begin("Probe");
    const ImVec2 position = ImGui::GetWindowPos();
    ImGui::End();
    ImGui::Render();
    return position;
}
}  // namespace

TEST(GuiSettingsTest, ASavedLayoutComesBack)
{
    support::temp_dir dir;
    const std::string path = (dir.path() / "imgui.ini").string();
    std::ofstream(path) << "[Window][Probe]\nPos=123,45\nSize=200,100\nCollapsed=0\n";
    support::headless_gui gui(800, 600);
    support::log_capture log;
    zveditor::read_gui_settings(path);
    const ImVec2 position = probe_position();
    EXPECT_EQ(position.x, 123.0f);
    EXPECT_EQ(position.y, 45.0f);
    EXPECT_TRUE(log.messages().empty());
}

TEST(GuiSettingsTest, WhatIsNoReadableFileLeavesAFreshLayoutWithoutWaiting)
{
    for (const support::special_file kind : support::special_files)
    {
        SCOPED_TRACE(support::describe(kind));
        support::temp_dir dir;
        const std::filesystem::path path = dir.path() / "imgui.ini";
        support::make_special_file(path, kind, {'[', 'W'});
        const std::string text = path.string();
        support::log_capture log;
        // The first frame is where the toolkit would read the file itself.
        EXPECT_TRUE(support::finishes_unaided(path, [&] {
            support::headless_gui gui(800, 600);
            zveditor::read_gui_settings(text);
            probe_position();
        }));
        EXPECT_EQ(log.messages().size(), 1u);
        ASSERT_FALSE(log.messages().empty());
        EXPECT_EQ(log.messages()[0].rfind("WARNING: " + text + " cannot be read (", 0), 0u) << log.messages()[0];
    }
}

namespace
{
namespace fs = std::filesystem;

// Holds the read end of the pipe at `path` open once `bound` has passed without the test ending, so
// that a writer waiting in its open (for a reader that never comes) goes on and the test fails
// instead of hanging; the bytes written are drained. fired() tells whether it had to.
class pipe_reader_after_bound
{
public:
    pipe_reader_after_bound(fs::path path, std::chrono::seconds bound)
        : m_thread([this, path, bound] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_cv.wait_for(lock, bound, [this] { return m_done; }))
                  return;
              m_fired = true;
              const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
              while (!m_cv.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_done; }))
              {
                  char sink[4096];
                  while (fd >= 0 && ::read(fd, sink, sizeof sink) > 0)
                  {
                  }
              }
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~pipe_reader_after_bound()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    bool fired()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

// The editor's real window under the test's X server, in a working directory of its own (the game
// data directory, where the layout file lies while the editor runs). Frames are driven one at a time.
class GuiSettingsWindowTest : public testing::Test
{
protected:
    void SetUp() override { m_cwd = std::make_unique<support::scoped_cwd>(m_dir.path()); }
    void TearDown() override
    {
        close();
        m_cwd.reset();
    }

    // A window that cannot be made fails the test with what the window logged: GLFW's reason.
    // Callers wrap it in ASSERT_NO_FATAL_FAILURE, as nothing after it works without the window.
    void open()
    {
        support::log_capture log;
        m_window = std::make_unique<zveditor::window>(nullptr, 640, 480);
        std::string said;
        for (const std::string& message : log.messages())
            said += message;
        ASSERT_TRUE(m_window->is_open()) << "no window: " << said;
        // The toolkit asks for a save this long after the layout changed; a user's session waits
        // seconds, a test one frame.
        ImGui::GetIO().IniSavingRate = 1e-6f;
        m_changed = true;
    }
    void close() { m_window.reset(); }

    // One frame with the window "Probe" at `position`, sized after the window's drawing area. The
    // layout is placed by the program, so the toolkit is told it changed, as a user's drag of a
    // window tells it.
    void frame(ImVec2 position = ImVec2(40.0f, 30.0f))
    {
        m_window->poll_events();
        m_window->new_frame();
        const std::array<float, 2> size = m_window->get_size(false);
        ImGui::SetNextWindowPos(position, ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(size[0] / 2.0f, size[1] / 2.0f), ImGuiCond_Always);
        ImGui::Begin("Probe");
        if (m_changed)
            ImGui::MarkIniSettingsDirty();
        m_changed = false;
        ImGui::End();
        m_window->end_frame();
    }
    void resize(int width, int height)
    {
        glfwSetWindowSize(m_window->handle, width, height);
        m_window->poll_events();
        m_changed = true;
    }

    fs::path path() const { return m_dir.path() / zveditor::gui_settings_file; }

    support::temp_dir m_dir;
    std::unique_ptr<support::scoped_cwd> m_cwd;
    std::unique_ptr<zveditor::window> m_window;
    bool m_changed = false;  // the next frame tells the toolkit its layout changed
};

std::string text_of(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

// The layout is written where the toolkit would have written it, with what it would have written:
// while the editor runs when the toolkit asks, and at the close.
TEST_F(GuiSettingsWindowTest, TheLayoutIsWrittenBesideTheGameData)
{
    ASSERT_NO_FATAL_FAILURE(open());
    support::log_capture log;
    for (int i = 0; i < 100 && !fs::exists(path()); ++i)
        frame();
    EXPECT_NE(text_of(path()).find("[Window][Probe]\nPos=40,30\nSize=320,240\n"), std::string::npos) << text_of(path());

    resize(700, 500);
    frame(ImVec2(50.0f, 60.0f));
    frame(ImVec2(50.0f, 60.0f));
    close();
    EXPECT_NE(text_of(path()).find("[Window][Probe]\nPos=50,60\nSize=350,250\n"), std::string::npos) << text_of(path());
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(log.messages().empty());

    // The next window starts from it.
    ASSERT_NO_FATAL_FAILURE(open());
    ImGui::GetIO().IniSavingRate = 5.0f;
    m_window->poll_events();
    m_window->new_frame();
    ImGui::Begin("Probe");
    const ImVec2 position = ImGui::GetWindowPos();
    ImGui::End();
    m_window->end_frame();
    EXPECT_EQ(position.x, 50.0f);
    EXPECT_EQ(position.y, 60.0f);
}

// A pipe at the layout's name is neither opened (which would wait for a reader) nor replaced: the
// frames after a resize go on, the window closes, and the failure is said once.
TEST_F(GuiSettingsWindowTest, APipeAtTheLayoutsNameHoldsNoFrameNorTheClose)
{
    ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
    pipe_reader_after_bound reader_after(path(), std::chrono::seconds(20));
    support::log_capture log;
    ASSERT_NO_FATAL_FAILURE(open());
    const std::string warning = "WARNING: imgui.ini cannot be written (";
    const auto tried = [&] { return support::lines_starting(log.messages(), warning) > 0; };
    for (int i = 0; i < 100 && !tried(); ++i)
        frame();
    EXPECT_TRUE(tried());
    resize(700, 500);
    for (int i = 0; i < 10; ++i)
        frame(ImVec2(50.0f + static_cast<float>(i), 60.0f));
    close();

    EXPECT_FALSE(reader_after.fired());
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path())));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(support::lines_starting(log.messages(), warning), 1u);
}
