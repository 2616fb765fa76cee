// Picking, selection and the level view's context menu in the running editor: clicks and right
// clicks through the window's callbacks, the picture read back from the actor-ID attachment.
#include "ui/panel_fixture.h"

#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "ui/level_view.h"
#include "ui/sidebar.h"

#include <imgui.h>
#include <imgui_internal.h>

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
        render_actor* expected = index < 0 ? nullptr : app->level->actors[static_cast<std::size_t>(index)];
        EXPECT_EQ(side().selected, expected);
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
        ASSERT_TRUE(app->level->remove_actor(app->level->actors.back()));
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
        choose_from_menu(on_actor, c.item);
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

    choose_from_menu(on_actor, "Duplicate");
    ASSERT_EQ(app->level->actors.size(), objects + 1);
    expect_selected(static_cast<std::int32_t>(objects));
    ASSERT_NE(side().selected, nullptr);
    ASSERT_NE(side().selected->instance, nullptr);
    const std::string copy_name = side().selected->instance->name;
    EXPECT_EQ(copy_name, app->level->actors[static_cast<std::size_t>(actor)]->instance->name);

    save_level();
    EXPECT_EQ(saved_actor_blocks(), blocks_before + 1);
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

    choose_from_menu(on_actor, "Delete");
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
