// The application's lifecycle: start-up, the frame that the main loop runs, level loading and
// shutdown. Event handling is in application_events.cpp, the configuration files in application.cpp.
#include "app/application.h"

#include "core/background_tasks.h"
#include "core/catalogue.h"
#include "app/window.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "kits/debug_draw/debug_draw.h"
#include "kits/gizmo/gizmo.h"
#include "log/log.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "scene/scene_pass.h"
#include "scene/texture_cache.h"
#include "panel/ui_panel.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace zveditor
{
namespace
{
constexpr int scene_attachment_count = 4;  // 0 the picture, 1 the actor IDs, 2 and 3 spare

// The default texture's 2 x 2 pixels, pixel (x, y) at byte 4 (x + 2y): a purple left column and a
// light grey, partly transparent right column.
constexpr unsigned char default_texture_pixels[16] = {
    100, 20, 200, 255, 210, 210, 210, 210,
    100, 20, 200, 255, 210, 210, 210, 210,
};

void mix(std::size_t& hash, std::string_view bytes)
{
    hash ^= std::hash<std::string_view>()(bytes) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
}

template <typename T>
void mix_vector(std::size_t& hash, const ImVector<T>& items)
{
    mix(hash, std::string_view(reinterpret_cast<const char*>(items.Data), sizeof(T) * static_cast<std::size_t>(items.Size)));
}

// A fingerprint of what the GUI drew in the last frame: every vertex, index and draw command. The
// scene picture and the previews are textures that the commands only name; their content is
// followed through the redraw request and the panels' animating flag. The main menu bar is left
// out: its frame-rate readout measures the loop itself and changes with every frame; the rest of it
// changes only with input (its menus are windows of their own) or a task's progress.
std::size_t gui_picture()
{
    std::size_t hash = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr || !data->Valid)
        return hash;
    mix(hash, std::string_view(reinterpret_cast<const char*>(&data->DisplaySize), sizeof(data->DisplaySize)));
    for (int i = 0; i < data->CmdListsCount; ++i)
    {
        const ImDrawList* list = data->CmdLists[i];
        if (list->_OwnerName != nullptr && std::string_view(list->_OwnerName) == "##MainMenuBar")
            continue;
        mix_vector(hash, list->VtxBuffer);
        mix_vector(hash, list->IdxBuffer);
        for (const ImDrawCmd& command : list->CmdBuffer)
        {
            const ImVec4 clip = command.ClipRect;
            const std::uintptr_t fields[] = {reinterpret_cast<std::uintptr_t>(command.TextureId), command.VtxOffset,
                                             command.IdxOffset, command.ElemCount,
                                             reinterpret_cast<std::uintptr_t>(command.UserCallback)};
            mix(hash, std::string_view(reinterpret_cast<const char*>(&clip), sizeof(clip)));
            mix(hash, std::string_view(reinterpret_cast<const char*>(fields), sizeof(fields)));
        }
    }
    return hash;
}

bool any_input_held()
{
    const ImGuiIO& io = ImGui::GetIO();
    return std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool down) { return down; }) ||
           std::any_of(std::begin(io.KeysDown), std::end(io.KeysDown), [](bool down) { return down; });
}
}  // namespace

bool application::init()
{
    if (!load_config())
        return false;

    window = std::make_unique<zveditor::window>(this, config.res_x, config.res_y);
    if (!window->is_open())
    {
        window.reset();
        return false;
    }
    glfwSetWindowPos(window->handle, config.pos_x, config.pos_y);

    // From here on the game data directory is the working directory.
    catalogue = std::make_unique<::catalogue>(config.game_data_path);

    shader = std::make_unique<::shader>(config.editor_data_path);
    shader->bind_attribute("position", 0);
    shader->bind_attribute("normal", 1);
    shader->bind_attribute("texc", 2);
    if (!shader->load("shaders/simple.vsh", "shaders/simple.fsh"))
    {
        shader.reset();
        return false;
    }

    const std::array<float, 2> size = window->get_size(true);
    scene_framebuffer = std::make_unique<framebuffer>(static_cast<int>(size[0] * 0.75f), static_cast<int>(size[1] * 0.7f), true);
    for (int i = 0; i < scene_attachment_count; ++i)
    {
        scene_attachments.push_back(std::make_unique<texture>(static_cast<int>(size[0]), static_cast<int>(size[1]),
                                                              GL_RGB, GL_UNSIGNED_BYTE, true, nullptr));
        scene_framebuffer->attachments.push_back(scene_attachments.back().get());
    }

    default_texture = std::make_unique<texture>(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, true, default_texture_pixels);
    default_texture->bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    texture_cache = std::make_unique<::texture_cache>();
    scene.camera = camera.get();
    scene.textures = texture_cache.get();
    scene.default_texture = default_texture.get();
    scene.definitions = &catalogue->definitions();
    return true;
}

void application::add_panel(ui_panel* panel)
{
    panels.push_back(panel);
    panel->owner = this;
    panel->on_attach();
}

texture* application::get_texture(const std::string& path)
{
    return texture_cache != nullptr ? texture_cache->get_texture(path) : nullptr;
}

void application::load_level(const std::string& path)
{
    if (level != nullptr)
    {
        level.reset();
        send_event(this, event_names::level_unloaded);
    }

    level = std::make_unique<::level>(&scene);
    if (!level->load(path))
        level.reset();
    send_event(this, event_names::level_loaded);
    redraw = true;
}

int application::run()
{
    begin_frames();
    while (window->is_open())
    {
        frame();
        wait_while_idle();
    }
    end_frames();
    return 0;
}

void application::begin_frames()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Every triangle is drawn from both sides: face culling stays off.
    m_debug_draw = std::make_unique<DDRenderInterfaceNull>();
    dd::initialize(m_debug_draw.get());
}

void application::end_frames()
{
    dd::shutdown();
    m_debug_draw.reset();
}

void application::wait_while_idle()
{
    if (!window->is_open() || !may_wait())
        return;
    // While the main thread waits here nothing of the editor's own can change; events (input, a
    // close request, an exposed window) end the wait. What else could change the picture is the log,
    // which any thread may write to: it is looked at whenever the wait times out, and the frame is
    // drawn again only when it changed. A text field's blinking cursor ends the wait when it is due
    // to turn on or off.
    const double start = glfwGetTime();
    while (window->is_open())
    {
        const double left = m_wait_limit - (glfwGetTime() - start);
        if (left <= 0.0)
        {
            m_idle.after_blink();
            break;
        }
        if (window->wait_events(std::min(idle_wait_seconds, left)))
        {
            m_idle.after_wait(true);
            break;
        }
        if (get_logger()->kept_total() != m_log_seen)
            break;
    }
    m_frame_clock.waited(glfwGetTime() - start);
}

bool application::may_wait()
{
    frame_activity activity;
    const std::uint64_t inputs = window->input_count();
    activity.input_arrived = inputs != m_inputs_seen;
    m_inputs_seen = inputs;
    activity.input_held = any_input_held();
    const std::size_t picture = gui_picture();
    activity.picture_changed = picture != m_picture;
    m_picture = picture;
    activity.animating = animating;
    m_wait_limit = std::numeric_limits<double>::infinity();
    const ImGuiContext* gui = ImGui::GetCurrentContext();
    if (ImGui::GetIO().WantTextInput && ImGui::GetIO().ConfigInputTextCursorBlink && gui != nullptr)
        m_wait_limit = cursor_blink_wait(static_cast<double>(gui->InputTextState.CursorAnim));
    activity.redraw_requested = redraw;
    activity.level_pending = !pending_level.empty();
    activity.task_running = cache_task.running || restore_task.running;
    // The tasks log from their threads, and so does a test run's watcher, which may wait for minutes
    // while nothing else changes: the wait looks at the log (wait_while_idle), so it holds no frames.
    activity.import_placing = placement.preview() != nullptr;
    const std::size_t log = get_logger()->kept_total();
    activity.log_changed = log != m_log_seen;
    m_log_seen = log;
    return m_idle.after_frame(activity);
}

void application::frame()
{
    m_frame_clock.frame_started(glfwGetTime());
    animating = false;
    if (!pending_level.empty())
    {
        load_level(pending_level);  // its "level_loaded" clears the selection
        pending_level.clear();
    }

    if (cache_task.running && poll_task(*catalogue, cache_task))
        send_event(this, event_names::actor_caching_completed);

    if (restore_task.running && poll_task(*catalogue, restore_task))
    {
        // Every cached definition may be older than its file now; saving one would write its
        // pre-restore edits back over the restored file. The open level goes, the cache forgets
        // every definition, and the level is read again from the restored files. A definition
        // still held elsewhere (an import preview) stays alive with its holder; the import
        // browser rebuilds its previews from the fresh files on "backup_restore_completed".
        std::string reload_path;
        if (level != nullptr && level->definition != nullptr)
            reload_path = level->definition->file_path;
        if (level != nullptr)
        {
            level.reset();
            send_event(this, event_names::level_unloaded);
        }
        catalogue->definitions().clear();
        send_event(this, event_names::backup_restore_completed);
        if (!reload_path.empty())
            load_level(reload_path);
    }

    window->poll_events();
    window->new_frame();

    gizmo::begin_frame();
    gizmo::enable(true);
    if (view_rect[2] > 0.0f && view_rect[3] > 0.0f)
        gizmo::set_rect(view_rect[0], view_rect[1], view_rect[2], view_rect[3]);
    else
        gizmo::set_rect(0.0f, 0.0f, static_cast<float>(scene_framebuffer->width),
                        static_cast<float>(scene_framebuffer->height));

    const render_actor* selected = selected_actor();
    gizmo_busy = selected != nullptr && selected->instance != nullptr && (gizmo::is_over() || gizmo::is_using());
    // The gizmo steps in every frame (its handles are the GUI's to draw); the scene is drawn again
    // only when the step moved the instance, or when the selection, and with it the tinted object,
    // is not the one the last pass drew.
    if (run_gizmo_step(level.get(), selected_ids, *camera))
        redraw = true;
    if (selected_ids.index != m_drawn_selection)
        redraw = true;
    if (placement.preview() != nullptr)
        redraw = true;

    if (redraw)
        scene_pass();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    for (ui_panel* panel : panels)
        panel->show();

    window->end_frame();
    placement.end_frame();
}

void application::scene_pass()
{
    scene_pass_input input;
    input.scene_framebuffer = scene_framebuffer.get();
    input.shader = shader.get();
    input.camera = camera.get();
    input.level = level.get();
    input.culling = culling;
    input.import_preview = placement.preview().get();
    input.mouse_in_view = mouse_in_view;
    input.mouse_pos = mouse_pos;
    input.view_size = view_size;
    run_scene_pass(input, placement.pick_point(), redraw);
    m_drawn_selection = selected_ids.index;
    dd::flush(0, dd::flags::all_but_depth);
}

void application::shutdown()
{
    m_test_run.finish_before_exit();
    get_logger()->stop_keeping();

    // An import still held keeps its preview's GPU meshes, which go while the context exists.
    placement.end();
    level.reset();
    texture_cache.reset();
    default_texture.reset();
    scene_framebuffer.reset();
    scene_attachments.clear();
    shader.reset();
    catalogue.reset();
    scene.textures = nullptr;
    scene.default_texture = nullptr;
    scene.definitions = nullptr;

    if (window != nullptr)
    {
        const std::array<float, 2> size = window->get_size(false);
        const std::array<float, 2> position = window->get_position();
        window.reset();
        write_config_files(size[0], size[1], position[0], position[1]);
    }
}
}  // namespace zveditor
