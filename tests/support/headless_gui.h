#pragma once
// A Dear ImGui context without a window or a renderer, for tests of GUI logic that needs no pixels:
// the test feeds the IO (mouse, keys) as a platform back end would, runs NewFrame .. Render and reads
// back what the widgets did. One per test; it is the current context while it lives.
#include <imgui.h>

namespace support
{
// GLFW's key codes, which the editor's back end maps into ImGui's key map.
constexpr int gui_key_escape = 256, gui_key_right = 262, gui_key_left = 263, gui_key_down = 264,
              gui_key_up = 265;

class headless_gui
{
public:
    headless_gui(float width, float height)
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        io.KeyMap[ImGuiKey_LeftArrow] = gui_key_left;
        io.KeyMap[ImGuiKey_RightArrow] = gui_key_right;
        io.KeyMap[ImGuiKey_UpArrow] = gui_key_up;
        io.KeyMap[ImGuiKey_DownArrow] = gui_key_down;
        io.KeyMap[ImGuiKey_Escape] = gui_key_escape;
        // A frame needs the font atlas built; nothing uploads it.
        unsigned char* pixels = nullptr;
        int atlas_width = 0, atlas_height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
    }
    ~headless_gui() { ImGui::DestroyContext(); }
    headless_gui(const headless_gui&) = delete;
    headless_gui& operator=(const headless_gui&) = delete;
};
}  // namespace support
