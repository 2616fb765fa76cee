#pragma once
// The scene pass: renders the open level into the scene framebuffer from the camera, culls actor
// instances by their world boxes against the camera's frustum planes, writes every drawn object's
// index into the actor-ID attachment for picking and, while an import is dragged over the level
// view, finds the world point under the mouse and draws the dragged preview there.
//
// The application's frame calls it only in frames that want a redraw: something it draws changed.
// The gizmo on the selected instance is not part of it: its step (run_gizmo_step) runs in every GUI
// frame, after the gizmo's frame has begun with the level view picture's screen rectangle, and its
// handles are drawn by the GUI, so a selected actor that nothing moves costs no pass. The pass
// keeps nothing between frames. Main thread only, with the GL context current. The scene
// framebuffer stays bound afterwards; the frame binds the default framebuffer itself.
#include <array>
#include <cstddef>

class camera;
class framebuffer;
struct actor_ids;
class level;
class render_actor;
class shader;

struct scene_pass_input
{
    framebuffer* scene_framebuffer = nullptr;  // not owned
    ::shader* shader = nullptr;                // not owned: the simple shader
    ::camera* camera = nullptr;                // not owned
    ::level* level = nullptr;                  // not owned; null when no level is open
    bool culling = true;
    render_actor* import_preview = nullptr;    // not owned; the import being placed, or null
    bool mouse_in_view = false;
    std::array<float, 2> mouse_pos{};          // level view picture pixels, origin bottom-left
    std::array<float, 2> view_size{};          // level view picture size in pixels
};

// What one pass did, for tests and measurements.
struct scene_pass_stats
{
    std::size_t drawn = 0;   // render objects of the level drawn, object 0 included
    std::size_t culled = 0;  // instance objects skipped by the frustum test
    bool preview_drawn = false;
};

// The grey that every attachment is cleared to; read back from an 8-bit actor-ID attachment it
// decodes to 8421504, an index no render object has.
constexpr float scene_background = 0.5f;

// One pass. `pick_point` is written only when the preview is placed under the mouse; `redraw` is
// cleared at the end.
scene_pass_stats run_scene_pass(const scene_pass_input& input, std::array<float, 3>& pick_point, bool& redraw);

// The culling test: false when the box (min x, y, z, max x, y, z) lies wholly outside one of the
// six planes (a, b, c, d), normals pointing inwards. A box touching a plane counts as inside.
bool box_in_frustum(const std::array<std::array<float, 4>, 6>& planes, const std::array<float, 6>& box);

// The gizmo's step on the render object of `level` that `selection` names, when it has an actor
// instance (render_actor::step_gizmo, with the camera's view); nothing otherwise (no level, no or
// another kind of selection). True when the instance's model changed, by a drag or since it was
// last drawn: the scene must be drawn again.
bool run_gizmo_step(::level* level, const actor_ids& selection, camera& view_camera);
