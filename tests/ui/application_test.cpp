// The editor in its real window: levels loaded and drawn, actor IDs, culling keys, saving, the
// hint after a failed load, the configuration written at closing, and the restore of backups.
#include "ui/editor_fixture.h"

#include "core/catalogue.h"
#include "app/window.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_variables.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "log/log.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "scene/texture_cache.h"
#include "support/log_capture.h"
#include "ui/level_view.h"
#include "ui/level_window.h"
#include "ui/panels.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{
using EditorTest = support::editor_test;
using support::non_grey_pixels;

constexpr std::int32_t background_id = 8421504;

std::vector<char> file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::int32_t> ids_in(const std::vector<std::uint8_t>& pixels)
{
    std::set<std::int32_t> ids;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
        ids.insert(pixels[i] + 256 * pixels[i + 1] + 65536 * pixels[i + 2]);
    return ids;
}

std::array<float, 3> box_centre(const render_actor& actor)
{
    const auto& b = actor.world_box;
    return {(b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f};
}

// Points the camera from `eye` with the given angles.
void look(zveditor::application& app, const std::array<float, 3>& eye, float yaw, float pitch)
{
    app.camera->set_rotation(yaw, pitch);
    app.camera->set_position({-eye[0], -eye[1], -eye[2]});
}

std::vector<fs::path> backups_under(const std::string& dir)
{
    std::vector<fs::path> found;
    for (const auto& item : fs::recursive_directory_iterator(dir))
        if (item.is_regular_file() && item.path().extension() == ".editorbak")
            found.push_back(item.path());
    return found;
}

fs::path without_backup_suffix(const fs::path& backup)
{
    const std::string text = backup.string();
    return text.substr(0, text.size() - std::string(".editorbak").size());
}
}  // namespace

TEST_F(EditorTest, LoadLevelThenAFrameGivesTheLevelsRenderObjects)
{
    const sample_level& chosen = busiest_level();
    ASSERT_GT(chosen.instance_count, 10u);
    zveditor::load_level_event request(chosen.path);
    app->on_event(request);
    EXPECT_EQ(app->pending_level, chosen.path);
    EXPECT_EQ(app->level, nullptr);
    frame();

    ASSERT_NE(app->level, nullptr);
    EXPECT_TRUE(app->pending_level.empty());
    EXPECT_EQ(app->selected_ids.index, -1);
    ASSERT_EQ(app->level->actors.size(), chosen.instance_count + 1);
    for (std::size_t i = 0; i < app->level->actors.size(); ++i)
        EXPECT_EQ(app->level->actors[i]->index, static_cast<std::int32_t>(i));
    EXPECT_EQ(app->level->actors[0]->instance, nullptr);
    EXPECT_EQ(zveditor::ui_panels().level_view->level(), app->level.get());
    EXPECT_TRUE(recorder->saw("level_loaded"));
    EXPECT_FALSE(recorder->saw("level_unloaded"));

    // Drawn: the picture is no longer the grey it was cleared to, and the level view shows it.
    EXPECT_GT(non_grey_pixels(read_attachment(0)), 1000u);
    EXPECT_GT(scene_pixels_on_screen(), 10000u);

    // A second level replaces the first, announced to every panel.
    recorder->events.clear();
    load(summary.levels.front().path == chosen.path ? summary.levels.back().path : summary.levels.front().path);
    EXPECT_TRUE(recorder->saw("level_unloaded"));
    EXPECT_TRUE(recorder->saw("level_loaded"));
}

TEST_F(EditorTest, ActorIdsAtProjectedCentresOfInstancesEqualTheirIndices)
{
    load(busiest_level().path);
    ASSERT_NE(app->level, nullptr);
    frame();  // every object drawn once: world boxes include rotation and scale

    const std::vector<render_actor*> actors = app->level->get_actors();
    int checked = 0;
    for (std::size_t i = 1; i < actors.size() && checked < 6; i += 4)
    {
        const render_actor& actor = *actors[i];
        if (actor.meshes.empty())
            continue;
        SCOPED_TRACE("render object " + std::to_string(i));
        // From straight above, close to the object's top, so that nothing else stands between.
        const std::array<float, 3> centre = box_centre(actor);
        look(*app, {centre[0], actor.world_box[4] + 2.5f, centre[2]}, 0.0f, 1.55f);
        draw_scene();
        std::array<int, 2> pixel{};
        ASSERT_TRUE(project(centre, pixel));
        EXPECT_EQ(id_at(pixel[0], pixel[1]), static_cast<std::int32_t>(i));
        ++checked;
    }
    EXPECT_GE(checked, 4);

    // Looking into the empty sky: nothing but the background.
    look(*app, {0.0f, 500.0f, 0.0f}, 0.0f, -1.5f);
    draw_scene();
    EXPECT_EQ(ids_in(read_attachment(1)), std::set<std::int32_t>({background_id}));
}

TEST_F(EditorTest, KeyOTogglesCullingAndKeyPFreezesTheCullingFrustum)
{
    load(busiest_level().path);
    ASSERT_NE(app->level, nullptr);
    const std::array<float, 3> high_above = {0.0f, 120.0f, 0.0f};
    constexpr float down = 1.55f;
    constexpr float up = -1.55f;

    // From high above, looking down: the whole level in view.
    look(*app, high_above, 0.0f, down);
    draw_scene();
    const std::set<std::int32_t> from_above = ids_in(read_attachment(1));
    ASSERT_GT(from_above.size(), 15u);

    // The frustum frozen while looking up into the empty sky: turned down again, every instance
    // lies outside it and is culled; the level's own geometry is never culled.
    look(*app, {0.0f, 5.0f, 0.0f}, 0.0f, up);
    draw_scene();
    support::log_capture log;
    tap_key(GLFW_KEY_P);
    EXPECT_FALSE(app->camera->frustum_updating);
    EXPECT_TRUE(log.contains("Toggling frustum updating: False"));
    look(*app, high_above, 0.0f, down);
    draw_scene();
    EXPECT_EQ(ids_in(read_attachment(1)), std::set<std::int32_t>({0, background_id}));

    // Culling off: everything is drawn, frozen frustum or not.
    tap_key(GLFW_KEY_O);
    EXPECT_FALSE(app->culling);
    EXPECT_TRUE(log.contains("Toggling culling usage: False"));
    draw_scene();
    EXPECT_EQ(ids_in(read_attachment(1)), from_above);

    // Culling on with the frustum following the camera again: the same objects are drawn.
    tap_key(GLFW_KEY_O);
    tap_key(GLFW_KEY_P);
    EXPECT_TRUE(app->culling);
    EXPECT_TRUE(app->camera->frustum_updating);
    EXPECT_TRUE(log.contains("Toggling culling usage: True"));
    look(*app, high_above, 0.0f, down);  // the planes follow at the camera's next change
    draw_scene();
    EXPECT_EQ(ids_in(read_attachment(1)), from_above);

    // The keys act on release only: a press alone changes nothing.
    key(GLFW_KEY_O, GLFW_PRESS);
    frame();
    EXPECT_TRUE(app->culling);
    key(GLFW_KEY_O, GLFW_RELEASE);
    frame();
    EXPECT_FALSE(app->culling);
}

TEST_F(EditorTest, SaveLevelLeavesUneditedFilesIdenticalToTheirBackups)
{
    const sample_level& chosen = busiest_level();
    load(chosen.path);
    ASSERT_NE(app->level, nullptr);
    frame(3);
    zveditor::send_event(app, "save_level");

    const std::vector<fs::path> backups = backups_under(game_dir);
    // The level's ATR and ATI files and the actors it places.
    EXPECT_GT(backups.size(), 3u);
    EXPECT_TRUE(fs::exists(game_dir + "/" + chosen.path + ".editorbak"));
    for (const fs::path& backup : backups)
    {
        SCOPED_TRACE(backup.string());
        EXPECT_TRUE(file_bytes(without_backup_suffix(backup)) == file_bytes(backup));
    }
}

TEST_F(EditorTest, SaveWithoutALevelLogsAndWritesNothing)
{
    support::log_capture log;
    zveditor::send_event(app, "save_level");
    EXPECT_TRUE(log.contains("No level loaded\n"));
    EXPECT_TRUE(backups_under(game_dir).empty());
}

TEST_F(EditorTest, FailedLevelLoadLeavesNoLevelAndShowsTheHint)
{
    load("data/levels/missing/missing.atr");
    frame();
    EXPECT_EQ(app->level, nullptr);
    EXPECT_EQ(zveditor::ui_panels().level_view->level(), nullptr);
    EXPECT_TRUE(recorder->saw("level_loaded"));

    // The hint is text in the text colour (0.60, 0.60, 0.63) across the middle of the level view.
    const int width = screen_width();
    const int height = screen_height();
    const std::vector<std::uint8_t>& screen = this->screen();
    const zveditor::level_view& view = *zveditor::ui_panels().level_view;
    const int top = height - static_cast<int>(view.window_pos[1] + view.window_size[1] * 0.5f - 10.0f);
    std::size_t text_pixels = 0;
    for (int y = top - 30; y < top + 10; ++y)
        for (int x = static_cast<int>(view.window_size[0] * 0.5f); x < static_cast<int>(view.window_size[0]); ++x)
        {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
            text_pixels += screen[at] > 120 && screen[at] < 175 && screen[at + 2] > screen[at] && screen[at + 2] < 185;
        }
    EXPECT_GT(text_pixels, 100u);
    // ... and no picture: nothing but the hint and the cursor differs from the panel's background.
    EXPECT_LT(scene_pixels_on_screen(), 3000u);
}

TEST_F(EditorTest, ChoosingALevelThroughTheMenuLoadsIt)
{
    // File > Load Level opens the chooser; its first entry is the catalogue's first level.
    click(20.0f, 8.0f);
    ASSERT_TRUE(ImGui::IsPopupOpen("##MainMenuBar", ImGuiPopupFlags_AnyPopupId));
    click(40.0f, 28.0f);
    EXPECT_TRUE(recorder->saw("prompt_load_level"));
    EXPECT_TRUE(zveditor::ui_panels().level_chooser->open);
    frame();
    EXPECT_TRUE(recorder->saw("disable_input"));

    click(80.0f, 80.0f);
    frame();
    ASSERT_NE(app->level, nullptr);
    EXPECT_EQ(app->level->definition->file_path, app->catalogue->levels().front()->get_path());
    EXPECT_FALSE(zveditor::ui_panels().level_chooser->open);
    EXPECT_TRUE(recorder->saw("enable_input"));
}

TEST_F(EditorTest, ClosingThroughTheMenuWritesTheConfigurationBesideTheProgram)
{
    // File > Exit, the menu's sixth item.
    click(20.0f, 8.0f);
    click(40.0f, 95.0f);
    EXPECT_TRUE(recorder->saw("shutdown"));
    EXPECT_FALSE(app->window->is_open());
    close_editor();

    nlohmann::json config;
    std::ifstream(program_dir + "/config.json") >> config;
    EXPECT_EQ(config["game_data_path"], game_dir);
    EXPECT_EQ(config["editor_data_path"], editor_dir);
    EXPECT_EQ(config["res_x"], 1200);
    EXPECT_EQ(config["res_y"], 900);
    nlohmann::json vars;
    std::ifstream(program_dir + "/vars.json") >> vars;
    EXPECT_TRUE(vars.empty());
    // Beside the program, although the working directory was the game data directory by then.
    EXPECT_FALSE(fs::exists(game_dir + "/config.json"));
    EXPECT_FALSE(fs::exists(game_dir + "/vars.json"));
    EXPECT_TRUE(fs::exists(game_dir + "/imgui.ini"));
}

TEST_F(EditorTest, RestoreBackupsLeavesNoEditedDefinitionToBeSavedAgain)
{
    const sample_level& chosen = busiest_level();
    load(chosen.path);
    ASSERT_NE(app->level, nullptr);

    // A global variable of an actor the level places, edited in memory and saved.
    block* variable = nullptr;
    for (render_actor* actor : app->level->get_actors())
        if (actor->instance != nullptr && actor->definition->global_variables != nullptr && variable == nullptr)
            for (const std::unique_ptr<block>& candidate : actor->definition->global_variables->variables)
                if (candidate->payload != nullptr && candidate->payload->size() >= 4)
                {
                    variable = candidate.get();
                    break;
                }
    ASSERT_NE(variable, nullptr);
    variable->payload->data()[0] ^= 0x5A;
    zveditor::send_event(app, "save_level");
    fs::path on_disk;
    for (const fs::path& backup : backups_under(game_dir))
        if (file_bytes(without_backup_suffix(backup)) != file_bytes(backup))
            on_disk = without_backup_suffix(backup);
    ASSERT_FALSE(on_disk.empty()) << "the edit reached no file";

    // The restore starts once the actor-cache build asked for at start-up is over (the two never
    // run at once); it may end within the frame that polls it first.
    app->catalogue->wait_for_task();
    frame();
    zveditor::send_event(app, "restore_backups");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!recorder->saw("backup_restore_completed") && std::chrono::steady_clock::now() < give_up)
        frame();
    ASSERT_TRUE(recorder->saw("backup_restore_completed"));
    EXPECT_FALSE(app->restore_task.running);
    ASSERT_NE(app->level, nullptr);  // reloaded from its file
    EXPECT_EQ(app->level->definition->file_path, chosen.path);

    // Saved again: every file stays as restored, the edited actor's included.
    zveditor::send_event(app, "save_level");
    for (const fs::path& backup : backups_under(game_dir))
    {
        SCOPED_TRACE(backup.string());
        EXPECT_TRUE(file_bytes(without_backup_suffix(backup)) == file_bytes(backup));
    }
    EXPECT_TRUE(file_bytes(on_disk) == file_bytes(on_disk.string() + ".editorbak"));
}

TEST_F(EditorTest, DeletedActorLeavesTheLevelAndIsFreedAfterEveryPanelSawIt)
{
    load(busiest_level().path);
    ASSERT_NE(app->level, nullptr);
    const std::size_t count = app->level->actors.size();
    render_actor* doomed = app->level->actors[3].get();
    render_actor* next = app->level->actors[4].get();
    app->selected_ids = {3, -1, -1};

    // A panel after the recorder reads the deleted object while the event reaches it.
    struct reading_panel : zveditor::ui_panel
    {
        void on_event(zveditor::event& e) override
        {
            if (const auto* deleted = dynamic_cast<zveditor::actor_deleted_event*>(&e))
                seen_index = deleted->actor->index;
        }
        void draw() override {}
        std::int32_t seen_index = -2;
    } reader;
    reader.has_window = false;
    app->add_panel(&reader);

    zveditor::actor_deleted_event deleted(doomed);
    app->on_event(deleted);
    app->panels.pop_back();

    EXPECT_EQ(reader.seen_index, 3);
    EXPECT_TRUE(recorder->saw("actor_deleted"));
    ASSERT_EQ(app->level->actors.size(), count - 1);
    EXPECT_EQ(app->level->actors[3].get(), next);
    EXPECT_EQ(next->index, 3);
    EXPECT_EQ(app->selected_ids.index, -1);
    EXPECT_TRUE(app->redraw);
    frame(2);
}

TEST_F(EditorTest, InputReachesBothTheGuiAndTheEditorsEvents)
{
    ImGuiIO& io = ImGui::GetIO();
    move_mouse(300.0f, 200.0f);
    frame();
    EXPECT_EQ(io.MousePos.x, 300.0f);
    EXPECT_EQ(io.MousePos.y, 200.0f);
    EXPECT_GE(recorder->count_input(zveditor::input_kind::cursor_move), 1u);

    zveditor::window::on_scroll(handle(), 0.0, 2.0);
    EXPECT_EQ(recorder->count_input(zveditor::input_kind::scroll), 1u);
    frame();

    // Buttons other than left, middle and right: the GUI's business only.
    recorder->events.clear();
    zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_4, GLFW_PRESS, 0);
    zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_4, GLFW_RELEASE, 0);
    zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS, 0);
    EXPECT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->count_input(zveditor::input_kind::middle_press), 1u);
    zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE, 0);

    // While the receivers run, the GUI's modifiers still hold their state from before the key.
    struct modifier_panel : zveditor::ui_panel
    {
        void on_event(zveditor::event& e) override
        {
            if (e.name == "input_event")
                ctrl_seen.push_back(ImGui::GetIO().KeyCtrl);
        }
        void draw() override {}
        std::vector<bool> ctrl_seen;
    } modifiers;
    modifiers.has_window = false;
    app->panels.push_back(&modifiers);
    key(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS);
    EXPECT_TRUE(io.KeyCtrl);
    key(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE);
    EXPECT_FALSE(io.KeyCtrl);
    app->panels.pop_back();
    EXPECT_EQ(modifiers.ctrl_seen, std::vector<bool>({false, true}));

    // Key codes without a slot in the level view's table are sent on and otherwise ignored.
    recorder->events.clear();
    for (int code : {-1, GLFW_KEY_MENU})
    {
        key(code, GLFW_PRESS);
        key(code, GLFW_RELEASE);
    }
    ASSERT_EQ(recorder->events.size(), 4u);
    EXPECT_EQ(recorder->events[0].key, -1);
    EXPECT_EQ(recorder->events[3].key, GLFW_KEY_MENU);
    EXPECT_EQ(recorder->events[3].kind, 7) << "a key release";
    const zveditor::level_view& view = *zveditor::ui_panels().level_view;
    EXPECT_FALSE(view.key_down(-1));
    EXPECT_FALSE(view.key_down(GLFW_KEY_MENU));
    frame();
}

TEST_F(EditorTest, AButtonTakesThePositionOfTheLastCursorMoveBeforeIt)
{
    move_mouse(300.0f, 200.0f);
    frame();
    // The pointer goes on, but its move has not been reported yet (as while events wait for a slow
    // frame): the system already gives the new position.
    glfwSetCursorPos(handle(), 700.0, 500.0);
    double system_x = 0.0;
    double system_y = 0.0;
    glfwGetCursorPos(handle(), &system_x, &system_y);
    ASSERT_EQ(system_x, 700.0);
    ASSERT_EQ(system_y, 500.0);

    recorder->events.clear();
    for (const int button : {GLFW_MOUSE_BUTTON_LEFT, GLFW_MOUSE_BUTTON_RIGHT, GLFW_MOUSE_BUTTON_MIDDLE})
    {
        zveditor::window::on_mouse_button(handle(), button, GLFW_PRESS, 0);
        zveditor::window::on_mouse_button(handle(), button, GLFW_RELEASE, 0);
    }
    ASSERT_EQ(recorder->events.size(), 6u);
    for (const support::recording_panel::record& r : recorder->events)
    {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(r.x, 300.0f);
        EXPECT_EQ(r.y, 200.0f);
    }

    // The next reported move is where the buttons go from then on.
    zveditor::window::on_cursor_pos(handle(), 700.0, 500.0);
    recorder->events.clear();
    zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[0].x, 700.0f);
    EXPECT_EQ(recorder->events[1].y, 500.0f);
    frame();
}

TEST_F(EditorTest, MouseMapsOntoTheFramebufferPixelThePictureShowsAndTheGizmoUsesThePicture)
{
    load(busiest_level().path);
    frame();
    const zveditor::level_view& view = *zveditor::ui_panels().level_view;
    const int fb_width = app->scene_framebuffer->width;
    const int fb_height = app->scene_framebuffer->height;
    // The picture sits inside the panel's padding, so it is smaller than the framebuffer.
    ASSERT_LT(view.content_max[0] - view.content_min[0], static_cast<float>(fb_width));
    EXPECT_EQ(app->view_rect, (std::array<float, 4>{view.content_min[0], view.content_min[1],
                                                    view.content_max[0] - view.content_min[0],
                                                    view.content_max[1] - view.content_min[1]}));

    struct mouse_case
    {
        const char* what;
        float x, y;  // window pixels
        std::array<float, 2> pixel;
        bool inside;
    };
    const mouse_case cases[] = {
        {"near the top-left corner", view.content_min[0] + 0.5f, view.content_min[1] + 0.5f,
         {0.0f, static_cast<float>(fb_height - 1)}, true},
        {"near the bottom-right corner", view.content_max[0] - 0.5f, view.content_max[1] - 0.5f,
         {static_cast<float>(fb_width - 1), 0.0f}, true},
        {"the middle", (view.content_min[0] + view.content_max[0]) * 0.5f, (view.content_min[1] + view.content_max[1]) * 0.5f,
         {static_cast<float>(fb_width / 2), static_cast<float>(fb_height - 1 - fb_height / 2)}, true},
        {"on the left edge: outside", view.content_min[0], view.content_min[1] + 10.0f, {0.0f, 0.0f}, false},
        {"over the sidebar", view.content_max[0] + 50.0f, 100.0f, {0.0f, 0.0f}, false},
    };
    for (const mouse_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        move_mouse(c.x, c.y);
        EXPECT_EQ(app->mouse_in_view, c.inside);
        EXPECT_NEAR(app->mouse_pos[0], c.pixel[0], 1.0f);
        EXPECT_NEAR(app->mouse_pos[1], c.pixel[1], 1.0f);
    }
}

// The main loop waits for input only while nothing can change the picture; whatever can keeps it
// drawing until the GUI has settled again.
TEST_F(EditorTest, AnIdleEditorMayWaitAndInputOrWorkUnderWayKeepsItDrawing)
{
    app->catalogue->wait_for_task();  // the actor-cache build asked for at start-up
    load(busiest_level().path);
    // Settled within a few frames of the level's first picture, and stays so.
    ASSERT_TRUE(settles());
    frame();
    EXPECT_TRUE(app->may_wait());
    // A selected instance that nothing moves: the gizmo steps in every frame, drawing the same.
    app->selected_ids.index = 1;
    ASSERT_NE(app->level->actors[1]->instance, nullptr);
    EXPECT_TRUE(settles());

    // The mouse moves: the software cursor follows it.
    move_mouse(200.0f, 300.0f);
    frame();
    EXPECT_FALSE(app->may_wait());
    EXPECT_TRUE(settles());

    // A key held (one that does nothing here): frames go on for as long as it is down.
    key(GLFW_KEY_F7, GLFW_PRESS);
    for (int i = 0; i < 5; ++i)
    {
        frame();
        EXPECT_FALSE(app->may_wait()) << "frame " << i << " with the key down";
    }
    key(GLFW_KEY_F7, GLFW_RELEASE);
    EXPECT_TRUE(settles());

    // A message in the log (it may be shown in the "Logs" tab).
    log_message("Something to show\n");
    frame();
    EXPECT_FALSE(app->may_wait());
    EXPECT_TRUE(settles());

    // A level chosen for the next frame, and the redraw a panel asks for.
    zveditor::load_level_event request(busiest_level().path);
    app->on_event(request);
    EXPECT_FALSE(app->may_wait());
    EXPECT_TRUE(settles());
    app->redraw = true;
    EXPECT_FALSE(app->may_wait());
    EXPECT_TRUE(settles());

    // A background task reports its progress in the menu bar until it has finished.
    zveditor::send_event(app, "update_actor_cache");
    ASSERT_TRUE(app->cache_task.running);
    EXPECT_FALSE(app->may_wait());
    app->catalogue->wait_for_task();
    EXPECT_TRUE(settles());
    EXPECT_FALSE(app->cache_task.running);

    // A wait that an event ends is followed by frames that settle first.
    glfwPostEmptyEvent();
    app->wait_while_idle();
    frame();
    EXPECT_FALSE(app->may_wait());
    EXPECT_TRUE(settles());

    // Without any event, a message from another thread ends the wait: the next frame shows it.
    EXPECT_TRUE(wait_while([] { log_message("From another thread\n"); }));
    frame();
    EXPECT_FALSE(app->may_wait());
    EXPECT_TRUE(settles());
}

// Input that the window system hands over just as a wait times out still ends the wait, so its
// frame is drawn: the pointer moves on the display (xdotool returns once it has moved, so the motion
// is on its way to the editor) and the shortest wait meets the motion only as it runs out.
TEST_F(EditorTest, InputAtTheEndOfAWaitEndsIt)
{
    for (int i = 0; i < 3; ++i)
        frame();
    int x = 0, y = 0;
    glfwGetWindowPos(handle(), &x, &y);
    for (const int offset : {200, 260})
    {
        const std::string move =
            "xdotool mousemove --sync " + std::to_string(x + offset) + " " + std::to_string(y + offset);
        ASSERT_EQ(std::system(move.c_str()), 0);
        EXPECT_TRUE(app->window->wait_events(1e-6)) << "the move to +" << offset;
        frame();
    }
}
