// When the editor draws the scene again, in its real window: after a resize the level view shows
// the level at its new size; a selected actor that nothing moves costs no scene pass, also while a
// text field has the keyboard, and the loop may wait then; a gizmo drag moves the actor and draws
// it where it went. Input goes through the window's callbacks (a held button through the display);
// the picture is read back from the scene framebuffer and the screen.
#include "ui/panel_fixture.h"

#include "app/window.h"
#include "core/catalogue.h"
#include "gamedata/actor_instances.h"
#include "kits/gizmo/gizmo.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "ui/level_view.h"
#include "ui/sidebar.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace
{
using EditorTest = support::editor_test;
using support::non_grey_pixels;

TEST_F(EditorTest, AResizedWindowShowsTheLevelAtTheNewSizeWithoutTheCameraMoving)
{
    load(busiest_level().path);
    frame(3);
    ASSERT_FALSE(app->redraw);
    ASSERT_GT(scene_pixels_on_screen(), 10000u);

    struct size_case
    {
        int width, height;
    };
    const size_case sizes[] = {{1100, 760}, {1300, 950}, {900, 700}};
    for (const size_case& s : sizes)
    {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        glfwSetWindowSize(handle(), s.width, s.height);
        zveditor::window::on_window_size(handle(), s.width, s.height);
        frame(2);  // the panel takes its new size in the frame after the event
        EXPECT_EQ(app->scene_framebuffer->width, static_cast<int>(0.8f * static_cast<float>(s.width)));
        EXPECT_EQ(app->scene_framebuffer->height, static_cast<int>(0.7f * static_cast<float>(s.height)));
        EXPECT_GT(non_grey_pixels(read_attachment(0)), 1000u);
        EXPECT_GT(scene_pixels_on_screen(), 10000u);
    }
}

class SceneRedrawTest : public support::panel_test
{
protected:
    static constexpr int marker_size = 6;

    // Paints a magenta square into the bottom-left corner of the scene picture: it stays until a
    // scene pass draws the picture again.
    void mark_picture()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, app->scene_framebuffer->fbo());
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, marker_size, marker_size);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }

    bool picture_marked() const
    {
        const std::vector<std::uint8_t> picture = read_attachment(0);
        const std::size_t width = static_cast<std::size_t>(app->scene_framebuffer->width);
        for (std::size_t y = 0; y < marker_size; ++y)
            for (std::size_t x = 0; x < marker_size; ++x)
            {
                const std::uint8_t* p = picture.data() + (y * width + x) * 3;
                if (p[0] != 255 || p[1] != 0 || p[2] != 255)
                    return false;
            }
        return true;
    }

    // What a scene pass draws now, and that the picture shown before it was the same.
    void expect_picture_as_a_pass_draws_it()
    {
        const std::vector<std::uint8_t> shown = read_attachment(0);
        app->redraw = true;
        frame();
        EXPECT_TRUE(read_attachment(0) == shown) << "the picture is not what a scene pass draws";
    }

    // A point on the translate gizmo's first axis that can be grabbed, and half an axis further.
    bool grab_translate(const render_actor& a, gizmo::vec2& from, gizmo::vec2& to) const
    {
        const std::array<float, 4>& r = app->view_rect;
        const gizmo::geometry g = gizmo::compute_geometry(app->camera->get_view(), app->camera->get_projection(), a.model,
                                                          {r[0], r[1], r[2], r[3]}, gizmo::operation::translate,
                                                          gizmo::mode::world);
        for (int axis = 0; axis < 3; ++axis)
        {
            const std::size_t i = static_cast<std::size_t>(axis);
            if (!g.axis_shown[i])
                continue;
            const gizmo::vec2 d = {g.axis_end_pixel[i].x - g.origin_pixel.x, g.axis_end_pixel[i].y - g.origin_pixel.y};
            from = {g.origin_pixel.x + 0.6f * d.x, g.origin_pixel.y + 0.6f * d.y};
            to = {from.x + 0.5f * d.x, from.y + 0.5f * d.y};
            const bool inside = to.x > r[0] + 4.0f && to.y > r[1] + 4.0f && to.x < r[0] + r[2] - 4.0f && to.y < r[1] + r[3] - 4.0f;
            if (gizmo::pick_handle(g, from) == axis && inside)
                return true;
        }
        return false;
    }
};

// The GUI's blinking text cursor is shown while its clock is at most 0 or within the first 0.8 s
// of every 1.2 s.
bool text_cursor_shown()
{
    const float clock = ImGui::GetCurrentContext()->InputTextState.CursorAnim;
    return clock <= 0.0f || std::fmod(clock, 1.2f) <= 0.8f;
}

TEST_F(SceneRedrawTest, ASelectedActorThatNothingMovesIsNotDrawnAgainAndADragDrawsIt)
{
    app->catalogue->wait_for_task();  // the actor-cache build asked for at start-up logs
    load_level(valley);
    std::array<float, 2> on_actor{};
    std::int32_t index = -1;
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(app->level->actors.size()) && index < 0; ++i)
        if (find_actor_on_screen(i, on_actor))
            index = i;
    ASSERT_GT(index, 0);
    click(on_actor[0], on_actor[1]);
    ASSERT_EQ(app->selected_ids.index, index);
    render_actor& selected = *app->level->actors[static_cast<std::size_t>(index)];

    // Resting over the picture, away from the gizmo: the selection is drawn, tint and all.
    const float rest_x = view().content_min[0] + 3.0f;
    const float rest_y = view().content_max[1] - 3.0f;
    move(rest_x, rest_y);
    frame(2);
    expect_picture_as_a_pass_draws_it();

    mark_picture();
    for (int i = 0; i < 5; ++i)
        move(rest_x + 4.0f * static_cast<float>(i), rest_y);
    EXPECT_TRUE(settles(30)) << "the loop may wait with an actor selected";
    EXPECT_TRUE(picture_marked()) << "a scene pass ran while nothing it draws changed";

    // A text field with the keyboard: what is typed costs no pass, and the loop waits between the
    // cursor's blinks, each wait ending by itself when the cursor is due to turn.
    ASSERT_TRUE(click_widget("Tools View", "##name", 30.0f));
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    key(GLFW_KEY_END);
    type("ab");
    EXPECT_TRUE(picture_marked()) << "typing drew the scene again";
    for (int blink = 0; blink < 2; ++blink)
    {
        SCOPED_TRACE("blink " + std::to_string(blink));
        ASSERT_TRUE(settles(30));  // a blink of the text cursor on the way makes the GUI settle again
        const bool shown = text_cursor_shown();
        // A watchdog ends a wait that would not end by itself, so that the fault fails here
        // instead of hanging.
        std::atomic<bool> returned{false};
        std::atomic<bool> watchdog_fired{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 100 && !returned; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!returned)
            {
                watchdog_fired = true;
                glfwPostEmptyEvent();
            }
        });
        app->wait_while_idle();
        returned = true;
        watchdog.join();
        EXPECT_FALSE(watchdog_fired) << "the wait did not end for the cursor";
        frame();
        EXPECT_NE(text_cursor_shown(), shown) << "the frame after the wait shows the cursor turned";
    }
    EXPECT_TRUE(picture_marked());
    key(GLFW_KEY_ESCAPE);

    // A drag of the gizmo moves the actor and draws it where it went.
    gizmo::vec2 from{}, to{};
    ASSERT_TRUE(grab_translate(selected, from, to));
    move(from.x, from.y);
    move(from.x, from.y);
    ASSERT_TRUE(app->gizmo_busy);
    EXPECT_TRUE(picture_marked()) << "a hovered handle is the GUI's to draw";
    const std::array<float, 3> position = selected.instance->position;
    ASSERT_NO_FATAL_FAILURE(hold_left(true));
    for (int step = 1; step <= 6; ++step)
    {
        const float t = static_cast<float>(step) / 6.0f;
        move(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y));
    }
    ASSERT_NO_FATAL_FAILURE(hold_left(false));
    EXPECT_NE(selected.instance->position, position);
    EXPECT_FALSE(picture_marked()) << "the drag did not draw the scene again";
    frame();
    expect_picture_as_a_pass_draws_it();
    const box6& box = selected.world_box;
    std::array<int, 2> pixel{};
    ASSERT_TRUE(project({(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f}, pixel));
    EXPECT_EQ(id_at(pixel[0], pixel[1]), index) << "the actor is drawn where it went";
}
}  // namespace
