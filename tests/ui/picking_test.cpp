// Picking, selection and the level view's context menu in the running editor: clicks and right
// clicks through the window's callbacks, the picture read back from the actor-ID attachment.
#include "ui/panel_fixture.h"

#include "app/window.h"
#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/instance_editing.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "ui/level_view.h"
#include "ui/sidebar.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace
{
class PickingTest : public support::panel_test
{
protected:
    // The first instance object that the picture shows, with a point on it.
    std::int32_t visible_instance(std::array<float, 2>& at)
    {
        for (std::int32_t i = 1; i < static_cast<std::int32_t>(app->level->actors.size()); ++i)
            if (find_actor_on_screen(i, at))
                return i;
        return -1;
    }

    ImGuiWindow* open_popup() const
    {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
    }

    void choose_from_menu(const std::array<float, 2>& on, const char* item)
    {
        click(on[0], on[1], 1);
        ImGuiWindow* popup = open_popup();
        ASSERT_NE(popup, nullptr) << "the context menu opens on the right click";
        ASSERT_TRUE(click_widget(popup->Name, item, 20.0f)) << item;
        frame();
    }

    void expect_selected(std::int32_t index)
    {
        EXPECT_EQ(app->selected_ids.index, index);
        render_actor* expected = index < 0 ? nullptr : app->level->actors[static_cast<std::size_t>(index)].get();
        EXPECT_EQ(side().selected(), expected);
    }

    // A point on an actor instance within `band` pixels above the picture's lower edge. The camera
    // is tilted up a little at a time until the picture shows one there; -1 when none comes.
    std::int32_t instance_near_bottom(float band, std::array<float, 2>& at)
    {
        const int n = static_cast<int>(app->level->actors.size());
        for (int tilt = 0; tilt < 40; ++tilt)
        {
            draw_scene();
            const std::vector<std::uint8_t> ids = read_attachment(1);
            const int width = app->scene_framebuffer->width, height = app->scene_framebuffer->height;
            const float picture_width = view().content_max[0] - view().content_min[0];
            const float picture_height = view().content_max[1] - view().content_min[1];
            auto id = [&](int x, int y) {
                const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
                return ids[i] + 256 * ids[i + 1] + 65536 * ids[i + 2];
            };
            for (int y = 3; y < height - 3; ++y)
            {
                const float wy = view().content_min[1] + (static_cast<float>(height - 1 - y) + 0.5f) * picture_height / static_cast<float>(height);
                if (view().content_max[1] - wy < 6.0f)
                    continue;
                if (view().content_max[1] - wy > band)
                    break;
                for (int x = 3; x < width - 3; x += 2)
                {
                    const int found = id(x, y);
                    if (found < 1 || found >= n || app->level->actors[static_cast<std::size_t>(found)]->instance == nullptr)
                        continue;
                    bool solid = true;
                    for (int d = -2; d <= 2 && solid; ++d)
                        solid = id(x + d, y) == found && id(x, y + d) == found;
                    const float wx = view().content_min[0] + (static_cast<float>(x) + 0.5f) * picture_width / static_cast<float>(width);
                    if (solid && wx > view().content_min[0] + 10.0f && wx < view().content_max[0] - 150.0f)
                    {
                        at = {wx, wy};
                        return found;
                    }
                }
            }
            // Looking further up moves what the picture shows down.
            view().pitch -= 0.03f;
            app->camera->set_rotation(view().yaw, view().pitch);
            app->camera->set_position(view().position);
        }
        return -1;
    }

    std::size_t saved_actor_blocks() const
    {
        std::size_t n = 0;
        for (const auto& b : saved_instance_blocks())
            n += b->name == "ACTOR" ? 1 : 0;
        return n;
    }
};
}  // namespace

TEST_F(PickingTest, ClickSelectsAndBackgroundDeselects)
{
    load_level(valley);
    ASSERT_NE(app->level, nullptr);
    std::array<float, 2> on_actor{}, on_background{};
    const std::int32_t actor = visible_instance(on_actor);
    ASSERT_GT(actor, 0);
    ASSERT_TRUE(find_background_on_screen(on_background));

    click(on_actor[0], on_actor[1]);
    expect_selected(actor);
    EXPECT_EQ(view().hovered_actor, actor);

    click(on_background[0], on_background[1]);
    expect_selected(-1);
    EXPECT_EQ(view().hovered_actor, -1);
}

TEST_F(PickingTest, PressAndReleaseBetweenTwoFramesAreAClick)
{
    load_level(valley);
    std::array<float, 2> on_actor{};
    const std::int32_t actor = visible_instance(on_actor);
    ASSERT_GT(actor, 0);
    move(on_actor[0], on_actor[1]);
    ASSERT_EQ(view().hovered_actor, actor);

    // When a frame takes long, a quick click's press and release wait together for the next poll
    // and are handled a moment apart. The clock is set to a time just past a float's step, as after
    // the editor has been open a while, where a press time kept as a float would lie after its
    // release; each case sets it later than the one before, as the clock only runs forward.
    const struct
    {
        const char* what;
        double press_clock;
        double release_clock;  // 0: in the same poll as the press
        std::int32_t selected;
    } cases[] = {
        {"a press held past 0.4 s", 1048576.1, 1048576.6, -1},
        {"a press and its release in one poll", 2097152.2, 0.0, actor},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        glfwSetTime(c.press_clock);
        zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        if (c.release_clock != 0.0)
        {
            frame();
            glfwSetTime(c.release_clock);
        }
        zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        frame();
        expect_selected(c.selected);
    }
}

TEST_F(PickingTest, IndexPastTheListIsNoSelection)
{
    load_level(valley);
    std::array<float, 2> at{};
    std::int32_t last = static_cast<std::int32_t>(app->level->actors.size()) - 1;
    while (last > 0 && !find_actor_on_screen(last, at))
        --last;
    ASSERT_GT(last, 0);

    // The picture still holds that object's ID while the list ends before it.
    while (static_cast<std::int32_t>(app->level->actors.size()) > last)
        ASSERT_TRUE(app->level->remove_actor(app->level->actors.back().get()));
    app->redraw = false;
    click(at[0], at[1]);
    EXPECT_EQ(view().hovered_actor, -1);
    expect_selected(-1);
}

TEST_F(PickingTest, RightClickOnLevelGeometrySelectsItWithoutMenu)
{
    load_level(valley);
    std::array<float, 2> on_ground{}, on_actor{};
    ASSERT_TRUE(find_actor_on_screen(0, on_ground));
    const std::int32_t actor = visible_instance(on_actor);
    ASSERT_GT(actor, 0);

    click(on_ground[0], on_ground[1], 1);
    frame();
    expect_selected(0);
    EXPECT_EQ(open_popup(), nullptr);

    // Nothing holds the hover: it follows the mouse at once.
    move(on_actor[0], on_actor[1]);
    EXPECT_EQ(view().hovered_actor, actor);
}

TEST_F(PickingTest, MenuSetsTheGizmoOperationAndReleasesItsTarget)
{
    load_level(valley);
    std::array<float, 2> on_actor{};
    const std::int32_t actor = visible_instance(on_actor);
    ASSERT_GT(actor, 0);
    std::array<float, 2> on_ground{};
    ASSERT_TRUE(find_actor_on_screen(0, on_ground));

    const struct
    {
        const char* item;
        gizmo_op operation;
    } cases[] = {{"Scale", gizmo_op::scale}, {"Rotate", gizmo_op::rotate}, {"Translate", gizmo_op::translate}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        ASSERT_NO_FATAL_FAILURE(choose_from_menu(on_actor, c.item));
        EXPECT_EQ(app->gizmo_operation, c.operation);
        expect_selected(actor);
        EXPECT_EQ(open_popup(), nullptr);
        EXPECT_EQ(view().context_actor, -1) << "the closed menu lets go of its target";
        // Hovering follows the mouse again without another right click.
        move(on_ground[0], on_ground[1]);
        EXPECT_EQ(view().hovered_actor, 0);
        // Selecting the ground takes the gizmo off the actor, so the next right press reaches it.
        click(on_ground[0], on_ground[1]);
    }
}

TEST_F(PickingTest, DuplicateAddsASelectedCopyThatTheSaveWrites)
{
    load_level(valley);
    std::array<float, 2> on_actor{};
    const std::int32_t actor = visible_instance(on_actor);
    ASSERT_GT(actor, 0);
    const std::size_t objects = app->level->actors.size();
    const std::size_t blocks_before = saved_actor_blocks();

    ASSERT_NO_FATAL_FAILURE(choose_from_menu(on_actor, "Duplicate"));
    ASSERT_EQ(app->level->actors.size(), objects + 1);
    expect_selected(static_cast<std::int32_t>(objects));
    ASSERT_NE(side().selected(), nullptr);
    ASSERT_NE(side().selected()->instance, nullptr);
    const std::string copy_name = side().selected()->instance->name;
    EXPECT_EQ(copy_name, app->level->actors[static_cast<std::size_t>(actor)]->instance->name);

    save_level();
    EXPECT_EQ(saved_actor_blocks(), blocks_before + 1);
}

TEST_F(PickingTest, ContextMenuOpenedNearTheBottomEdgeCanBeUsedBelowThePicture)
{
    load_level(valley);
    std::array<float, 2> on_actor{};
    const std::int32_t actor = instance_near_bottom(30.0f, on_actor);
    ASSERT_GT(actor, 0) << "an actor instance just above the picture's lower edge";
    const std::size_t objects = app->level->actors.size();

    click(on_actor[0], on_actor[1], 1);
    ImGuiWindow* popup = open_popup();
    ASSERT_NE(popup, nullptr) << "the context menu opens on the right click";
    ASSERT_EQ(view().context_actor, actor);
    std::array<float, 2> at{};
    ASSERT_TRUE(hover_widget(popup->Name, "Duplicate", 20.0f, at)) << "the pointer moved onto the item";
    ASSERT_GT(at[1], view().content_max[1]) << "the item lies below the picture";
    click(at[0], at[1]);
    frame();
    ASSERT_EQ(app->level->actors.size(), objects + 1) << "the instance was duplicated";
    expect_selected(static_cast<std::int32_t>(objects));
}

TEST_F(PickingTest, DeleteRemovesTheInstanceFromTheFileAtTheNextSave)
{
    load_level(valley);
    std::array<float, 2> on_actor{};
    const std::int32_t actor = visible_instance(on_actor);
    ASSERT_GT(actor, 0);
    const std::size_t objects = app->level->actors.size();
    const std::uint32_t id = app->level->actors[static_cast<std::size_t>(actor)]->instance->id;
    const std::size_t blocks_before = saved_actor_blocks();

    ASSERT_NO_FATAL_FAILURE(choose_from_menu(on_actor, "Delete"));
    EXPECT_EQ(app->level->actors.size(), objects - 1);
    expect_selected(-1);
    EXPECT_EQ(view().context_actor, -1);
    EXPECT_EQ(saved_actor_blocks(), blocks_before) << "nothing reaches the file before the save";

    save_level();
    const auto blocks = saved_instance_blocks();
    std::size_t actors = 0;
    for (const auto& b : blocks)
    {
        if (b->name != "ACTOR")
            continue;
        ++actors;
        for (const auto& child : b->children)
        {
            if (child->name == "ID" && child->payload->size() == 1)
            {
                EXPECT_NE(child->payload->bytes[0], id) << "the deleted instance's block is gone";
            }
        }
    }
    EXPECT_EQ(actors, blocks_before - 1);
}

// The sidebar and the level view while what they show goes away: the shown instance deleted, another
// one deleted (which ends the application's one selection too), the level replaced or gone. Frames
// go on and the user goes on working; under the sanitizer build anything a panel still held of what
// went shows as a use after free.
TEST_F(PickingTest, PanelsShowNothingSelectedOnceTheShownInstanceOrItsLevelIsGone)
{
    constexpr const char* sidebar = "Tools View";
    std::string other_level;  // another sample level that places actors
    for (const sample_level& l : summary.levels)
        if (l.path != valley && l.instance_count > 0)
            other_level = l.path;
    ASSERT_FALSE(other_level.empty());
    struct action
    {
        const char* what;
        std::function<void(const std::array<float, 2>& on_selected)> run;
        bool level_shown;  // the sidebar goes on showing the open level
    };
    const action actions[] = {
        {"the selected actor is deleted from the menu",
         [this](const std::array<float, 2>& on) { choose_from_menu(on, "Delete"); }, true},
        {"another actor is deleted",
         [this](const std::array<float, 2>&) {
             // As the menu's sender does, for an actor that is not the selected one.
             const std::size_t other = app->selected_ids.index == 1 ? 2 : 1;
             render_actor* doomed = app->level->actors[other].get();
             const std::int32_t block_index = doomed->instance->block_index;
             zveditor::actor_deleted_event deleted(doomed);
             app->on_event(deleted);
             delete_actor_instance(app->level->instances_file(), block_index);
         },
         true},
        {"the level is loaded again", [this](const std::array<float, 2>&) { load_level(valley); }, false},
        {"another level is loaded", [&](const std::array<float, 2>&) { load_level(other_level); }, false},
        {"a level that fails to load replaces it",
         [this](const std::array<float, 2>&) { load_level("data/levels/missing/missing.atr"); }, false},
    };
    for (const action& a : actions)
    {
        SCOPED_TRACE(a.what);
        load_level(valley);
        std::array<float, 2> on_actor{};
        const std::int32_t shown = visible_instance(on_actor);
        ASSERT_GT(shown, 0);
        click(on_actor[0], on_actor[1]);
        expect_selected(shown);
        ASSERT_NO_FATAL_FAILURE(open_header(sidebar, "Options"));
        ASSERT_NO_FATAL_FAILURE(open_header(sidebar, "Transform"));
        frame();
        ASSERT_EQ(text_drawn(sidebar).find("Noselection"), std::string::npos) << "the instance's fields are shown";

        ASSERT_NO_FATAL_FAILURE(a.run(on_actor));
        frame(3);
        expect_selected(-1);
        EXPECT_EQ(side().level(), a.level_shown ? app->level.get() : nullptr);
        EXPECT_EQ(view().level(), app->level.get());
        EXPECT_EQ(view().context_actor, -1);
        const std::string shown_text = text_drawn(sidebar);
        EXPECT_NE(shown_text.find("Noselection"), std::string::npos) << shown_text;
        EXPECT_NE(shown_text.find(a.level_shown ? "Nooptionstoshowyet" : "Noactorselected"), std::string::npos)
            << shown_text;
        EXPECT_EQ(text_drawn("Level View").find("Selectaleveltoeditfromthefilemenu") == std::string::npos,
                  app->level != nullptr);

        // Working on: the next thing clicked is selected everywhere and its fields take an edit.
        if (app->level == nullptr)
        {
            click(view().content_min[0] + 200.0f, view().content_min[1] + 200.0f);
            click(view().content_min[0] + 200.0f, view().content_min[1] + 200.0f, 1);
            expect_selected(-1);
            continue;
        }
        std::array<float, 2> on_next{};
        std::int32_t next = visible_instance(on_next);
        if (next > 0)
        {
            click(on_next[0], on_next[1]);
        }
        else
        {
            // Nothing of the new level in sight: selected the way a placed import is.
            next = app->level->actors.size() > 1 ? 1 : 0;
            zveditor::actor_selection_event select(app->level.get(), app->level->actors[static_cast<std::size_t>(next)].get(),
                                                   nullptr, next, -1, -1, false);
            app->on_event(select);
            frame();
        }
        expect_selected(next);
        EXPECT_EQ(side().level(), app->level.get());
        actor_instance* instance = app->level->actors[static_cast<std::size_t>(next)]->instance;
        if (instance == nullptr)
        {
            EXPECT_NE(text_drawn(sidebar).find("Level:"), std::string::npos);
            continue;
        }
        const std::string name = instance->name;
        ASSERT_TRUE(click_widget(sidebar, "##name"));
        key(GLFW_KEY_END);
        type("Q");
        key(GLFW_KEY_ENTER);
        EXPECT_EQ(std::string(instance->name), name + "Q");
    }
}
