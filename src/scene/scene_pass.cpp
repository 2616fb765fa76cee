#include "scene/scene_pass.h"

#include "log/log.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/shader.h"
#include "scene/gpu_mesh.h"
#include "scene/level.h"
#include "scene/render_actor.h"

#include <vector>

bool box_in_frustum(const std::array<std::array<float, 4>, 6>& planes, const std::array<float, 6>& box)
{
    for (const std::array<float, 4>& p : planes)
    {
        // The corner furthest along the plane's normal: when even it is outside, the whole box is.
        const float x = p[0] > 0.0f ? box[3] : box[0];
        const float y = p[1] > 0.0f ? box[4] : box[1];
        const float z = p[2] > 0.0f ? box[5] : box[2];
        if (p[0] * x + p[1] * y + p[2] * z < -p[3])
        {
            return false;
        }
    }
    return true;
}

bool run_gizmo_step(::level* level, const actor_ids& selection, camera& view_camera)
{
    if (level == nullptr || selection.index < 0 || static_cast<std::size_t>(selection.index) >= level->actors.size())
    {
        return false;
    }
    render_actor& selected = *level->actors[static_cast<std::size_t>(selection.index)];
    return selected.instance != nullptr && selected.step_gizmo(view_camera.get_view());
}

scene_pass_stats run_scene_pass(const scene_pass_input& input, std::array<float, 3>& pick_point, bool& redraw)
{
    scene_pass_stats stats;
    framebuffer& target = *input.scene_framebuffer;
    shader& program = *input.shader;
    camera& view_camera = *input.camera;

    target.bind();
    target.clear({scene_background, scene_background, scene_background, 1.0f}, 1.0f);
    program.use();

    // Copied before any getter can update the camera: culling uses the planes of the camera's last
    // update, and stays frozen where it was while the camera's frustum updating is off.
    const camera::plane_set planes = view_camera.planes;

    // OpenGL errors are asked for around the whole pass, not around each of thousands of draws.
    check_gl_error();
    if (input.level != nullptr)
    {
        // A copy: a draw must not see the list change under it.
        const std::vector<render_actor*> actors = input.level->get_actors();
        for (std::size_t i = 0; i < actors.size(); ++i)
        {
            if (i > 0 && input.culling && !box_in_frustum(planes, actors[i]->world_box))
            {
                ++stats.culled;
                continue;
            }
            const matrix4 view = view_camera.get_view();
            const matrix4 view_projection = view_camera.get_view_projection();
            actors[i]->draw(program, view, view_projection, false, nullptr);
            ++stats.drawn;
        }
    }

    if (input.import_preview != nullptr && input.mouse_in_view)
    {
        const float depth = target.read_depth(static_cast<int>(input.mouse_pos[0]),
                                              static_cast<int>(input.mouse_pos[1]), false);
        log_message("depth: %f\n", static_cast<double>(depth));
        const vector4 ndc = {2.0f * input.mouse_pos[0] / input.view_size[0] - 1.0f,
                             2.0f * input.mouse_pos[1] / input.view_size[1] - 1.0f, 2.0f * depth - 1.0f, 1.0f};
        const matrix4 projection = view_camera.get_projection();
        const matrix4 view = view_camera.get_view();
        const vector4 q = matrix_transform_vector(matrix_inverse(matrix_multiply(projection, view)), ndc);
        pick_point = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};

        const matrix4 placement = translation_matrix(pick_point);
        const matrix4 view_projection = view_camera.get_view_projection();
        input.import_preview->draw(program, view, view_projection, false, &placement);
        stats.preview_drawn = true;
    }
    check_gl_error();

    redraw = false;
    return stats;
}
