#pragma once
// The editor_test fixture with what the panel tests need on top: clicks of any button, typing,
// finding an actor or a widget on screen the way a user would look for it (moving the mouse until
// the GUI reports it hovered), the three panels under test and the saved instance file.
//
//     class SidebarTest : public support::panel_test {};
#include "ui/editor_fixture.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class block;
struct ImGuiWindow;

namespace zveditor
{
class level_view;
class memory_editor;
class sidebar;
}  // namespace zveditor

namespace support
{
class panel_test : public editor_test
{
protected:
    void SetUp() override;

    void shut_down() { close_editor(); }
    // Loads a level the way the level chooser asks for it and lets it draw.
    void load_level(const std::string& relative_path);

    // Input, in window pixels; each step is followed by a frame.
    void move(float x, float y);
    void click(float x, float y, int button = 0);
    void press(int button);
    void release(int button);
    void key(int glfw_key) { tap_key(glfw_key); }
    void hold_key(int glfw_key, bool down);
    // The left button held down or let go on the display itself: the GUI reads a held button from
    // the window system, which input passed straight to the callbacks does not reach. Fails the test
    // fatally when the display does not take it; callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void hold_left(bool down);
    void type(const std::string& text);

    // A window pixel over render object `index` as the actor-ID attachment shows it, well inside it;
    // false when it is not visible.
    bool find_actor_on_screen(std::int32_t index, std::array<float, 2>& out_window_pixel);
    // A window pixel over the picture that shows the grey background.
    bool find_background_on_screen(std::array<float, 2>& out_window_pixel);

    // Moves the mouse down a column of a GUI window (x_offset from its left edge) until the widget
    // with `label` (unscoped, as the window's own ID stack gives it) is hovered.
    bool hover_widget(const std::string& window_title, const std::string& label, float x_offset,
                      std::array<float, 2>& out_point);
    bool click_widget(const std::string& window_title, const std::string& label, float x_offset = 30.0f);
    bool hover_id(const std::string& window_title, unsigned int id, float x_offset, std::array<float, 2>& out_point);
    bool click_id(const std::string& window_title, unsigned int id, float x_offset = 30.0f);
    // Identities within a window: a label inside an ID scope of a sibling's position; component i of
    // a multi-component drag field.
    unsigned int id_at_position(const std::string& window_title, int position, const std::string& label) const;
    unsigned int component_id(const std::string& window_title, const std::string& label, int component) const;
    // A menu of the main menu bar ("File"), as the bar's own ID scope gives it; 0 without a bar.
    static unsigned int menu_bar_id(const std::string& label);
    // Opens a collapsing header of a window with a click, unless it is open already. Fails the test
    // fatally when it finds no header to click; callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void open_header(const std::string& window_title, const std::string& label, float x_offset = 30.0f);

    // The text a window drew last frame, glyph by glyph as its draw list holds them: each glyph
    // quad is found by its corners' texture coordinates in the font atlas. Spaces draw nothing.
    struct drawn_glyph
    {
        char c;
        float x0, y0, x1;
    };
    static std::vector<drawn_glyph> glyphs_drawn(const ImGuiWindow& window);
    // The characters a window drew last frame, in drawing order, without spaces; empty when no
    // window has that title.
    static std::string text_drawn(const std::string& window_title);

    zveditor::level_view& view() const;
    zveditor::sidebar& side() const;
    zveditor::memory_editor& memory() const;

    std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) const;
    // The open level's first instances file as it now stands on disk: its top-level blocks.
    std::vector<std::unique_ptr<block>> saved_instance_blocks() const;
    std::string instances_file_path() const;
    void save_level();

    std::string valley;  // the sample level with the most instances
};
}  // namespace support
