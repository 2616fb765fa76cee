#pragma once
// A transform gizmo drawn with Dear ImGui: axis arrows (translate), rotation rings (rotate) and
// scale handles (scale), red, green and blue for x, y and z, the hovered or dragged handle yellow.
// Dragging a handle changes the model matrix so that the grabbed point stays under the mouse.
//
// Usage, once per GUI frame, between ImGui::NewFrame and ImGui::Render:
//
//     gizmo::begin_frame();
//     gizmo::enable(true);
//     gizmo::set_rect(0.0f, 0.0f, view_width, view_height);  // screen pixels of the 3D picture
//     bool busy = gizmo::is_over() || gizmo::is_using();     // as of the last manipulate()
//     ...
//     float model[16] = ...;                                  // column-major, column vectors
//     if (gizmo::manipulate(view, projection, gizmo::operation::translate, gizmo::mode::world, model))
//         /* model changed */;
//     ...
//     gizmo::draw_into(ImGui::GetWindowDrawList());           // later, inside the window it belongs to
//
// The gizmo reads the mouse from ImGui's IO (MousePos, MouseDown[0], MouseClicked[0]). It draws only
// when asked, into the draw list it is given: drawn into the list of the window that shows the 3D
// picture, it stays below menus, popups and other windows that stand over that window. Once told its
// window (set_window), it takes the mouse only where ImGui finds that window hovered, so a handle
// under a popup or another window can be neither hovered nor grabbed. It keeps one drag at a time in
// process-wide state; main thread only.
// Scale always works along the model's own axes, whatever the mode. The hit tests and the drag math
// are plain functions in gizmo_math.h.
#include "kits/gizmo/gizmo_math.h"

struct ImDrawList;

namespace gizmo
{
// Starts the gizmo's frame; call after ImGui::NewFrame. A drag whose button went up ends here.
void begin_frame();
// A disabled gizmo neither draws nor reacts, and ends a drag in progress.
void enable(bool enabled);
// The screen rectangle (pixels, origin top-left) that clip space maps to.
void set_rect(float x, float y, float width, float height);
// The name of the ImGui window the gizmo is drawn in; null or empty takes the mouse anywhere in
// the rectangle. A drag in progress goes on wherever the mouse goes.
void set_window(const char* window_name);
// Whether the mouse was over a handle (or a drag was going on) at the last manipulate() of this or
// the previous frame.
bool is_over();
// Whether a handle is being dragged.
bool is_using();
// Lays out the gizmo for `model_matrix` (16 floats, column-major) and applies a drag to it in place.
// `view` and `projection` are column-major too. Returns true when the matrix was changed.
bool manipulate(const float* view, const float* projection, operation op, mode m, float* model_matrix);
// Draws the handles of this frame's last manipulate() into `list`; nothing when manipulate() was
// not called since begin_frame().
void draw_into(ImDrawList* list);
}  // namespace gizmo
