/*
 * Builds the GL scene that level tests draw into, and gives them helpers to aim the camera, run
 * one editor frame and read pixels back. SetUp writes a fresh copy of the default sample data into
 * a temporary game directory and makes it the working directory and data path. It then builds the
 * camera, caches, default texture, shader and a four-attachment framebuffer, and points both the
 * scene context and the pass input at them. pass needs the ImGui context from SetUp, because the
 * gizmo step runs inside its frame before run_scene_pass. id_at, picture_at and project then read
 * that pass's attachments in bottom-left pixel coordinates, and TearDown releases everything
 * before the base GL teardown.
 */
#include "scene/scene_fixture.h"

#include "gamedata/game_path.h"
#include "kits/gizmo/gizmo.h"
#include "sample_data.h"
#include "scene/render_actor.h"

#include <GL/glew.h>
#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace support
{
void scene_test::SetUp()
{
    gl_test::SetUp();
    // A fatal failure in the base setup stops here, since every step below issues GL calls.
    if (HasFatalFailure())
        return;
    // As the editor's window does, so that a pass costs here what it costs in the editor.
    fit_texture_anisotropy_to_renderer();

    m_game_dir = std::make_unique<temp_dir>();
    sample_data_summary summary;
    // Each test writes its own copy into its own temporary directory, so files one test edits
    // never reach another.
    ASSERT_TRUE(write_sample_data(m_game_dir->str(), sample_data_options{}, summary));
    m_cwd = std::make_unique<scoped_cwd>(m_game_dir->path());
    set_game_data_path(m_game_dir->str());
    // The cached listings are dropped so that later lookups list this copy and not a directory
    // from an earlier test.
    forget_game_file_listings();

    // The aspect 320 / 240 matches the framebuffer; the last argument, 1000, is the distance the
    // preview test expects when a pick lands on empty background.
    m_camera = std::make_unique<::camera>(1.2f, static_cast<float>(scene_width) / scene_height, 0.1f, 1000.0f);
    m_textures = std::make_unique<::texture_cache>();
    const unsigned char grey[16] = {200, 200, 200, 255, 200, 200, 200, 255, 200, 200, 200, 255, 200, 200, 200, 255};
    // A 2 x 2 opaque grey texture, used for objects whose own texture is missing or refused.
    m_default_texture = std::make_unique<texture>(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, true, grey);
    m_definitions = std::make_unique<actor_definition_cache>();
    // The context keeps raw pointers to these fixture members, so every level and render object
    // built with it must be destroyed before TearDown here resets them; the subclasses reset their
    // levels first.
    m_context.selected_ids = &m_selected;
    m_context.gizmo_operation = &m_gizmo_operation;
    m_context.camera = m_camera.get();
    m_context.textures = m_textures.get();
    m_context.default_texture = m_default_texture.get();
    m_context.definitions = m_definitions.get();

    m_shader = std::make_unique<::shader>(std::string(ZV_SOURCE_DIR) + "/editor_data");
    // Attribute locations are fixed before the shaders are loaded: position 0, normal 1, texture
    // coordinates 2.
    m_shader->bind_attribute("position", 0);
    m_shader->bind_attribute("normal", 1);
    m_shader->bind_attribute("texc", 2);
    ASSERT_TRUE(m_shader->load("shaders/simple.vsh", "shaders/simple.fsh"));

    m_framebuffer = std::make_unique<framebuffer>(scene_width, scene_height, true);
    // Four RGB colour attachments: the tests read attachment 0 as the picture and attachment 1 as
    // the actor IDs.
    for (int i = 0; i < 4; ++i)
    {
        m_attachments.push_back(
            std::make_unique<texture>(scene_width, scene_height, GL_RGB, GL_UNSIGNED_BYTE, true, nullptr));
        // m_attachments owns the textures while the framebuffer only points at them, which is why
        // TearDown resets the framebuffer before clearing the list.
        m_framebuffer->attachments.push_back(m_attachments.back().get());
    }
    m_input.scene_framebuffer = m_framebuffer.get();
    m_input.shader = m_shader.get();
    m_input.camera = m_camera.get();
    m_input.view_size = {static_cast<float>(scene_width), static_cast<float>(scene_height)};

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    // A headless ImGui context with a fixed display size and frame time and no ini file; the font
    // atlas is built here once so that NewFrame in pass can run without a renderer backend.
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(scene_width), static_cast<float>(scene_height));
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

void scene_test::TearDown()
{
    // The context is absent when SetUp stopped before creating it.
    if (ImGui::GetCurrentContext() != nullptr)
    {
        gizmo::enable(true);
        ImGui::DestroyContext();
    }
    glDisable(GL_DEPTH_TEST);
    // The framebuffer goes before the attachment textures it points at, and the working-directory
    // guard is released before the temporary directory is removed.
    m_framebuffer.reset();
    m_attachments.clear();
    m_shader.reset();
    m_textures.reset();
    m_default_texture.reset();
    m_definitions.reset();
    m_cwd.reset();
    m_game_dir.reset();
    gl_test::TearDown();
}

void scene_test::look_from(const vector3& eye, const vector3& target)
{
    vector3 d = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Unit direction from eye to target; looking straight up or down would leave the yaw
    // undefined.
    d = {d[0] / l, d[1] / l, d[2] / l};
    // The camera's line of sight is (sin yaw cos pitch, -sin pitch, -cos yaw cos pitch).
    m_camera->set_rotation(std::atan2(d[0], -d[2]), std::asin(-d[1]));
    // The camera takes the negated eye as its position.
    m_camera->set_position({-eye[0], -eye[1], -eye[2]});
    m_camera->update();
}

void scene_test::set_mouse(float x, float y, bool down)
{
    m_mouse_x = x;
    m_mouse_y = y;
    m_mouse_down = down;
}

scene_pass_stats scene_test::pass(::level* level_to_draw)
{
    ImGuiIO& io = ImGui::GetIO();
    // The mouse set by set_mouse feeds this frame, so the gizmo step sees hovers and presses.
    io.MousePos = ImVec2(m_mouse_x, m_mouse_y);
    io.MouseDown[0] = m_mouse_down;
    ImGui::NewFrame();
    gizmo::begin_frame();
    gizmo::enable(true);
    gizmo::set_rect(0.0f, 0.0f, static_cast<float>(scene_width), static_cast<float>(scene_height));
    // The gizmo steps before the pass, as in the editor's frame.
    (void)run_gizmo_step(level_to_draw, m_selected, *m_camera);
    m_input.level = level_to_draw;
    // Forced on so that every call draws; the pass is expected to clear it, which is checked
    // below.
    m_redraw = true;
    const scene_pass_stats stats = run_scene_pass(m_input, m_pick_point, m_redraw);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Closes the frame opened by NewFrame, which must happen before the next pass opens another.
    ImGui::Render();
    EXPECT_FALSE(m_redraw);
    return stats;
}

void scene_test::draw_alone(render_actor& actor)
{
    m_framebuffer->bind();
    m_framebuffer->clear({scene_background, scene_background, scene_background, 1.0f}, 1.0f);
    m_shader->use();
    // A single object without the pass, so there is no culling, no gizmo and no level.
    actor.draw(*m_shader, m_camera->get_view(), m_camera->get_view_projection(), false, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::int32_t scene_test::id_at(int x, int y)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer->fbo());
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    unsigned char rgb[3] = {0, 0, 0};
    // An alignment of 1 lets a single 3-byte RGB pixel be written into the 3-byte buffer without
    // padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return decode_id_colour(rgb);
}

std::array<unsigned char, 3> scene_test::picture_at(int x, int y)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer->fbo());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    std::array<unsigned char, 3> rgb{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return rgb;
}

bool scene_test::project(const vector3& world, int& out_x, int& out_y)
{
    const vector4 clip = matrix_transform_vector(m_camera->get_view_projection(), {world[0], world[1], world[2], 1.0f});
    // A clip w of zero or less means the point is at or behind the eye.
    if (clip[3] <= 0.0f)
        return false;
    // Example: a point at the centre of view has NDC x = 0, which gives (0 * 0.5 + 0.5) * 320 =
    // 160.
    const float x = (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(scene_width);
    const float y = (clip[1] / clip[3] * 0.5f + 0.5f) * static_cast<float>(scene_height);
    if (x < 0.0f || y < 0.0f || x >= static_cast<float>(scene_width) || y >= static_cast<float>(scene_height))
        return false;
    out_x = static_cast<int>(x);
    out_y = static_cast<int>(y);
    return true;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> scene_test::data_files() const
{
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(m_game_dir->path() / "data"))
    {
        // Backups are left out, so the snapshot holds only the data files themselves.
        if (!e.is_regular_file() || e.path().extension() == ".editorbak")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(e.path().string(),
                           std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // Sorted by path, so two snapshots compare element by element whatever order the directory
    // walk took.
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace support
