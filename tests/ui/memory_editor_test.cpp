// The memory editor in the running editor: typing over a byte of an actor variable, and what it shows
// after everything that frees, moves or replaces the open level's bytes. Under the sanitizer build a
// range kept past such a change shows as a use after free when the panel draws again. The lookup of
// the bytes on its own is tried headless in level_bytes_test.cpp.
#include "ui/panel_fixture.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "gamedata/instance_editing.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "ui/level_view.h"
#include "ui/memory_editor.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

namespace
{
class MemoryEditorTest : public support::panel_test
{
protected:
    // A visible instance with at least one local variable, and a point on it.
    std::int32_t instance_with_locals(std::array<float, 2>& at)
    {
        for (std::int32_t i = 1; i < static_cast<std::int32_t>(app->level->actors.size()); ++i)
        {
            actor_instance* instance = app->level->actors[static_cast<std::size_t>(i)]->instance;
            if (instance != nullptr && instance->local_variables() != nullptr &&
                !instance->local_variables()->variables.empty() && find_actor_on_screen(i, at))
                return i;
        }
        return -1;
    }

    actor_instance& instance_at(std::int32_t index) const
    {
        return *app->level->actors[static_cast<std::size_t>(index)]->instance;
    }

    // A leaf of the instance's definition that a save rebuilds: a child of the root's ACTOR_VARIABLES.
    static block* rebuilt_leaf(actor_instance& instance)
    {
        for (const auto& child : instance.link->definition->root->children)
            if (child->name == "ACTOR_VARIABLES" && !child->children.empty())
                return child->children.front().get();
        return nullptr;
    }

    // Selects the actor with a click on it, as the sidebar's "Raw Data" buttons belong to the selection.
    void select(std::int32_t index, const std::array<float, 2>& at)
    {
        // An open editor may stand over the actor.
        memory().open = false;
        frame(2);
        click(at[0], at[1]);
        frame();
        ASSERT_EQ(app->selected_ids.index, index);
    }

    // Opens the editor the way a "Raw Data" button does.
    void open_on(block& b, const std::string& title)
    {
        zveditor::open_memory_editor_event e(title, b.payload->bytes.data(), b.payload->bytes.size());
        app->on_event(e);
        frame(2);
        ASSERT_TRUE(memory().open);
        ASSERT_EQ(memory().range().data, b.payload->bytes.data());
    }

    // Deletes the actor the way the level view's context menu does.
    void delete_actor(std::int32_t index)
    {
        app->selected_ids.index = index;
        ASSERT_TRUE(app->delete_selected());
    }

    // Selects another actor the way a click in the level view does.
    void select_actor(std::int32_t index)
    {
        render_actor* target = app->level->actors[static_cast<std::size_t>(index)].get();
        zveditor::actor_selection_event selection(app->level.get(), target, nullptr, index, -1, -1, false);
        app->on_event(selection);
    }

    void restore_and_reload()
    {
        zveditor::send_event(app, "restore_backups");
        for (int i = 0; i < 500 && app->restore_task.running; ++i)
            frame();
        ASSERT_FALSE(app->restore_task.running);
        frame();
    }
};
}  // namespace

TEST_F(MemoryEditorTest, TypedHexDigitsChangeThePayloadAndTheSaveWritesThem)
{
    load_level(valley);
    std::array<float, 2> at{};
    const std::int32_t index = instance_with_locals(at);
    ASSERT_GT(index, 0);
    actor_instance& instance = instance_at(index);
    block& variable = *instance.local_variables()->variables.front();
    const std::string name = variable.name;
    const std::uint32_t id = instance.id;
    ASSERT_NO_FATAL_FAILURE(select(index, at));
    open_on(variable, "Data of test variable: " + name);

    const hex_editor::layout& l = memory().editor.last_layout;
    click(l.origin_x + l.glyph_width, l.origin_y + l.line_height * 0.5f);
    ASSERT_EQ(memory().editor.editing_address, 0u);
    type("5a");
    EXPECT_EQ(variable.payload->bytes[0], 0x5A);

    save_level();
    bool found = false;
    for (const auto& b : saved_instance_blocks())
    {
        if (b->name != "ACTOR")
            continue;
        bool this_one = false;
        for (const auto& child : b->children)
            if (child->name == "ID" && little_endian_at(child->payload->bytes, 0, child->payload->bytes.size()) == id)
                this_one = true;
        if (!this_one)
            continue;
        for (const auto& child : b->children)
            if (child->name == "ACTOR_VARIABLES")
                for (const auto& saved : child->children)
                    if (saved->name == name)
                    {
                        found = true;
                        EXPECT_EQ(saved->payload->bytes[0], 0x5A);
                        break;
                    }
    }
    EXPECT_TRUE(found) << "the variable is in the saved file";
}

TEST_F(MemoryEditorTest, ShowsTheBlocksCurrentBytesOrNothingOnceItIsGone)
{
    struct action
    {
        const char* what;
        std::function<void(std::int32_t)> run;
        bool block_stays;  // the same block is still there: its current bytes are shown
    };
    const action actions[] = {
        {"another level is loaded", [this](std::int32_t) { load_level("data/levels/Sample_Empty/EmptyRoom.Atr"); },
         false},
        {"backups are restored and the level reloaded", [this](std::int32_t) { restore_and_reload(); }, false},
        {"the actor is deleted", [this](std::int32_t index) { delete_actor(index); }, false},
        {"another actor is selected", [this](std::int32_t) { select_actor(0); }, false},
        {"the level is saved", [this](std::int32_t) { save_level(); }, true},
        {"the level is test-run", [this](std::int32_t) {
             zveditor::send_event(app, "test_level");
             frame();
         }, true},
    };
    for (const action& a : actions)
    {
        for (const bool on_block : {false, true})
        {
            SCOPED_TRACE(std::string(a.what) + (on_block ? ", open on a block" : ", open on a variable"));
            load_level(valley);
            std::array<float, 2> at{};
            const std::int32_t index = instance_with_locals(at);
            ASSERT_GT(index, 0);
            ASSERT_NO_FATAL_FAILURE(select(index, at));
            actor_instance& instance = instance_at(index);
            block* target = on_block ? rebuilt_leaf(instance) : instance.local_variables()->variables.front().get();
            ASSERT_NE(target, nullptr);
            const std::string name = target->name;
            // A text edit in progress makes the save rewrite the payload, which may move it.
            target->begin_text_edit();
            std::snprintf(target->ui_text(), ui_text_size, "%s", std::string(200, 'x').c_str());
            open_on(*target, "Data of test: " + name);

            a.run(index);
            frame(3);  // the panel draws again
            const zveditor::byte_range shown = memory().range();
            if (a.block_stays)
            {
                actor_instance& still = instance_at(index);
                block* now = on_block ? rebuilt_leaf(still) : still.local_variables()->variables.front().get();
                ASSERT_NE(now, nullptr);
                EXPECT_EQ(now->name, name);
                EXPECT_EQ(shown.data, now->payload->bytes.data());
                EXPECT_EQ(shown.size, now->payload->bytes.size());
                if (!on_block)
                {
                    EXPECT_EQ(shown.data[0], 'x');  // the text edit reached the variable's payload
                }
            }
            else
            {
                EXPECT_EQ(shown.data, nullptr);
                EXPECT_EQ(shown.size, 0u);
                EXPECT_EQ(memory().editor.editing_address, hex_editor::none);
            }
        }
    }
}

TEST_F(MemoryEditorTest, BytesOutsideTheSelectedActorShowNothing)
{
    load_level(valley);
    std::array<float, 2> at{};
    const std::int32_t index = instance_with_locals(at);
    ASSERT_GT(index, 0);
    std::array<std::uint8_t, 16> elsewhere{};
    zveditor::open_memory_editor_event e("Data of nothing", elsewhere.data(), elsewhere.size());
    app->on_event(e);
    frame(2);
    EXPECT_TRUE(memory().open);
    EXPECT_EQ(memory().range().data, nullptr);

    // A variable of an actor that is not selected is not the sidebar's either.
    block& variable = *instance_at(index).local_variables()->variables.front();
    zveditor::open_memory_editor_event unselected("Data of A variable: X", variable.payload->bytes.data(),
                                                  variable.payload->bytes.size());
    app->on_event(unselected);
    frame(2);
    EXPECT_EQ(memory().range().data, nullptr);
}

TEST_F(MemoryEditorTest, ClosingForgetsAndReopeningAsksForItsSizeAgain)
{
    load_level(valley);
    std::array<float, 2> at{};
    const std::int32_t index = instance_with_locals(at);
    ASSERT_GT(index, 0);
    ASSERT_NO_FATAL_FAILURE(select(index, at));
    block& variable = *instance_at(index).local_variables()->variables.front();
    open_on(variable, "Data of A variable: X");
    ImGuiWindow* w = ImGui::FindWindowByName("Data of A variable: X");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size.x, 800.0f);
    EXPECT_EQ(w->Size.y, 600.0f);

    memory().open = false;
    frame(2);
    EXPECT_EQ(memory().range().data, nullptr);
    open_on(variable, "Data of A variable: X");
    EXPECT_EQ(w->Size.x, 800.0f);
}
