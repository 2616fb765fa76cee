// The memory editor in the running editor: typing over a byte of an actor variable, what it shows
// after everything that frees, moves or replaces the open level's bytes or changes the selection, and
// its one window whatever block it is opened on. Under the sanitizer build a
// range kept past such a change shows as a use after free when the panel draws again. The lookup of
// the bytes on its own is tried headless in level_bytes_test.cpp.
#include "ui/panel_fixture.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "gamedata/game_path.h"
#include "gamedata/instance_editing.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "ui/level_view.h"
#include "ui/memory_editor.h"
#include "ui/sidebar.h"
#include "writer/block_tree_writer.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <functional>

namespace
{
constexpr const char* sidebar_panel = "Tools View";
constexpr float left_column = 30.0f;
constexpr float tree_column = 60.0f;  // inside a leaf of the block tree's root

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

    // Two instances next to each other in the level's list, both on screen: deleting the first moves
    // the second into its index. Few actors are in sight of the first camera, so the second may take
    // the place of another visible actor (their positions swapped). The first's index, or -1.
    std::int32_t neighbours_on_screen(std::array<float, 2>& at_first, std::array<float, 2>& at_next)
    {
        const std::int32_t count = static_cast<std::int32_t>(app->level->actors.size());
        std::vector<std::int32_t> visible;
        std::array<float, 2> at{};
        for (std::int32_t i = 1; i < count; ++i)
            if (app->level->actors[static_cast<std::size_t>(i)]->instance != nullptr && find_actor_on_screen(i, at))
                visible.push_back(i);
        for (const std::int32_t first : visible)
        {
            if (first + 1 >= count || instance_at_or_null(first + 1) == nullptr)
                continue;
            for (const std::int32_t other : visible)
            {
                if (other == first || other == first + 1)
                    continue;
                std::swap(instance_at(first + 1).position, instance_at(other).position);
                // A pass without culling brings every world box up to date with its instance.
                const bool culling = app->culling;
                app->culling = false;
                app->redraw = true;
                frame();
                app->culling = culling;
                if (find_actor_on_screen(first, at_first) && find_actor_on_screen(first + 1, at_next))
                    return first;
                std::swap(instance_at(first + 1).position, instance_at(other).position);
            }
        }
        return -1;
    }

    actor_instance* instance_at_or_null(std::int32_t index) const
    {
        return app->level->actors[static_cast<std::size_t>(index)]->instance;
    }

    // The leaf `name` of the root of the instance's definition.
    static block& root_leaf(actor_instance& instance, const std::string& name)
    {
        for (const auto& child : instance.link->definition->root->children)
            if (child->name == name)
                return *child;
        ADD_FAILURE() << name << " is missing";
        return *instance.link->definition->root;
    }

    // Clicks the sidebar's "Raw Data" button of the selected actor's leaf `name` under its root,
    // opening the headers on the way.
    void raw_data_of(const std::string& name)
    {
        const std::string owner = side().selected()->instance->name;
        ASSERT_NO_FATAL_FAILURE(open_header(sidebar_panel, "Actor Data", left_column));
        ASSERT_NO_FATAL_FAILURE(open_header(sidebar_panel, "ACTOR", left_column));
        ASSERT_NO_FATAL_FAILURE(open_header(sidebar_panel, name, tree_column));
        ASSERT_TRUE(click_widget(sidebar_panel, "Raw Data##" + owner + "_ACTOR_" + name + "_unk_ab_" + name, tree_column));
        frame();
        ASSERT_TRUE(memory().open);
    }

    // Puts the editor's window, as a user would drag it, over the picture but clear of the points.
    void move_editor_clear_of(const std::vector<std::array<float, 2>>& points)
    {
        constexpr float width = 520.0f;
        constexpr float height = 260.0f;
        for (const float y : {40.0f, 330.0f, 560.0f})
            for (const float x : {10.0f, 430.0f})
            {
                bool clear = true;
                for (const auto& p : points)
                    clear = clear && !(p[0] > x - 10.0f && p[0] < x + width + 10.0f && p[1] > y - 10.0f &&
                                       p[1] < y + height + 10.0f);
                if (!clear)
                    continue;
                memory().request_position(x, y);
                memory().request_size(width, height);
                frame(2);
                return;
            }
        FAIL() << "no place for the editor clear of the actors";
    }

    // Clicks the first byte of the editor's hex column and types there.
    void type_at_first_byte(const std::string& digits)
    {
        const hex_editor::layout& l = memory().editor.last_layout;
        click(l.origin_x + l.glyph_width, l.origin_y + l.line_height * 0.5f);
        type(digits);
    }

    // What the editor's window drew last frame: its footer says "Range: empty" without bytes.
    std::string editor_text() const { return text_drawn(memory().title); }

    // Clicks byte `offset` of the editor's hex column (the first 8 rows: no group gap above it).
    void click_byte(std::size_t offset)
    {
        const hex_editor::layout& l = memory().editor.last_layout;
        const float column = static_cast<float>(offset % static_cast<std::size_t>(memory().editor.columns));
        const float row = static_cast<float>(offset / static_cast<std::size_t>(memory().editor.columns));
        click(l.origin_x + column * l.cell_width + l.glyph_width, l.origin_y + (row + 0.5f) * l.line_height);
    }

    // File > Save Level, clicked in the menu bar.
    void save_through_menu()
    {
        const ImGuiID file = menu_bar_id("File");
        ASSERT_NE(file, 0u);
        ASSERT_TRUE(click_id("##MainMenuBar", file, 12.0f));
        std::array<float, 2> at{};
        ASSERT_TRUE(hover_widget("##Menu_00", "Save Level", 20.0f, at));
        click(at[0], at[1]);
        frame();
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
    ASSERT_NO_FATAL_FAILURE(open_on(variable, "Data of test variable: " + name));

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
        bool rewrites = true;  // the payload is written again, from the text edit in progress
    };
    const action actions[] = {
        {"another level is loaded", [this](std::int32_t) { load_level("data/levels/Sample_Empty/EmptyRoom.Atr"); },
         false},
        {"backups are restored and the level reloaded", [this](std::int32_t) { restore_and_reload(); }, false},
        {"the actor is deleted", [this](std::int32_t index) { delete_actor(index); }, false},
        {"another actor is selected", [this](std::int32_t) { select_actor(0); }, true, false},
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
            ASSERT_NO_FATAL_FAILURE(open_on(*target, "Data of test: " + name));

            ASSERT_NO_FATAL_FAILURE(a.run(index));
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
                if (!on_block && a.rewrites)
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
    ASSERT_NO_FATAL_FAILURE(open_on(variable, "Data of A variable: X"));
    ImGuiWindow* w = ImGui::FindWindowByName(memory().title.c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size.x, 800.0f);
    EXPECT_EQ(w->Size.y, 600.0f);

    memory().open = false;
    frame(2);
    EXPECT_EQ(memory().range().data, nullptr);
    ASSERT_NO_FATAL_FAILURE(open_on(variable, "Data of A variable: X"));
    EXPECT_EQ(w->Size.x, 800.0f);
}

TEST_F(MemoryEditorTest, ADeletedActorsBlockShowsNothingWhenAnotherActorTakesItsPlace)
{
    load_level(valley);
    std::array<float, 2> on_first{};
    std::array<float, 2> on_next{};
    const std::int32_t first = neighbours_on_screen(on_first, on_next);
    ASSERT_GT(first, 0);
    actor_instance& next = instance_at(first + 1);
    const byte_buffer& next_bytes = root_leaf(next, "VERSION").payload->bytes;
    const std::vector<std::uint8_t> next_version(next_bytes.begin(), next_bytes.end());
    const std::string next_file = find_game_file(next.link->definition->file_path);
    const std::vector<std::uint8_t> next_file_bytes = file_bytes(next_file);
    ASSERT_FALSE(next_file_bytes.empty()) << next_file;

    click(on_first[0], on_first[1]);
    ASSERT_EQ(app->selected_ids.index, first);
    ASSERT_NO_FATAL_FAILURE(raw_data_of("VERSION"));
    EXPECT_EQ(memory().range().data, root_leaf(instance_at(first), "VERSION").payload->bytes.data());
    ASSERT_NO_FATAL_FAILURE(move_editor_clear_of({on_first, on_next}));
    const std::string title = memory().title;

    // Delete from the level view's context menu, then select the actor that moved into the index.
    click(on_first[0], on_first[1], 1);
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_FALSE(g.OpenPopupStack.empty()) << "the context menu opens on the right click";
    ASSERT_TRUE(click_widget(g.OpenPopupStack.back().Window->Name, "Delete", 20.0f));
    frame();
    ASSERT_EQ(app->level->actors[static_cast<std::size_t>(first)]->instance, &next);
    click(on_next[0], on_next[1]);
    ASSERT_EQ(app->selected_ids.index, first);
    frame(2);

    EXPECT_EQ(memory().range().data, nullptr);
    EXPECT_EQ(memory().title, title);
    EXPECT_NE(editor_text().find("Range:empty"), std::string::npos) << editor_text();

    // Digits typed where the first byte stood reach no other actor, in memory or in its file.
    type_at_first_byte("5a");
    const byte_buffer& now = root_leaf(next, "VERSION").payload->bytes;
    EXPECT_EQ(std::vector<std::uint8_t>(now.begin(), now.end()), next_version);
    save_level();
    EXPECT_EQ(file_bytes(next_file), next_file_bytes);
}

TEST_F(MemoryEditorTest, TheBlockStaysShownAndEditableWhenAnotherActorIsSelected)
{
    load_level(valley);
    std::array<float, 2> on_first{};
    std::array<float, 2> on_next{};
    const std::int32_t first = neighbours_on_screen(on_first, on_next);
    ASSERT_GT(first, 0);
    block& version = root_leaf(instance_at(first), "VERSION");
    click(on_first[0], on_first[1]);
    ASSERT_NO_FATAL_FAILURE(raw_data_of("VERSION"));
    ASSERT_NO_FATAL_FAILURE(move_editor_clear_of({on_first, on_next}));

    click(on_next[0], on_next[1]);
    ASSERT_EQ(app->selected_ids.index, first + 1);
    frame(2);
    EXPECT_EQ(memory().range().data, version.payload->bytes.data());
    EXPECT_EQ(editor_text().find("Range:empty"), std::string::npos) << editor_text();

    type_at_first_byte("5a");
    EXPECT_EQ(version.payload->bytes[0], 0x5A);
}

TEST_F(MemoryEditorTest, ASecondRawDataReusesTheWindowWithItsPlaceAndSize)
{
    load_level(valley);
    std::array<float, 2> on_actor{};
    const std::int32_t index = instance_with_locals(on_actor);
    ASSERT_GT(index, 0);
    click(on_actor[0], on_actor[1]);
    ASSERT_NO_FATAL_FAILURE(raw_data_of("VERSION"));
    ASSERT_NO_FATAL_FAILURE(move_editor_clear_of({on_actor}));
    ImGuiWindow* w = ImGui::FindWindowByName(memory().title.c_str());
    ASSERT_NE(w, nullptr);
    const ImVec2 pos = w->Pos;
    const ImVec2 size = w->Size;

    ASSERT_NO_FATAL_FAILURE(raw_data_of("ACTOR_CODE"));
    frame();
    EXPECT_EQ(ImGui::FindWindowByName(memory().title.c_str()), w);
    EXPECT_EQ(w->Pos.x, pos.x);
    EXPECT_EQ(w->Pos.y, pos.y);
    EXPECT_EQ(w->Size.x, size.x);
    EXPECT_EQ(w->Size.y, size.y);
    const std::string drawn = editor_text();
    EXPECT_NE(drawn.find("block:ACTOR_CODE"), std::string::npos) << drawn;  // the new title
    EXPECT_EQ(memory().range().data, root_leaf(instance_at(index), "ACTOR_CODE").payload->bytes.data());
    EXPECT_GT(memory().editor.last_layout.line_height, 0.0f) << "hex rows are laid out";
    EXPECT_GT(w->ContentRegionRect.GetHeight(), memory().editor.last_layout.line_height * 2.0f);
}

// A local variable that holds blocks (an EVENT variable: the leaf ID and the container CAUSE, which
// holds the leaf HEALTH), on an actor placed for the test beside the sample's: hex digits typed over
// its bytes in the memory editor reach the instance file when the level is saved from the menu. The
// file then holds exactly what the test-side writer makes of the edited variable: the edited blocks
// when the bytes still read as blocks, else the bytes as typed.
TEST_F(MemoryEditorTest, TypedOverAVariableThatHoldsBlocksTheMenusSaveWritesTheBytes)
{
    using support::block_node;
    const block_node health = support::leaf_node(0x45, "HEALTH", {0x32});
    const block_node event = support::container_node(
        0x4F, "EVENT", {support::leaf_node(0x45, "ID", {0x07}), support::container_node(0x4F, "CAUSE", {health})});
    const support::bytes event_payload = [&] {
        support::bytes whole = support::encode_block(event);
        return support::bytes(whole.begin() + 10, whole.end());  // after 4F, its 3 header bytes, "EVENT", NUL
    }();
    struct edit_case
    {
        const char* what;
        std::size_t offset;  // in EVENT's payload
        const char* digits;
        block_node expected;  // EVENT as the file should hold it
    };
    block_node nested_edit = event;
    nested_edit.children[1].children[0].data = {0x5A};
    support::bytes past_end = event_payload;
    past_end[20] = 0x05;  // HEALTH's size, now past the end of CAUSE
    const edit_case cases[] = {
        {"a leaf's value", 7, "09",
         support::container_node(0x4F, "EVENT",
                                 {support::leaf_node(0x45, "ID", {0x09}), support::container_node(0x4F, "CAUSE", {health})})},
        {"a value in the nested container", 29, "5a", nested_edit},
        {"a nested leaf's size past its container", 20, "05", support::leaf_node(0x4F, "EVENT", past_end)},
    };
    ASSERT_EQ(event_payload[7], 0x07);
    ASSERT_EQ(event_payload[20], 0x01);
    ASSERT_EQ(event_payload[29], 0x32);

    load_level(valley);
    const std::string ati = instances_file_path();
    const std::vector<std::uint8_t> sample_ati = file_bytes(ati);
    ASSERT_FALSE(sample_ati.empty()) << ati;

    // The new actor stands where a visible one stands, half as large again, so that it hides it.
    std::int32_t visible = -1;
    std::array<float, 2> at{};
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(app->level->actors.size()) && visible < 0; ++i)
        if (app->level->actors[static_cast<std::size_t>(i)]->instance != nullptr && find_actor_on_screen(i, at))
            visible = i;
    ASSERT_GT(visible, 0);
    const actor_instance& beside = instance_at(visible);
    const std::array<float, 3> position = beside.position, rotation = beside.rotation, scale = beside.scale;
    const std::string atr_stored = beside.atr_path;
    std::uint32_t next_id = 0;
    for (const auto& actor : app->level->actors)
        if (actor->instance != nullptr)
            next_id = std::max(next_id, actor->instance->id + 1);
    ASSERT_FALSE(atr_stored.empty());
    const auto placed = [&](const block_node& variable) {
        const auto vec3 = [](const std::array<float, 3>& v, float k) {
            return support::f32s({v[0] * k, v[1] * k, v[2] * k});
        };
        const block_node actor = support::named_container_node(
            0x82, "ACTOR", atr_stored,
            {support::leaf_node(0x45, "ID", support::u16le(next_id)),
             support::leaf_node(0x4B, "NAME", support::c_string("memed_event")),
             support::leaf_node(0x4A, "POS", vec3(position, 1.0f)),
             support::leaf_node(0x4A, "ROT", vec3(rotation, 1.0f)),
             support::leaf_node(0x4A, "SCALE", vec3(scale, 1.5f)),
             support::container_node(0x61, "ACTOR_VARIABLES", {variable, support::leaf_node(0x45, "TYPE", {0x03})})});
        support::bytes file = sample_ati;
        support::append(file, support::encode_block(actor));
        return file;
    };

    for (const edit_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(ati, std::ios::binary | std::ios::trunc);
            const support::bytes file = placed(event);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        load_level(valley);
        const std::int32_t index = static_cast<std::int32_t>(app->level->actors.size()) - 1;
        ASSERT_STREQ(instance_at(index).name, "memed_event");
        ASSERT_TRUE(find_actor_on_screen(index, at));
        ASSERT_NO_FATAL_FAILURE(select(index, at));

        // The variable's raw view, as the sidebar offers it, and its "Raw Data" button.
        ASSERT_NO_FATAL_FAILURE(open_header(sidebar_panel, "Actor Variables (local)", left_column));
        ASSERT_NO_FATAL_FAILURE(open_header(sidebar_panel, "Unknown Types##_lc_av", left_column));
        ASSERT_NO_FATAL_FAILURE(open_header(sidebar_panel, "EVENT", left_column));
        ASSERT_TRUE(click_widget(sidebar_panel, "Raw Data##memed_event_lc_unk_av_EVENT", tree_column));
        frame();
        ASSERT_TRUE(memory().open);
        block& variable = *instance_at(index).local_variables()->variables.front();
        ASSERT_EQ(memory().range().data, variable.payload->bytes.data());
        ASSERT_NO_FATAL_FAILURE(move_editor_clear_of({at}));

        click_byte(c.offset);
        ASSERT_EQ(memory().editor.editing_address, c.offset);
        type(c.digits);
        ASSERT_NO_FATAL_FAILURE(save_through_menu());
        EXPECT_EQ(file_bytes(ati), placed(c.expected));

        // The save read the variable's blocks again; the editor goes on showing the bytes typed.
        frame(2);
        const zveditor::byte_range shown = memory().range();
        ASSERT_NE(shown.data, nullptr);
        const support::bytes expected_event = support::encode_block(c.expected);
        EXPECT_EQ(support::bytes(shown.data, shown.data + shown.size),
                  support::bytes(expected_event.begin() + 10, expected_event.end()));
    }
}
