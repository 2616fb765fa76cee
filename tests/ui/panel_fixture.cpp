/*
 * Drives the running editor as a user would for panel tests, sending mouse, key and character
 * input through the window's own callbacks with a frame after each step so the GUI sees every
 * change. Actors are found by reading back the scene framebuffer's actor-ID attachment and
 * searching it for a solid patch of the actor's id colour, then mapping that pixel into window
 * coordinates. Widgets are found by moving the mouse down a column of a window until the GUI
 * reports the wanted id as hovered, with ids rebuilt by pushing the same id-stack entries the
 * panels push. Drawn text is recovered by matching vertex texture coordinates against the font's
 * glyphs.
 */
#include "ui/panel_fixture.h"

#include "app/window.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/game_path.h"
#include "render/framebuffer.h"
#include "scene/level.h"
#include "scene/scene_context.h"
#include "support/block_lookup.h"
#include "ui/level_view.h"
#include "ui/panels.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace support
{
void panel_test::SetUp()
{
    editor_test::SetUp();
    // After a fatal failure in the base setup the test body does not run, so the busiest level is
    // not looked up.
    if (HasFatalFailure())
        return;
    valley = busiest_level().path;
}

void panel_test::load_level(const std::string& relative_path)
{
    load(relative_path);
    // One frame lets the panels draw the loaded level before the test reads positions or widgets
    // from it.
    frame();
}

void panel_test::move(float x, float y)
{
    move_mouse(x, y);
    frame();
}

void panel_test::press(int button)
{
    // The press goes through the window's own mouse-button callback, as GLFW would call it, so the
    // editor's handling runs as it does for a real button.
    zveditor::window::on_mouse_button(handle(), button, GLFW_PRESS, 0);
    frame();
}

void panel_test::release(int button)
{
    zveditor::window::on_mouse_button(handle(), button, GLFW_RELEASE, 0);
    frame();
}

void panel_test::click(float x, float y, int button)
{
    // Hover, press and release each get their own frame; a press arriving in the same frame as the
    // move would land before the GUI knows what is hovered.
    move(x, y);
    press(button);
    release(button);
}

void panel_test::hold_key(int glfw_key, bool down)
{
    editor_test::key(glfw_key, down ? GLFW_PRESS : GLFW_RELEASE);
    frame();
}

void panel_test::hold_left(bool down)
{
    // The button is pressed at the system level so that glfwGetMouseButton sees it; the loop polls
    // up to 200 times, 5 ms apart, until GLFW reports the wanted state.
    ASSERT_EQ(std::system(down ? "xdotool mousedown 1" : "xdotool mouseup 1"), 0);
    for (int i = 0; i < 200 && (glfwGetMouseButton(handle(), GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS) != down; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame();
    }
    ASSERT_EQ(glfwGetMouseButton(handle(), GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS, down);
    frame();
}

void panel_test::type(const std::string& text)
{
    // Characters reach the GUI through the character callback the window installed.
    const GLFWcharfun installed = glfwSetCharCallback(handle(), nullptr);
    // Setting a null callback returns the installed one, which is put back at once so the window
    // keeps receiving characters.
    glfwSetCharCallback(handle(), installed);
    for (const char c : text)
    {
        // The cast through unsigned char keeps bytes above 127 from sign-extending into huge
        // codepoints.
        installed(handle(), static_cast<unsigned int>(static_cast<unsigned char>(c)));
        frame();
    }
}

namespace
{
// The actor-ID attachment of the scene framebuffer, bottom row first, three bytes a pixel.
std::vector<unsigned char> read_ids(const zveditor::application* app)
{
    framebuffer& fb = *app->scene_framebuffer;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(fb.width) * static_cast<std::size_t>(fb.height) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.fbo());
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    // Pack alignment 1 keeps rows of width * 3 bytes unpadded, so the buffer size above matches
    // what glReadPixels writes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, fb.width, fb.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

// A framebuffer pixel to the window pixel that shows it (the inverse of pixel_under_mouse).
std::array<float, 2> to_window(const zveditor::level_view& v, const framebuffer& fb, int x, int y)
{
    const float w = v.content_max[0] - v.content_min[0];
    const float h = v.content_max[1] - v.content_min[1];
    // The row is flipped because framebuffer rows start at the bottom, and 0.5 aims at the pixel's
    // centre: with a height of 100 and content 200 pixels tall from y = 50, row 0 maps to 50 +
    // 99.5 * 2 = 249.
    return {v.content_min[0] + (static_cast<float>(x) + 0.5f) * w / static_cast<float>(fb.width),
            v.content_min[1] + (static_cast<float>(fb.height - 1 - y) + 0.5f) * h / static_cast<float>(fb.height)};
}

// Whether the 5 x 5 pixels around (x, y) all decode to `id`, so that a click there cannot miss.
bool solid_around(const std::vector<unsigned char>& ids, int width, int height, int x, int y, std::int32_t id)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const int px = x + dx, py = y + dy;
            // A window that reaches past the buffer's edge counts as not solid.
            if (px < 0 || py < 0 || px >= width || py >= height)
                return false;
            if (decode_id_colour(&ids[(static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(px)) * 3]) != id)
                return false;
        }
    return true;
}

bool find_id(const zveditor::application* app, const zveditor::level_view& v, std::int32_t id,
             std::array<float, 2>& out)
{
    const framebuffer& fb = *app->scene_framebuffer;
    const std::vector<unsigned char> ids = read_ids(app);
    // Search from the middle outwards, in steps, for a pixel well inside the object.
    for (int y = 4; y < fb.height - 4; y += 3)
        for (int x = 4; x < fb.width - 4; x += 3)
            if (solid_around(ids, fb.width, fb.height, x, y, id))
            {
                out = to_window(v, fb, x, y);
                // Only points more than 3 pixels inside the view's content are accepted, so a
                // click lands within the view and not on its border.
                if (v.content_min[0] + 3.0f < out[0] && out[0] < v.content_max[0] - 3.0f &&
                    v.content_min[1] + 3.0f < out[1] && out[1] < v.content_max[1] - 3.0f)
                    return true;
            }
    return false;
}
}  // namespace

bool panel_test::find_actor_on_screen(std::int32_t index, std::array<float, 2>& out_window_pixel)
{
    // A forced redraw makes the framebuffer hold the current scene before it is read back.
    app->redraw = true;
    frame();
    return find_id(app, view(), index, out_window_pixel);
}

bool panel_test::find_background_on_screen(std::array<float, 2>& out_window_pixel)
{
    app->redraw = true;
    frame();
    // The background is looked for the same way as an actor, under its own fixed id.
    return find_id(app, view(), 8421504, out_window_pixel);
}

bool panel_test::hover_id(const std::string& window_title, unsigned int id, float x_offset,
                           std::array<float, 2>& out_point)
{
    ImGuiWindow* w = ImGui::FindWindowByName(window_title.c_str());
    if (w == nullptr)
        return false;
    const float x = w->Pos.x + x_offset;
    // Steps of 6 pixels from 3 below the window's top; each move renders a frame, so HoveredId is
    // current when checked. A widget missed by every step gives false.
    for (float y = w->Pos.y + 3.0f; y < w->Pos.y + w->Size.y; y += 6.0f)
    {
        move(x, y);
        if (ImGui::GetCurrentContext()->HoveredId == id)
        {
            out_point = {x, y};
            return true;
        }
    }
    return false;
}

bool panel_test::hover_widget(const std::string& window_title, const std::string& label, float x_offset,
                               std::array<float, 2>& out_point)
{
    ImGuiWindow* w = ImGui::FindWindowByName(window_title.c_str());
    return w != nullptr && hover_id(window_title, w->GetID(label.c_str()), x_offset, out_point);
}

bool panel_test::click_id(const std::string& window_title, unsigned int id, float x_offset)
{
    std::array<float, 2> at{};
    if (!hover_id(window_title, id, x_offset, at))
        return false;
    click(at[0], at[1]);
    return true;
}

bool panel_test::click_widget(const std::string& window_title, const std::string& label, float x_offset)
{
    std::array<float, 2> at{};
    if (!hover_widget(window_title, label, x_offset, at))
        return false;
    click(at[0], at[1]);
    return true;
}

unsigned int panel_test::id_at_position(const std::string& window_title, int position, const std::string& label) const
{
    ImGuiWindow* w = ImGui::FindWindowByName(window_title.c_str());
    // Pushing the id of the integer position and hashing the label under it matches a widget drawn
    // inside PushID(position); the pop restores the real stack.
    w->IDStack.push_back(w->GetID(position));
    const ImGuiID id = w->GetID(label.c_str());
    w->IDStack.pop_back();
    return id;
}

unsigned int panel_test::menu_bar_id(const std::string& label)
{
    ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
    if (bar == nullptr)
        return 0;
    // Menu bar items hash under "##menubar" in the main menu bar window; 0 means there is no bar.
    bar->IDStack.push_back(bar->GetID("##menubar"));
    const ImGuiID id = bar->GetID(label.c_str());
    bar->IDStack.pop_back();
    return id;
}

unsigned int panel_test::component_id(const std::string& window_title, const std::string& label, int component) const
{
    ImGuiWindow* w = ImGui::FindWindowByName(window_title.c_str());
    w->IDStack.push_back(w->GetID(label.c_str()));
    w->IDStack.push_back(w->GetID(component));
    // An empty label under the label's id and the component index gives that component's id.
    const ImGuiID id = w->GetID("");
    w->IDStack.pop_back();
    w->IDStack.pop_back();
    return id;
}

void panel_test::open_header(const std::string& window_title, const std::string& label, float x_offset)
{
    ImGuiWindow* w = ImGui::FindWindowByName(window_title.c_str());
    ASSERT_NE(w, nullptr);
    // A header's open state sits in the window's state storage under its id; clicking toggles it,
    // so an open header is left as it is.
    if (w->DC.StateStorage->GetInt(w->GetID(label.c_str()), 0) != 0)
        return;  // open already (headers of one name share their state)
    ASSERT_TRUE(click_widget(window_title, label, x_offset)) << label;
}

std::vector<panel_test::drawn_glyph> panel_test::glyphs_drawn(const ImGuiWindow& window)
{
    const ImFont& font = *ImGui::GetFont();
    std::vector<drawn_glyph> out;
    const ImVector<ImDrawVert>& v = window.DrawList->VtxBuffer;
    for (int i = 0; i + 2 < v.Size; ++i)
    {
        for (const ImFontGlyph& g : font.Glyphs)
        {
            // A glyph quad's first vertex carries U0,V0 and its third U1,V1; both corners must
            // match a visible ASCII glyph, and the result is in drawing order.
            if (g.Visible && g.Codepoint < 128 && v[i].uv.x == g.U0 && v[i].uv.y == g.V0 && v[i + 2].uv.x == g.U1 &&
                v[i + 2].uv.y == g.V1)
            {
                out.push_back({static_cast<char>(g.Codepoint), v[i].pos.x, v[i].pos.y, v[i + 2].pos.x});
                break;
            }
        }
    }
    return out;
}

std::string panel_test::text_drawn(const std::string& window_title)
{
    const ImGuiWindow* w = ImGui::FindWindowByName(window_title.c_str());
    std::string text;
    if (w != nullptr)
        for (const drawn_glyph& g : glyphs_drawn(*w))
            text += g.c;
    return text;
}

zveditor::level_view& panel_test::view() const
{
    return *zveditor::ui_panels().level_view;
}

zveditor::sidebar& panel_test::side() const
{
    return *zveditor::ui_panels().sidebar;
}

zveditor::memory_editor& panel_test::memory() const
{
    return *zveditor::ui_panels().memory_editor;
}

std::vector<std::uint8_t> panel_test::file_bytes(const std::filesystem::path& path) const
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file reads as an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::string panel_test::instances_file_path() const
{
    // Only the first nested instance file is used; with no level, definition or nested instance
    // the path is empty.
    if (app->level == nullptr || app->level->definition == nullptr || app->level->definition->nested_instances.empty())
        return {};
    return find_game_file(app->level->definition->nested_instances.front()->path);
}

std::vector<std::unique_ptr<block>> panel_test::saved_instance_blocks() const
{
    return support::top_level_blocks(file_bytes(instances_file_path()));
}

void panel_test::save_level()
{
    // The save runs through the same event a menu sends, with one frame so the GUI catches up.
    zveditor::send_event(app, "save_level");
    frame();
}
}  // namespace support
