#pragma once
// The editor's one window: a GLFW window with an OpenGL 3.2 core, forward-compatible context, made
// current once and never changed, the OpenGL entry points (GLEW), and Dear ImGui with its GLFW and
// OpenGL 3 backends, given the editor's style, font and a software-drawn cursor.
//
// Input: the backends are set up without callbacks of their own. The window installs its own GLFW
// callbacks, and each calls the backend's callback first (so the GUI sees the input) and then sends
// the application an "input_event" (or "window_resize"), synchronously, inside poll_events():
//   cursor moved -> kind 8 (x, y)        mouse buttons 0/1/2 -> kinds 0/1, 4/5, 2/3 (x, y: those of
//                                        the last cursor move before it); others none
//   wheel        -> kind 9 (scroll = y)  keys -> kind 6 press or repeat, 7 release (key = GLFW code)
//   size change  -> "window_resize" with the size read again at that moment
// While the key event's receivers run, the GUI's modifier flags still hold their state from before
// that key. Focus, cursor enter and characters go to the backend only.
//
// Per frame: poll_events(), new_frame(), the panels, end_frame(); between frames, while nothing
// moves, wait_events(). Main thread only.
#include "events/events.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct GLFWwindow;

namespace zveditor
{
class application;

class window : public event_receiver
{
public:
    // Creates the window (width/height 0 or less: 1200/800), the context, loads OpenGL and sets up
    // the GUI. On failure logs why and leaves `handle` none.
    window(application* app, int width, int height);
    // Saves the GUI's window layout ("imgui.ini" in the working directory, once it was read) through
    // save_gui_settings, shuts the GUI backends down and ends GLFW, so every GL object goes while its
    // context still exists.
    ~window() override;
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    // "shutdown" asks the window to close after the current frame; every other event is ignored.
    void on_event(event& e) override;

    // A window handle exists and nobody asked it to close.
    bool is_open() const;
    void poll_events();
    // Waits up to `timeout` seconds for events and handles them as poll_events does. True when
    // something arrived (or the wait was cut short otherwise), false when the whole timeout passed.
    bool wait_events(double timeout);
    // How many inputs (cursor moves, buttons, wheel, keys, size changes) the callbacks have passed on.
    std::uint64_t input_count() const { return m_inputs; }
    void new_frame();
    void end_frame();
    // The drawing area's size in pixels: the framebuffer's (true) or the window's (false).
    std::array<float, 2> get_size(bool framebuffer) const;
    std::array<float, 2> get_position() const;

    // The GLFW callbacks the window installs; tests call them to inject input as a user's.
    static void on_window_size(GLFWwindow* glfw_window, int width, int height);
    static void on_cursor_pos(GLFWwindow* glfw_window, double x, double y);
    static void on_mouse_button(GLFWwindow* glfw_window, int button, int action, int mods);
    static void on_scroll(GLFWwindow* glfw_window, double x_offset, double y_offset);
    static void on_key(GLFWwindow* glfw_window, int key, int scancode, int action, int mods);

    // Called by end_frame after the GUI is drawn and before the buffers are swapped, when set: the
    // moment the finished picture can be read back (tests, screenshots).
    std::function<void()> before_swap;

    GLFWwindow* handle = nullptr;    // owned
    application* owner = nullptr;    // not owned; also the GLFW window's user pointer

private:
    // Counts one input of the window whose user pointer is `glfw_window`'s application.
    static void count_input(GLFWwindow* glfw_window);
    // Writes the GUI's layout to gui_settings_file; logs the first failure of a run of them.
    void save_layout();

    bool m_gui_ready = false;        // both backends are set up and must be shut down
    bool m_settings_read = false;    // the GUI has its saved layout (read_gui_settings)
    bool m_layout_failure_told = false;  // the last layout save failed and was logged
    std::uint64_t m_inputs = 0;
    // The position of the last cursor move the callbacks were given, which a button event carries;
    // until the first one arrives a button reads the pointer from the system.
    bool m_cursor_known = false;
    std::array<double, 2> m_last_cursor{};
};

// Whether a text field of the GUI (a text input, the memory editor's hex field) has the keyboard, as
// the GUI found at its last frame: keys typed there are the field's, not the level view's flight or
// culling keys. False before the GUI exists.
bool text_field_has_keyboard();

// The GUI set-up: backends (without their callbacks), the window's callbacks when
// `install_callbacks`, style, software cursor and the font "<editor data>/fonts/Ruda-Bold.ttf" at
// 16 pixels when that file exists (the built-in font otherwise). Always true.
bool init_imgui(GLFWwindow* glfw_window, bool install_callbacks, const std::string& editor_data_path);

// The GUI's saved window layout, in the working directory (the game data directory while the
// editor runs). The toolkit neither reads nor writes it itself (its io.IniFilename is null): its own
// read and write would wait on a pipe there, and its write would replace whatever stands there.
constexpr const char* gui_settings_file = "imgui.ini";

// Hands the GUI its saved window layout from `path` before its first frame, read as every other file
// is. A file that cannot be read leaves the layout to start afresh (logged when something stands
// there that is no readable file).
void read_gui_settings(const std::string& path = gui_settings_file);

// Writes the GUI's window layout (the toolkit's save to memory) to `path` as every file is written:
// whole or not at all, and only onto a regular file or where nothing stands yet, and clears the
// GUI's request to save (io.WantSaveIniSettings). False, with why in out_why, when it is not written.
// The window calls it when the GUI asks and at its end, and says a failure once until a save
// succeeds again.
bool save_gui_settings(const std::string& path, std::string& out_why);
}  // namespace zveditor
