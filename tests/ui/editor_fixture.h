#pragma once
// The whole editor in the test process: sample game data in a temporary directory, the program's
// configuration beside a stand-in executable path, the application started up with its real window
// (under Xvfb) and its seven panels. Frames are driven one at a time; input goes through the
// window's own GLFW callbacks, so ImGui and the events see it as a user's.
//
//     class SidebarTest : public support::editor_test {};
//     TEST_F(SidebarTest, Something) { load_level(valley); click(x, y); ... }
#include "core/application.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class block;
class render_actor;

namespace zveditor
{
class level_view;
class memory_editor;
class sidebar;
}  // namespace zveditor

namespace support
{
class editor_test : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the program as its main does (panels, shutdown: configuration files written).
    void shut_down();

    void frame(int count = 1);
    // Loads a level the way the level chooser asks for it; the level opens at the next frame.
    void load_level(const std::string& relative_path);

    // Input, in window pixels. The real cursor is warped there too, since the GUI reads it itself.
    void move(float x, float y);
    void click(float x, float y, int button = 0);
    void press(int button);
    void release(int button);
    void key(int glfw_key);
    void type(const std::string& text);

    // The window-pixel centre of a render object as drawn into the actor-ID attachment, found by
    // reading the attachment back; false when it is not visible.
    bool find_actor_on_screen(std::int32_t index, std::array<float, 2>& out_window_pixel);
    // A window pixel over the picture that shows the grey background; false when none.
    bool find_background_on_screen(std::array<float, 2>& out_window_pixel);

    // Moves the mouse down a column of a GUI window until the widget with `label` (unscoped, as the
    // window's own ID stack gives it) is hovered; true with the point found.
    bool hover_widget(const std::string& window_title, const std::string& label, float x_offset,
                      std::array<float, 2>& out_point);
    // hover_widget, then a click there; false when the widget was not found.
    bool click_widget(const std::string& window_title, const std::string& label, float x_offset = 30.0f);
    // The same for a widget whose identity the caller computed (see the id helpers below).
    bool hover_id(const std::string& window_title, unsigned int id, float x_offset, std::array<float, 2>& out_point);
    bool click_id(const std::string& window_title, unsigned int id, float x_offset = 30.0f);
    // Identities within a window: a label inside an ID scope of a sibling's position; component i of
    // a multi-component drag field.
    unsigned int id_at_position(const std::string& window_title, int position, const std::string& label) const;
    unsigned int component_id(const std::string& window_title, const std::string& label, int component) const;
    // Holds a key down (true) or lets it go.
    void hold_key(int glfw_key, bool down);

    zveditor::level_view& view() const;
    zveditor::sidebar& side() const;
    zveditor::memory_editor& memory() const;

    std::filesystem::path game_dir() const { return m_tmp.path() / "game"; }
    std::filesystem::path program_dir() const { return m_tmp.path() / "program"; }
    std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) const;
    // The open level's first instances file as it now stands on disk: its top-level blocks.
    std::vector<std::unique_ptr<block>> saved_instance_blocks() const;
    // The path on disk of the open level's first instances file.
    std::string instances_file_path() const;
    void save_level();

    zveditor::application* app = nullptr;  // owned
    std::string valley;                     // the sample level with the most instances

private:
    support::temp_dir m_tmp;
    std::filesystem::path m_previous_cwd;
    std::string m_executable;
};
}  // namespace support
