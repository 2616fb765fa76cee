#pragma once
// The level view "Level View": the 3D viewport left of the sidebar, below the menu bar and above the
// bottom panel. It shows colour attachment 0 of the scene framebuffer, turns input events into
// camera movement (orbit by dragging with the left button, zoom with the wheel, flight with W, A, S,
// D), tells the application where the mouse is in framebuffer pixels, and picks and selects actors
// (level_view_picking.cpp). Without a level it shows a hint instead of the picture.
//
// Coordinates: `mouse`, `content_min` and `content_max` are window pixels (origin top-left), as the
// cursor events give them; the pixel under the mouse is a scene-framebuffer pixel (origin
// bottom-left), scaled from the picture to the framebuffer's size.
#include "panel/ui_panel.h"

#include <array>
#include <cstdint>

class level;

namespace zveditor
{
class level_view : public ui_panel
{
public:
    // Key codes with a slot in `key_time`: GLFW's 0..347. Others (-1 for an unknown key, the Menu
    // key 348) are not tracked; their events still reach every receiver.
    static constexpr int key_slots = 348;

    level_view();
    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;

    // Strictly inside the content rectangle (an edge is outside), by the stored `mouse`.
    bool is_mouse_inside() const;
    // The same for any window point.
    bool is_inside(const std::array<float, 2>& point) const;
    // Inside, and no menu, popup or other GUI window stands over the picture at `point` (as the GUI
    // laid its windows out in the last frame, which is what the user sees): only then is a press
    // there meant for the view. Buttons are judged at the pointer of their own event, since the
    // stored `mouse` stands still while the gizmo is hovered.
    bool is_picture_uncovered_at(const std::array<float, 2>& point) const;
    // The same at the stored `mouse`.
    bool is_picture_uncovered() const { return is_picture_uncovered_at(mouse); }
    // The scene-framebuffer pixel that the picture shows under `point`, origin bottom-left, clamped
    // to the framebuffer; pixel_under_mouse is that under the stored `mouse`.
    std::array<int, 2> pixel_at(const std::array<float, 2>& point) const;
    std::array<int, 2> pixel_under_mouse() const { return pixel_at(mouse); }
    // Whether a key is held (pressed or repeating, not yet released); false for codes without a slot.
    bool key_down(int key) const;
    // The application's open level, looked up at each call: the view keeps no pointer to it.
    ::level* level() const;

    // Picking, selection and the context menu (level_view_picking.cpp).
    void update_hovered_actor();
    void commit_selection();
    void draw_context_menu();
    // The right press at `pointer`, the pointer of the press event.
    void context_pick(const std::array<float, 2>& pointer);
    // Whether the pointer is over the open context menu, as the GUI found the hovered window at the
    // start of this frame: the menu may reach beyond the picture near its edges.
    bool is_context_menu_hovered() const;

    std::array<float, 2> content_min{};
    std::array<float, 2> content_max{};
    std::int32_t context_actor = -1;
    std::int32_t hovered_actor = -1;
    std::int32_t hovered_sub1 = -1;
    std::int32_t hovered_sub2 = -1;
    std::array<float, 2> mouse{};
    float yaw = 0.0f;                  // radians
    float pitch = 0.0f;                // radians
    std::array<float, 3> position{};   // the camera's: the negated eye point
    float fov = 65.0f;                 // degrees
    // glfwGetTime of the left press; 0 while the button is up. A double, as the release's time is:
    // a press and its release handled in one poll are microseconds apart, far below a float's step
    // once the editor has run a while.
    double left_press_time = 0.0;
    // Last press or repeat that reached the view (none while a text field has the keyboard); 0 while up.
    std::array<float, key_slots> key_time{};
    bool press_outside = false;  // the left press in progress did not land on the uncovered picture

private:
    // Framebuffer, view size and camera aspect follow a new window size: 0.8 of its width by 0.7 of
    // its height (start-up makes the first framebuffer 0.75 by 0.7 of the window).
    void fit_to_window();
    void on_input(const class input_event& input);
    void orbit_and_track(float x, float y);
    void zoom(double dy);
    void fly();
    void reset_selection();
};
}  // namespace zveditor
