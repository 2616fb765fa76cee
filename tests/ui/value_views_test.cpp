// The sidebar's value views (variable lists, raw views, type buttons, value editors, the block
// tree's leaves) in a headless GUI context, over a small level written for each test and loaded the
// way the editor loads it: clicks, drags and typing are fed through ImGui's IO, and the results are
// checked in memory, in the events sent and in the saved files. No window, no GL.
#include "events/events.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/game_path.h"
#include "support/block_lookup.h"
#include "support/game_data_fixture.h"
#include "support/headless_gui.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "value_views/block_tree.h"
#include "value_views/value_editors.h"
#include "value_views/variable_lists.h"
#include "writer/game_file_writer.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using support::c_string;
using support::child_named;
using support::leaf;
using support::u32le;
using support::variable_named;
using support::variables;

namespace
{
// The headless window's title, used for every ID hash and every lookup.
constexpr const char* panel = "Tools View";
constexpr float left_column = 30.0f;
constexpr float add_column = 185.0f;     // the narrow third column of the global section
constexpr float global_middle = 135.0f;  // the global section's second column
constexpr float right_column = 180.0f;
// The root's children are drawn 20 pixels right of the root header, so widgets inside a leaf are
// searched from this column.
constexpr float tree_column = 60.0f;     // inside a leaf of the block tree's root
// Relative path of the written level, resolved against the working directory set in SetUp.
const char* const level_path = "Data/Levels/Yard/Yard.ATR";

// Stands in for the application: stores the display type a type button chooses before the button
// returns, as the application does, and keeps every event it is sent.
class editor_stand_in : public zveditor::event_receiver
{
public:
    // Records each event's name in the order received. Type events write straight into the maps
    // the views read, so the choice holds from the next frame on; the memory-editor request keeps
    // the pointer it was given.
    void on_event(zveditor::event& e) override
    {
        events.push_back(e.name);
        if (const auto* variable = dynamic_cast<zveditor::set_actor_var_type_event*>(&e))
            types.var_types[variable->name] = variable->type;
        else if (const auto* b = dynamic_cast<zveditor::set_actor_block_type_event*>(&e))
            types.block_types[b->name] = b->type;
        else if (const auto* memory = dynamic_cast<zveditor::open_memory_editor_event*>(&e))
            memory_editor = {memory->title, memory->data, memory->size};
    }

    // What the last memory-editor event asked for: a title, a pointer into a block's payload and a
    // byte count.
    struct memory_request
    {
        std::string title;
        std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };
    // Handed to the views in each frame's value_context, so tests can preset a type here as well.
    zveditor::display_type_maps types;
    std::vector<std::string> events;
    memory_request memory_editor;
};

class ValueViewsTest : public support::game_data_test
{
protected:
    // Writes a small game: the Yard level, an instance file with Crate01, which has local
    // variables including DEFTRANSBLEND twice, and Crate02, which has none, plus the Crate
    // definition with a WEIGHT leaf and the global variables HEALTH, TYPE and GAGROUPNAME.
    void SetUp() override
    {
        support::game_data_test::SetUp();
        put("Meshes/Crate.MSH", u32le(0));
        put("Data/Levels/Yard/Yard.MSH", u32le(0));
        put(level_path, support::atr_file(support::named_container(
                            "ACTOR", "Y:\\Data\\Levels\\Yard\\Yard.atr",
                            {leaf("ACTOR_CODE", c_string("Level")),
                             leaf("ACTOR_MESH", support::path_payload("Y:\\Data\\Levels\\Yard\\Yard.msh")),
                             leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\Yard\\Yard.ati"))})));
        put("Data/Levels/Yard/Yard.ATI",
            support::ati_file({
                support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "Crate01", 1, 2, 3,
                                   {variables({leaf("DEFTRANSBLEND", u32le(1)), leaf("SPEED", u32le(7)),
                                               leaf("DEFTRANSBLEND", u32le(2))})}),
                support::placement("Y:\\Data\\Actors\\Crate.atr", 2, "Crate02", 4, 5, 6),
            }));
        put("Data/Actors/Crate.ATR",
            support::atr_file(support::named_container(
                "ACTOR", "Y:\\Data\\Actors\\Crate.atr",
                {leaf("ACTOR_CODE", c_string("Crate")), leaf("ACTOR_MESH", support::path_payload("Y:\\Meshes\\Crate.msh")),
                 leaf("WEIGHT", u32le(12)),
                 variables({leaf("HEALTH", u32le(100)), leaf("TYPE", c_string("box")),
                            leaf("GAGROUPNAME", c_string("Crates"))})})));

        // The cache is asked for a relative path, so the working directory is the written game
        // root for the rest of the test.
        m_cwd = std::make_unique<support::scoped_cwd>(root());
        level = m_cache.get(level_path, true);
        ASSERT_NE(level, nullptr);
        // One nested instance list holding the two placements in file order.
        ASSERT_EQ(level->nested_instances.size(), 1u);
        ASSERT_EQ(level->nested_instances[0]->instances.size(), 2u);
        select(0);
        // window() and the ID helpers need the panel to exist, so one frame is drawn before any
        // test body runs.
        frame();  // lays the window out
    }

    // The level is released first, then the working directory is restored, then the base teardown
    // runs.
    void TearDown() override
    {
        level.reset();
        m_cwd.reset();
        support::game_data_test::TearDown();
    }

    // The index counts placements in file order: 0 is Crate01, 1 is Crate02.
    void select(std::size_t index) { selected = level->nested_instances[0]->instances[index].get(); }
    std::string owner() const { return selected->name; }

    // One GUI frame of the panel: the two variable sections of the selected instance, then the
    // block tree of its definition.
    void frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ImGui::NewFrame();
            // Fixed position and size, with flags against moving and resizing, so offsets from the
            // window's left edge stay the same from frame to frame.
            ImGui::SetNextWindowPos(ImVec2(960.0f, 20.0f));
            ImGui::SetNextWindowSize(ImVec2(240.0f, 880.0f));
            ImGui::Begin(panel, nullptr,
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoResize);
            const zveditor::value_context values{editor.types, editor};
            actor_variables* local = selected->local_variables();
            // Each section receives the local list as its last list argument; the global section's
            // "Add" copies into that list (see the Add test).
            zveditor::draw_variable_section(values, zveditor::local_section, zveditor::selection_kind::instance,
                                            local, local, owner());
            zveditor::draw_variable_section(values, zveditor::global_section, zveditor::selection_kind::instance,
                                            selected->global_variables(), local, owner());
            block* data = selected->link->definition->root.get();
            // The tree's ID prefix is the owner plus the root's name, e.g. "Crate01_ACTOR", which
            // the leaf tests build on.
            zveditor::draw_block_tree(values, data, owner() + "_" + data->name, owner());
            ImGui::End();
            ImGui::Render();
        }
    }

    void move(float x, float y)
    {
        ImGui::GetIO().MousePos = ImVec2(x, y);
        // A frame is drawn after each move, so ImGui updates the hovered widget before the caller
        // reads it.
        frame();
    }

    void click(float x, float y)
    {
        // Press and release land on separate frames, which ImGui needs to register a click.
        move(x, y);
        ImGui::GetIO().MouseDown[0] = true;
        frame();
        ImGui::GetIO().MouseDown[0] = false;
        frame();
    }

    void key(int gui_key)
    {
        ImGui::GetIO().KeysDown[gui_key] = true;
        frame();
        ImGui::GetIO().KeysDown[gui_key] = false;
        frame();
    }

    void type(const std::string& text)
    {
        for (const char c : text)
        {
            // One character per frame, fed as unsigned so bytes above 127 do not become negative.
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(static_cast<unsigned char>(c)));
            frame();
        }
    }

    static ImGuiWindow& window() { return *ImGui::FindWindowByName(panel); }
    // Hashes the label against the window's base ID stack, like a widget drawn directly in the
    // window with no pushed ID.
    static unsigned int id_of(const std::string& label) { return window().GetID(label.c_str()); }

    // Moves the mouse down a column of the panel (x_offset from its left edge) until the widget
    // `id` is hovered.
    bool hover_id(unsigned int id, float x_offset, std::array<float, 2>& out_point)
    {
        const ImGuiWindow& w = window();
        const float x = w.Pos.x + x_offset;
        for (float y = w.Pos.y + 3.0f; y < w.Pos.y + w.Size.y; y += 6.0f)
        {
            move(x, y);
            if (ImGui::GetCurrentContext()->HoveredId == id)
            {
                out_point = {x, y};
                return true;
            }
        }
        return false;
    }

    bool hover_widget(const std::string& label, float x_offset, std::array<float, 2>& out_point)
    {
        return hover_id(id_of(label), x_offset, out_point);
    }

    bool click_id(unsigned int id, float x_offset)
    {
        std::array<float, 2> at{};
        if (!hover_id(id, x_offset, at))
            return false;
        click(at[0], at[1]);
        return true;
    }

    bool click_widget(const std::string& label, float x_offset) { return click_id(id_of(label), x_offset); }

    void open_header(const std::string& label, float x_offset = left_column)
    {
        // Tree-node open state sits in the window's storage under the header's ID; clicking a
        // header that is already open would close it.
        if (window().DC.StateStorage->GetInt(id_of(label), 0) != 0)
            return;  // open already (headers of one name share their state)
        ASSERT_TRUE(click_widget(label, x_offset)) << label;
    }

    // A label inside an ID scope of a sibling's position; component i of a multi-component drag field.
    static unsigned int id_at_position(int position, const std::string& label)
    {
        ImGuiWindow& w = window();
        w.IDStack.push_back(w.GetID(position));
        const ImGuiID id = w.GetID(label.c_str());
        w.IDStack.pop_back();
        return id;
    }

    static unsigned int component_id(const std::string& label, int component)
    {
        ImGuiWindow& w = window();
        w.IDStack.push_back(w.GetID(label.c_str()));
        w.IDStack.push_back(w.GetID(component));
        const ImGuiID id = w.GetID("");
        w.IDStack.pop_back();
        w.IDStack.pop_back();
        return id;
    }

    // Ctrl+click turns a drag field into a text field: the text it starts with is what it showed.
    std::string shown_text(unsigned int id)
    {
        std::array<float, 2> at{};
        if (!hover_id(id, left_column + 20.0f, at))
            return "(not found)";
        ImGui::GetIO().KeyCtrl = true;
        click(at[0], at[1]);
        ImGui::GetIO().KeyCtrl = false;
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        // Returns an empty string when no text buffer was set up.
        std::string text = g.InputTextState.TextA.Data == nullptr ? "" : g.InputTextState.TextA.Data;
        key(support::gui_key_escape);  // leave the field without a change
        return text;
    }

    // Saves the level the way the "save_level" command does: its file, its instance file, the
    // definitions they use.
    void save_level() { ASSERT_TRUE(level->save(game_data_root() + "/" + level->file_path, true)); }

    // Display size 1200×900 holds the 240-wide panel at x 960.
    support::headless_gui m_gui{1200.0f, 900.0f};
    editor_stand_in editor;
    std::shared_ptr<actor_definition> level;
    actor_instance* selected = nullptr;

private:
    // Kept in a unique_ptr so TearDown can restore the working directory at a chosen point in its
    // order.
    std::unique_ptr<support::scoped_cwd> m_cwd;
    actor_definition_cache m_cache;
};
}  // namespace

// The raw view reads one 4-byte payload both as int and as float without writing to it.
TEST_F(ValueViewsTest, RawViewShowsIntAndFloatOfOnePayload)
{
    block* health = variable_named(selected->global_variables(), "HEALTH");
    // Little-endian 0x3F800000: read as an int that is 1065353216, read as a float it is 1.0.
    health->payload->bytes = {0x00, 0x00, 0x80, 0x3F};
    const std::string o = owner();
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (global)"));
    ASSERT_NO_FATAL_FAILURE(open_header("Unknown Types##_gb_unk_av"));
    ASSERT_NO_FATAL_FAILURE(open_header("HEALTH"));

    // shown_text leaves each field with Escape, so only the initial text is read.
    EXPECT_EQ(shown_text(id_of("##" + o + "_gb_unk_av_HEALTH_int")), "1065353216");
    EXPECT_EQ(shown_text(id_of("##" + o + "_gb_unk_av_HEALTH_float")), "1.000");
    EXPECT_EQ(health->payload->bytes, (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F})) << "showing changed nothing";
}

// The type button raises one event and one log line, and the application's stored choice moves the
// row under "Known Types" on the next frame.
TEST_F(ValueViewsTest, TypeButtonStoresTheChoiceBeforeTheRowIsDrawnAgain)
{
    const support::log_capture log;
    const std::string o = owner();
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (global)"));
    ASSERT_NO_FATAL_FAILURE(open_header("Unknown Types##_gb_unk_av"));
    ASSERT_NO_FATAL_FAILURE(open_header("HEALTH"));
    ASSERT_TRUE(click_widget("use int##" + o + "_gb_unk_av_HEALTH", global_middle));
    EXPECT_EQ(editor.types.var_type("HEALTH"), "int");
    EXPECT_EQ(editor.events, (std::vector<std::string>{"define_av_type"}));
    // The message is logged exactly once per click.
    EXPECT_EQ(support::count_of(log.messages(), "using input type int for HEALTH\n"), 1u);

    ASSERT_NO_FATAL_FAILURE(open_header("Known Types##_gb_knw_av"));
    std::array<float, 2> at{};
    EXPECT_TRUE(hover_widget("##" + o + "_gb_knw_HEALTH", left_column + 20.0f, at)) << "the int field is drawn";
}

// WEIGHT is a leaf of the definition root, not a variable. Its "Raw Data" button passes the
// payload's own memory to the editor, and its type button stores a block type.
TEST_F(ValueViewsTest, BlockLeafTypeButtonAndRawDataReachTheEditor)
{
    const support::log_capture log;
    const std::string o = owner();
    const block& weight = *child_named(*selected->link->definition->root, "WEIGHT");
    const std::string id = o + "_ACTOR_WEIGHT";
    ASSERT_NO_FATAL_FAILURE(open_header("ACTOR"));
    ASSERT_NO_FATAL_FAILURE(open_header("WEIGHT", tree_column));  // a child stands 20 pixels right of its parent

    ASSERT_TRUE(click_widget("Raw Data##" + id + "_unk_ab_WEIGHT", tree_column));
    EXPECT_EQ(editor.memory_editor.title, "Data of " + o + " block: WEIGHT");
    // The pointer is the payload's storage itself, so the memory editor changes the block in
    // place.
    EXPECT_EQ(editor.memory_editor.data, weight.payload->bytes.data());
    // WEIGHT was written as u32le(12), four bytes.
    EXPECT_EQ(editor.memory_editor.size, 4u);

    ASSERT_TRUE(click_widget("use int##" + id + "_unk_av_WEIGHT", right_column));
    EXPECT_EQ(editor.types.block_type("WEIGHT"), "int");
    // Events arrive in click order: first the memory editor, then the block type.
    EXPECT_EQ(editor.events, (std::vector<std::string>{"show_memory_editor", "define_ab_type"}));
    EXPECT_EQ(support::count_of(log.messages(), "using input type int for WEIGHT\n"), 1u);
    std::array<float, 2> at{};
    EXPECT_TRUE(hover_widget("##" + id + "_knw_WEIGHT", tree_column, at)) << "the int field is drawn";
}

// 2^24 + 1 has no exact float. If the int field passed the value through a float while drawing or
// hovering, the bytes would turn into 00 00 00 01 (16777216) and be saved that way.
TEST_F(ValueViewsTest, IntBeyondFloatPrecisionSurvivesAnUneditedSave)
{
    actor_definition& definition = *selected->link->definition;
    block* health = variable_named(definition.global_variables.get(), "HEALTH");
    health->payload->bytes = {0x01, 0x00, 0x00, 0x01};  // 16777217, which no float holds
    editor.types.var_types["HEALTH"] = "int";
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (global)"));
    ASSERT_NO_FATAL_FAILURE(open_header("Known Types##_gb_knw_av"));
    std::array<float, 2> at{};
    ASSERT_TRUE(hover_widget("##" + owner() + "_gb_knw_HEALTH", left_column + 20.0f, at));
    // Several frames with the field hovered, so a write-back on display would already have taken
    // place.
    frame(3);
    EXPECT_EQ(health->payload->bytes, (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x01}));

    ASSERT_NO_FATAL_FAILURE(save_level());
    // Crate.ATR holds one top-level ACTOR block; HEALTH is looked up in its ACTOR_VARIABLES child.
    const std::vector<std::unique_ptr<block>> saved = support::top_level_blocks(get("Data/Actors/Crate.ATR"));
    ASSERT_EQ(saved.size(), 1u);
    const block* saved_health = nullptr;
    for (const auto& child : saved[0]->children)
        if (child->name == "ACTOR_VARIABLES")
            saved_health = child_named(*child, "HEALTH");
    ASSERT_NE(saved_health, nullptr);
    EXPECT_EQ(saved_health->payload->bytes, (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x01}));
}

// "Add" in the global section copies the block into the selected instance's local list, and a save
// writes it to the instance file.
TEST_F(ValueViewsTest, AddCopiesAGlobalVariableIntoTheLocalListAndTheSaveWritesIt)
{
    ASSERT_EQ(variable_named(selected->local_variables(), "TYPE"), nullptr);
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (global)"));
    ASSERT_NO_FATAL_FAILURE(open_header("Unknown Types##_gb_unk_av"));
    ASSERT_NO_FATAL_FAILURE(open_header("TYPE"));
    ASSERT_TRUE(click_widget("Add##_add_gb_unk_av_TYPE", add_column));
    block* copy = variable_named(selected->local_variables(), "TYPE");
    ASSERT_NE(copy, nullptr);
    // The pointers differ, so later local edits cannot reach the definition's block.
    EXPECT_NE(copy, variable_named(selected->global_variables(), "TYPE")) << "a copy, not the global block";

    // With the name in the local list the button is gone.
    std::array<float, 2> at{};
    // The button disappears in the frame after the copy, because the name is now in the local
    // list.
    EXPECT_FALSE(hover_widget("Add##_add_gb_unk_av_TYPE", add_column, at));

    ASSERT_NO_FATAL_FAILURE(save_level());
    const std::unique_ptr<block> saved = support::actor_named(support::top_level_blocks(get("Data/Levels/Yard/Yard.ATI")), "Crate01");
    ASSERT_NE(saved, nullptr);
    const block* variables_block = child_named(*saved, "ACTOR_VARIABLES");
    ASSERT_NE(variables_block, nullptr);
    EXPECT_NE(child_named(*variables_block, "TYPE"), nullptr);
}

// Crate02 was placed without variables, so its global rows have nothing to add to.
TEST_F(ValueViewsTest, NoAddButtonWithoutALocalList)
{
    select(1);
    ASSERT_EQ(selected->local_variables(), nullptr);
    // The new selection has to be drawn before its headers can be found.
    frame();
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (global)"));
    ASSERT_NO_FATAL_FAILURE(open_header("Unknown Types##_gb_unk_av"));
    ASSERT_NO_FATAL_FAILURE(open_header("TYPE"));
    std::array<float, 2> at{};
    // The "use data" button is searched 40 pixels left of right_column.
    EXPECT_TRUE(hover_widget("use data##" + owner() + "_gb_unk_av_TYPE", right_column - 40.0f, at))
        << "the row is drawn";
    EXPECT_FALSE(hover_widget("Add##_add_gb_unk_av_TYPE", add_column, at));
}

// The two DEFTRANSBLEND locals are at positions 0 and 2; only the later one is marked repeated,
// and only that one gets a position-scoped ID.
TEST_F(ValueViewsTest, SiblingVariablesOfOneNameAnswerEachOnTheirOwn)
{
    actor_variables& locals = *selected->local_variables();
    std::vector<int> positions;
    for (std::size_t i = 0; i < locals.variables.size(); ++i)
        if (locals.variables[i]->name == "DEFTRANSBLEND")
            positions.push_back(static_cast<int>(i));
    ASSERT_EQ(positions.size(), 2u);
    const std::vector<bool> repeated = zveditor::repeated_names(locals.variables);
    EXPECT_FALSE(repeated[static_cast<std::size_t>(positions[0])]);
    EXPECT_TRUE(repeated[static_cast<std::size_t>(positions[1])]);

    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (local)"));
    ASSERT_NO_FATAL_FAILURE(open_header("Unknown Types##_lc_av"));
    // The second header of the name is its own widget: opening it leaves the first one closed.
    const unsigned int second = id_at_position(positions[1], "DEFTRANSBLEND");
    ASSERT_TRUE(click_id(second, left_column));
    EXPECT_NE(window().DC.StateStorage->GetInt(second, 0), 0);
    // The first header keeps the plain label ID, which stays closed.
    EXPECT_EQ(window().DC.StateStorage->GetInt(id_of("DEFTRANSBLEND"), 0), 0);
}

TEST_F(ValueViewsTest, TypeNeedingMoreBytesThanThePayloadShowsTheRawView)
{
    block* health = variable_named(selected->global_variables(), "HEALTH");
    // A copy of the payload, taken so the bytes can be compared after drawing.
    const std::vector<std::uint8_t> bytes = health->payload->bytes.to_vector();
    ASSERT_EQ(bytes.size(), 4u);
    editor.types.var_types["HEALTH"] = "vec4";  // 16 bytes over a 4-byte payload
    const std::string o = owner();
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (global)"));
    ASSERT_NO_FATAL_FAILURE(open_header("Known Types##_gb_knw_av"));

    const std::string label = "##" + o + "_gb_knw_HEALTH";
    std::array<float, 2> at{};
    // A type that needs more bytes than the payload holds falls back to the raw view rather than
    // drawing the typed field.
    EXPECT_FALSE(hover_id(component_id(label, 0), left_column + 20.0f, at)) << "no vec4 field";
    EXPECT_TRUE(hover_widget(label + "_short_int", left_column + 20.0f, at)) << "the raw view's int preview";
    EXPECT_EQ(editor.types.var_type("HEALTH"), "vec4") << "the stored type stays";
    // The fallback leaves both the stored type and the payload unchanged.
    EXPECT_EQ(health->payload->bytes, bytes);
}

// A global string row shows the payload as text but takes no input and never marks the block as
// being edited.
TEST_F(ValueViewsTest, GlobalStringRowShowsThePayloadTextReadOnly)
{
    block* group = variable_named(selected->global_variables(), "GAGROUPNAME");
    const std::vector<std::uint8_t> bytes = group->payload->bytes.to_vector();
    editor.types.var_types["GAGROUPNAME"] = "string";
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (global)"));
    ASSERT_NO_FATAL_FAILURE(open_header("Known Types##_gb_knw_av"));

    ASSERT_TRUE(click_widget("##" + owner() + "_gb_knw_GAGROUPNAME", left_column + 20.0f));
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // InitialTextA is filled only when the field becomes active, so a null pointer means the click
    // missed.
    ASSERT_NE(g.InputTextState.InitialTextA.Data, nullptr) << "the field took the click";
    EXPECT_EQ(std::string(g.InputTextState.InitialTextA.Data), support::text_of(bytes));
    // A non-empty payload rules out an empty field matching an empty text.
    EXPECT_FALSE(support::text_of(bytes).empty());
    type("xyz");  // read-only: nothing is taken
    EXPECT_EQ(group->payload->bytes, bytes);
    EXPECT_FALSE(group->ui_text_active) << "the global row begins no text edit";
}
