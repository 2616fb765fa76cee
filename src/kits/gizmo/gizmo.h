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
//
// The gizmo reads the mouse from ImGui's IO (MousePos, MouseDown[0], MouseClicked[0]) and draws into
// ImGui's foreground draw list. It keeps one drag at a time in process-wide state; main thread only.
// Scale always works along the model's own axes, whatever the mode. The hit tests and the drag math
// are plain functions in gizmo_math.h.
#include "kits/gizmo/gizmo_math.h"

namespace gizmo
{
// Starts the gizmo's frame; call after ImGui::NewFrame. A drag whose button went up ends here.
void begin_frame();
// A disabled gizmo neither draws nor reacts, and ends a drag in progress.
void enable(bool enabled);
// The screen rectangle (pixels, origin top-left) that clip space maps to.
void set_rect(float x, float y, float width, float height);
// Whether the mouse was over a handle (or a drag was going on) at the last manipulate() of this or
// the previous frame.
bool is_over();
// Whether a handle is being dragged.
bool is_using();
// Draws the gizmo for `model_matrix` (16 floats, column-major) and applies a drag to it in place.
// `view` and `projection` are column-major too. Returns true when the matrix was changed.
bool manipulate(const float* view, const float* projection, operation op, mode m, float* model_matrix);
}  // namespace gizmo
