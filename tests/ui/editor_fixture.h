#pragma once
// The editor started in-process on freshly written sample game data, with its real window (under
// Xvfb in the test command), the seven panels and a recording panel. Frames are driven one at a
// time; input goes through the window's own GLFW callbacks, so the GUI and the editor's events see it
// as a user's. The pointer is also warped to the position, because the GUI backend reads it from
// the system at every frame.
//
//     TEST_F(EditorTest, Something) { load("data/levels/..."); frame(); ... }
#include "app/application.h"
#include "events/events.h"
#include "sample_data.h"
#include "support/temp_dir.h"
#include "panel/ui_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct GLFWwindow;

namespace support
{
// Keeps the name (and for input events the kind, key and position) of every event the application
// passes on.
class recording_panel : public zveditor::ui_panel
{
public:
    recording_panel() { has_window = false; }
    void on_event(zveditor::event& e) override;
    void draw() override {}

    struct record
    {
        std::string name;
        std::int32_t kind = -1;
        std::int16_t key = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    std::vector<record> events;
    bool saw(const std::string& name) const;
    std::size_t count_input(zveditor::input_kind kind) const;
};

// Pixels of RGB bytes that are not the grey the scene is cleared to.
std::size_t non_grey_pixels(const std::vector<std::uint8_t>& pixels);

class editor_test : public testing::Test
{
protected:
    // An editor that does not start (a window that cannot be made, say) fails here with what it
    // logged and leaves `app` null: a derived fixture's SetUp returns when HasFatalFailure().
    void SetUp() override;
    void TearDown() override;
    // Called once the sample game data is written to game_dir and before the editor starts: a test
    // changes the game data here that the editor must find at its start. A fatal failure here ends
    // the set-up, and so the test, before the editor starts.
    virtual void prepare_game_data() {}

    // The window closed, panels destroyed, shutdown, application deleted (once).
    void close_editor();
    void frame(int count = 1);
    // Frames one after another until the main loop may wait for input; false when it still may not
    // after `most` frames.
    bool settles(int most = 10);
    // Two scene passes: a pass culls with the frustum planes of the camera's update before it, so
    // after the camera moved the second pass shows what the camera sees.
    void draw_scene();
    // Sends "load_level" as the level chooser does and runs the frame that opens it.
    void load(const std::string& path);
    // The main loop's wait for input (application::wait_while_idle), while another thread runs
    // `meanwhile` once the main thread sleeps inside the wait. A watchdog ends with an empty event a
    // wait that goes on for `bound` after `meanwhile` has returned, so that a wait that misses what
    // should end it fails instead of hanging: false when the watchdog had to end it.
    bool wait_while(const std::function<void()>& meanwhile, std::chrono::seconds bound = std::chrono::seconds(5));

    GLFWwindow* handle() const;
    void move_mouse(float x, float y);
    // Press in one frame, release in the next, as a quick click.
    void click(float x, float y);
    void key(int glfw_key, int action);
    void tap_key(int glfw_key);  // press, frame, release, frame

    // RGB bytes of a colour attachment of the scene framebuffer, rows bottom-up.
    std::vector<std::uint8_t> read_attachment(int attachment) const;
    // RGB bytes of the window's picture as the last frame finished it, rows bottom-up.
    const std::vector<std::uint8_t>& screen() const { return m_screen; }
    int screen_width() const { return m_screen_width; }
    int screen_height() const { return m_screen_height; }
    // Pixels of the level view's picture on screen that show neither the grey the scene is cleared
    // to nor a panel's background: what of a level is drawn there.
    std::size_t scene_pixels_on_screen() const;
    // The actor ID at a scene-framebuffer pixel (8421504 for the grey background).
    std::int32_t id_at(int x, int y) const;
    // The scene-framebuffer pixel at which a world point is drawn, from the camera's matrices now;
    // false when it is outside the picture.
    bool project(const std::array<float, 3>& point, std::array<int, 2>& out_pixel) const;

    // The sample level with the most placed actors.
    const sample_level& busiest_level() const;

    support::temp_dir root;
    std::string game_dir;     // sample data, written for this test
    std::string program_dir;  // where the configuration files live
    std::string editor_dir;   // a copy of the editor's data directory
    sample_data_summary summary;
    zveditor::application* app = nullptr;  // owned until close_editor
    recording_panel* recorder = nullptr;    // owned
    bool closed = false;

private:
    std::unique_ptr<support::scoped_cwd> m_cwd;
    std::vector<std::uint8_t> m_screen;
    int m_screen_width = 0;
    int m_screen_height = 0;
};
}  // namespace support
