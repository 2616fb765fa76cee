#include "ui/level_view.h"

#include "app/application.h"
#include "app/window.h"
#include "kits/gizmo/gizmo.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/matrix.h"
#include "render/texture.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zveditor
{
namespace
{
constexpr float degrees_to_radians = 0.017453292f;
constexpr float pi = 3.14159265358979f;
constexpr float two_pi = 2.0f * pi;
constexpr float pitch_limit = 85.0f * pi / 180.0f;
constexpr double click_time = 0.4;     // a press and release within this is a click
constexpr double drag_delay = 0.1;     // the left button held this long starts an orbit
constexpr float view_width_share = 0.8f;
constexpr float view_height_share = 0.7f;
constexpr int key_w = 87, key_a = 65, key_s = 83, key_d = 68;
}  // namespace

level_view::level_view()
{
    title = "Level View";
    window_flags = ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoTitleBar;
}

void level_view::fit_to_window()
{
    const std::array<float, 2> size = owner->window->get_size(false);
    const float width = view_width_share * size[0];
    const float height = view_height_share * size[1];
    request_size(width, height);
    owner->scene_framebuffer->resize(static_cast<int>(width), static_cast<int>(height), true);
    owner->view_size = {width, height};
    owner->camera->set_aspect(width / height);
    // A resized framebuffer holds nothing of the level until the scene is drawn into it again.
    owner->redraw = true;
}

void level_view::on_attach()
{
    request_position(0.0f, 20.0f);
    fit_to_window();
    owner->camera->set_fov(fov * degrees_to_radians);
    owner->camera->set_near(1.0f);
    owner->camera->set_far(1000.0f);
    double x = 0.0;
    double y = 0.0;
    glfwGetCursorPos(owner->window->handle, &x, &y);
    mouse = {static_cast<float>(x), static_cast<float>(y)};
    // The gizmo is drawn into this window and takes the mouse only where this window is hovered.
    gizmo::set_window(title.c_str());
}

void level_view::reset_selection()
{
    hovered_actor = hovered_sub1 = hovered_sub2 = -1;
    context_actor = -1;
}

void level_view::on_event(event& e)
{
    if (e.name == event_names::window_resize)
    {
        fit_to_window();
    }
    else if (e.name == event_names::level_loaded || e.name == event_names::level_unloaded)
    {
        reset_selection();
    }
    else if (e.name == event_names::input)
    {
        if (const auto* input = dynamic_cast<input_event*>(&e))
            on_input(*input);
    }
}

bool level_view::is_mouse_inside() const
{
    return is_inside(mouse);
}

bool level_view::is_inside(const std::array<float, 2>& point) const
{
    return content_min[0] < point[0] && point[0] < content_max[0] && content_min[1] < point[1] &&
           point[1] < content_max[1];
}

bool level_view::is_picture_uncovered_at(const std::array<float, 2>& point) const
{
    if (!is_inside(point))
        return false;
    const ImGuiContext* gui = ImGui::GetCurrentContext();
    if (gui == nullptr)
        return false;
    // The front-most window under the point takes the mouse, as the GUI finds its hovered window:
    // windows are kept back to front, and those not shown last frame or taking no mouse input
    // are passed over.
    const ImVec2 at(point[0], point[1]);
    for (int i = gui->Windows.Size - 1; i >= 0; --i)
    {
        const ImGuiWindow* window = gui->Windows[i];
        if (!window->Active || window->Hidden || (window->Flags & ImGuiWindowFlags_NoMouseInputs) != 0 ||
            !window->OuterRectClipped.Contains(at))
            continue;
        return window->RootWindow != nullptr && title == window->RootWindow->Name;
    }
    return false;
}

std::array<int, 2> level_view::pixel_at(const std::array<float, 2>& point) const
{
    // The picture shows the whole framebuffer scaled into the content rectangle, which is smaller
    // than the framebuffer by the window's padding: scale the offset, so that what is read is what
    // the user sees under the cursor, up to the picture's far edges.
    const int fb_width = owner->scene_framebuffer->width;
    const int fb_height = owner->scene_framebuffer->height;
    const float picture_width = content_max[0] - content_min[0];
    const float picture_height = content_max[1] - content_min[1];
    if (picture_width <= 0.0f || picture_height <= 0.0f || fb_width <= 0 || fb_height <= 0)
        return {0, 0};
    const float from_left = (point[0] - content_min[0]) * static_cast<float>(fb_width) / picture_width;
    const float from_top = (point[1] - content_min[1]) * static_cast<float>(fb_height) / picture_height;
    const int x = std::clamp(static_cast<int>(from_left), 0, fb_width - 1);
    const int y = std::clamp(fb_height - 1 - static_cast<int>(from_top), 0, fb_height - 1);
    return {x, y};
}

bool level_view::key_down(int key) const
{
    return key >= 0 && key < key_slots && key_time[static_cast<std::size_t>(key)] > 0.0f;
}

::level* level_view::level() const
{
    return owner != nullptr ? owner->level.get() : nullptr;
}

void level_view::on_input(const input_event& input)
{
    const double now = glfwGetTime();
    // A button belongs to what is under the pointer as it goes down or up.
    const std::array<float, 2> pointer = {input.x, input.y};
    switch (input.kind)
    {
    case input_kind::left_press:
        left_press_time = now;
        if (!is_picture_uncovered_at(pointer))
            press_outside = true;
        break;
    case input_kind::left_release:
    {
        // A press and its release that arrived between two frames are handled in one poll, a moment
        // apart: still a click.
        const bool pressed = left_press_time > 0.0;
        const double held = now - left_press_time;
        left_press_time = 0.0;
        if (level() != nullptr && is_picture_uncovered_at(pointer) && !press_outside && !owner->gizmo_busy &&
            !owner->placement.active() && pressed && held >= 0.0 && held < click_time)
            commit_selection();
        press_outside = false;
        break;
    }
    case input_kind::right_press:
        context_pick(pointer);
        break;
    case input_kind::key_press:
        if (input.key >= 0 && input.key < key_slots && !text_field_has_keyboard())
            key_time[static_cast<std::size_t>(input.key)] = static_cast<float>(now);
        break;
    case input_kind::key_release:
        // Always: a key held when a field took the keyboard is up again once let go.
        if (input.key >= 0 && input.key < key_slots)
            key_time[static_cast<std::size_t>(input.key)] = 0.0f;
        break;
    case input_kind::cursor_move:
        orbit_and_track(input.x, input.y);
        break;
    case input_kind::scroll:
        zoom(input.scroll);
        break;
    default:
        break;
    }
}

void level_view::orbit_and_track(float x, float y)
{
    if (!press_outside && !owner->gizmo_busy)
    {
        const double now = glfwGetTime();
        if (left_press_time != 0.0 && now - left_press_time > drag_delay && is_mouse_inside())
        {
            // Slower at narrow fields of view, so a drag turns the picture by about as much.
            const float speed = std::max(0.03f, (fov - 10.0f) / 160.0f);
            yaw -= (x - mouse[0]) * 0.005f * speed;
            pitch -= (y - mouse[1]) * 0.005f * speed;
            pitch = std::clamp(pitch, -pitch_limit, pitch_limit);
            if (yaw > two_pi)
                yaw -= two_pi;
            else if (yaw < -two_pi)
                yaw += two_pi;
            owner->camera->set_rotation(yaw, pitch);
            owner->camera->set_position(position);
            owner->redraw = true;
        }
        mouse = {x, y};
        owner->mouse_in_view = is_mouse_inside();
    }
    if (is_mouse_inside())
    {
        const std::array<int, 2> pixel = pixel_under_mouse();
        owner->mouse_pos = {static_cast<float>(pixel[0]), static_cast<float>(pixel[1])};
    }
    else
    {
        owner->mouse_pos = {0.0f, 0.0f};
    }
}

void level_view::zoom(double dy)
{
    // A wheel turned over a menu or a floating window above the picture is that window's.
    if (!is_picture_uncovered())
        return;
    const double step = std::max(0.01, (static_cast<double>(fov) - 1.0) / 109.0);
    fov = static_cast<float>(static_cast<double>(fov) + step * dy);
    fov = std::clamp(fov, 1.0f, 110.0f);
    owner->camera->set_fov(fov * degrees_to_radians);
    owner->camera->set_aspect((content_max[0] - content_min[0]) / (content_max[1] - content_min[1]));
    owner->redraw = true;
}

void level_view::fly()
{
    // Letters typed into a field are not flight, nor are keys held down when the field took them.
    if (text_field_has_keyboard())
        return;
    // S wins over W and D over A.
    const float forward = key_down(key_s) ? -1.0f : key_down(key_w) ? 1.0f : 0.0f;
    const float strafe = key_down(key_d) ? -1.0f : key_down(key_a) ? 1.0f : 0.0f;
    if (forward == 0.0f && strafe == 0.0f)
        return;
    // One unit per drawn frame, diagonals included.
    const float length = std::sqrt(forward * forward + strafe * strafe);
    const float v[3] = {strafe / length, 0.0f, forward / length};
    const matrix4 rotation = euler_angle_xyz(pitch, yaw, 0.0f);
    // position += R^T v, R column-major: R[i][j] is element (row j, column i).
    for (std::size_t i = 0; i < 3; ++i)
        position[i] += v[0] * rotation[i * 4 + 0] + v[1] * rotation[i * 4 + 1] + v[2] * rotation[i * 4 + 2];
    owner->camera->set_rotation(yaw, pitch);
    owner->camera->set_position(position);
    owner->redraw = true;
}

void level_view::draw()
{
    const ImVec2 region_min = ImGui::GetWindowContentRegionMin();
    const ImVec2 region_max = ImGui::GetWindowContentRegionMax();
    content_min = {window_pos[0] + region_min.x, window_pos[1] + region_min.y};
    content_max = {window_pos[0] + region_max.x, window_pos[1] + region_max.y};
    owner->view_rect = {content_min[0], content_min[1], content_max[0] - content_min[0],
                        content_max[1] - content_min[1]};

    if (level() == nullptr)
    {
        ImGui::SetCursorPos(ImVec2(window_size[0] * 0.5f, window_size[1] * 0.5f - 10.0f));
        ImGui::SetWindowFontScale(1.5f);
        ImGui::Text("Select a level to edit from the file menu");
        ImGui::SetWindowFontScale(1.0f);
        return;
    }

    if (is_mouse_inside())
    {
        fly();
        update_hovered_actor();
        draw_context_menu();
    }
    else if (is_context_menu_hovered())
    {
        // Near the picture's edges the menu reaches beyond it; over the menu it stays usable.
        draw_context_menu();
    }

    const auto id = static_cast<std::uintptr_t>(owner->scene_framebuffer->attachments[0]->id());
    ImGui::SetCursorPos(region_min);
    // The framebuffer's rows run bottom-up: flipped, the picture stands upright.
    ImGui::Image(reinterpret_cast<ImTextureID>(id), ImVec2(content_max[0] - content_min[0], content_max[1] - content_min[1]),
                 ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
    // Over the picture, inside this window: menus, popups and floating windows stand above it.
    gizmo::draw_into(ImGui::GetWindowDrawList());
}
}  // namespace zveditor
