#pragma once
// The scene's owner as the application builds it, for GL tests of the level scene: the editor's
// simple shader from the source tree, a scene framebuffer with picture and actor-ID attachments, a
// default texture, a camera, a texture cache, a definition cache and the context that points at
// them; a fresh copy of the default sample data as the game data directory (and working
// directory); and a headless ImGui context so the gizmo can run inside each pass. Anisotropic
// filtering follows the renderer as in the editor's window.
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/gl_test_context.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/scene_context.h"
#include "scene/scene_pass.h"
#include "scene/texture_cache.h"
#include "gamedata/actor_definition_cache.h"
#include "support/temp_dir.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class level;
class render_actor;

namespace support
{
constexpr int scene_width = 320;
constexpr int scene_height = 240;
constexpr std::int32_t background_id = 8421504;

class scene_test : public gl_test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Points the camera from `eye` at `target` (never straight up or down).
    void look_from(const vector3& eye, const vector3& target);

    // One GUI frame holding the gizmo's step and one scene pass of `level_to_draw` with the
    // fixture's settings.
    scene_pass_stats pass(::level* level_to_draw);
    // Clears the scene framebuffer and draws one object into it as the pass draws level objects.
    void draw_alone(render_actor& actor);
    // The GUI frame's mouse, in ImGui's screen pixels (top-left origin), and its left button.
    void set_mouse(float x, float y, bool down);

    // Actor-ID attachment at a pixel (bottom-left origin) of the last pass.
    std::int32_t id_at(int x, int y);
    std::array<unsigned char, 3> picture_at(int x, int y);
    // The framebuffer pixel (bottom-left origin) where a world point lands; false when it is
    // behind the eye or off the picture.
    bool project(const vector3& world, int& out_x, int& out_y);

    // Every file under the game data directory's "data", path to bytes (backups left out).
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> data_files() const;

    std::unique_ptr<temp_dir> m_game_dir;
    std::unique_ptr<scoped_cwd> m_cwd;
    actor_ids m_selected;
    gizmo_op m_gizmo_operation = gizmo_op::translate;
    std::unique_ptr<::camera> m_camera;
    std::unique_ptr<::texture_cache> m_textures;
    std::unique_ptr<texture> m_default_texture;
    std::unique_ptr<actor_definition_cache> m_definitions;
    scene_context m_context;
    std::unique_ptr<::shader> m_shader;
    std::unique_ptr<framebuffer> m_framebuffer;
    std::vector<std::unique_ptr<texture>> m_attachments;
    scene_pass_input m_input;
    std::array<float, 3> m_pick_point{};
    bool m_redraw = true;
    float m_mouse_x = -1.0f;
    float m_mouse_y = -1.0f;
    bool m_mouse_down = false;
};

// The default sample set's valley: thirty placed actors.
constexpr const char* valley_path = "data/levels/Sample_Valley/Valley.atr";
}  // namespace support
