// The sidebar in the running editor: the instance's fields, display types, the variable lists and
// the raw views, driven by clicks, drags and typing through the window's callbacks, checked in
// memory, in the saved files and in "vars.json".
#include "ui/panel_fixture.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "gamedata/game_path.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "ui/sidebar.h"
#include "ui/value_editors.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{
constexpr const char* panel = "Tools View";
constexpr float left_column = 30.0f;
constexpr float right_column = 180.0f;
constexpr float add_column = 185.0f;     // the narrow third column of the global section
constexpr float global_middle = 135.0f;  // the global section's second column

class SidebarTest : public support::panel_test
{
protected:
    // Clicks the first visible instance for which `wanted` holds; its index, or -1.
    std::int32_t select_instance(const std::function<bool(actor_instance&)>& wanted)
    {
        for (std::int32_t i = 1; i < static_cast<std::int32_t>(app->level->actors.size()); ++i)
        {
            actor_instance* instance = app->level->actors[static_cast<std::size_t>(i)]->instance;
            std::array<float, 2> at{};
            if (instance != nullptr && wanted(*instance) && find_actor_on_screen(i, at))
            {
                click(at[0], at[1]);
                return side().selected() == app->level->actors[static_cast<std::size_t>(i)] ? i : -1;
            }
        }
        return -1;
    }

    actor_instance& selected_instance() const { return *side().selected()->instance; }
    std::string owner() const { return selected_instance().name; }

    static block* variable_named(actor_variables* list, const std::string& name)
    {
        if (list == nullptr)
            return nullptr;
        for (const auto& v : list->variables)
            if (v->name == name)
                return v.get();
        return nullptr;
    }

    // Ctrl+click turns a drag field into a text field; the text typed there is the new value.
    void type_into_drag(const std::array<float, 2>& at, const std::string& value)
    {
        hold_key(GLFW_KEY_LEFT_CONTROL, true);
        click(at[0], at[1]);
        hold_key(GLFW_KEY_LEFT_CONTROL, false);
        type(value);
        key(GLFW_KEY_ENTER);
    }

    // Ctrl+click turns a drag field into a text field: the text it starts with is what it showed.
    std::string shown_text(unsigned int id)
    {
        std::array<float, 2> at{};
        if (!hover_id(panel, id, left_column + 20.0f, at))
            return "(not found)";
        hold_key(GLFW_KEY_LEFT_CONTROL, true);
        click(at[0], at[1]);
        hold_key(GLFW_KEY_LEFT_CONTROL, false);
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        std::string text = g.InputTextState.TextA.Data == nullptr ? "" : g.InputTextState.TextA.Data;
        key(GLFW_KEY_ESCAPE);  // leave the field without a change
        return text;
    }

    // The saved ACTOR block whose NAME starts with `name`.
    std::unique_ptr<block> saved_actor(const std::string& name) const
    {
        for (auto& b : saved_instance_blocks())
        {
            if (b->name != "ACTOR")
                continue;
            for (const auto& child : b->children)
                if (child->name == "NAME" && payload_text(child->payload->bytes) == name)
                    return std::move(b);
        }
        return nullptr;
    }

    static std::string payload_text(const std::vector<std::uint8_t>& bytes)
    {
        std::string s;
        for (const std::uint8_t c : bytes)
        {
            if (c == 0)
                break;
            s.push_back(static_cast<char>(c));
        }
        return s;
    }

    static const block* child_named(const block& parent, const std::string& name)
    {
        for (const auto& child : parent.children)
            if (child->name == name)
                return child.get();
        return nullptr;
    }

    void open_header(const std::string& label) { panel_test::open_header(panel, label, left_column); }
};
}  // namespace

TEST_F(SidebarTest, SectionCountsStandClearOfTheirTitles)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) {
                  return i.local_variables() != nullptr && i.global_variables() != nullptr;
              }),
              0);
    open_header("Actor Variables (local)");
    frame(2);
    open_header("Actor Variables (global)");
    frame(2);
    const ImGuiWindow* w = ImGui::FindWindowByName(panel);
    ASSERT_NE(w, nullptr);
    const std::vector<drawn_glyph> glyphs = glyphs_drawn(*w);

    // Each header's title, then its count "(n)", drawn after it on the same line.
    struct expectation
    {
        std::string title;  // without spaces, which draw no glyph
        float x;            // the count's x from the panel's left edge, unless the title reaches further
        int found = 0;
    };
    std::vector<expectation> headers = {
        {"ActorVariables(local)", 165.0f}, {"ActorVariables(global)", 174.0f}, {"UnknownTypes", 136.0f},
        {"KnownTypes", 122.0f}};
    for (std::size_t start = 0; start < glyphs.size(); ++start)
    {
        for (expectation& h : headers)
        {
            if (start + h.title.size() + 3 > glyphs.size())
                continue;
            std::string text;
            for (std::size_t k = 0; k < h.title.size(); ++k)
                text += glyphs[start + k].c;
            const drawn_glyph& open = glyphs[start + h.title.size()];
            if (text != h.title || open.c != '(')
                continue;
            SCOPED_TRACE(h.title);
            ++h.found;
            float title_end = 0.0f;
            for (std::size_t k = 0; k < h.title.size(); ++k)
                title_end = std::max(title_end, glyphs[start + k].x1);
            EXPECT_GT(open.x0, title_end + 1.0f);
            EXPECT_GE(open.x0, w->Pos.x + h.x);
        }
    }
    for (const expectation& h : headers)
        EXPECT_GE(h.found, 1) << h.title;
}

TEST_F(SidebarTest, NameIdAndTransformEditsReachTheInstanceFile)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) { return i.id < 200; }), 0);
    actor_instance& instance = selected_instance();
    const std::string old_name = instance.name;
    const std::uint32_t old_id = instance.id;
    const float old_x = instance.position[0];

    ASSERT_TRUE(click_widget(panel, "##name", left_column));
    key(GLFW_KEY_END);
    type("Z");
    key(GLFW_KEY_ENTER);
    EXPECT_EQ(std::string(instance.name), old_name + "Z");

    std::array<float, 2> at{};
    ASSERT_TRUE(hover_widget(panel, "##aid", left_column, at));
    type_into_drag(at, "777");
    EXPECT_EQ(instance.id, 777u);
    EXPECT_NE(old_id, 777u);

    open_header("Transform");
    ASSERT_TRUE(hover_id(panel, component_id(panel, "##pos", 0), 15.0f, at));
    type_into_drag(at, "12.5");
    EXPECT_EQ(instance.position[0], 12.5f);
    EXPECT_NE(old_x, 12.5f);
    const float new_x = instance.position[0];
    const std::uint32_t new_id = instance.id;

    save_level();
    const std::unique_ptr<block> saved = saved_actor(old_name + "Z");
    ASSERT_NE(saved, nullptr) << "the new name is in the file";
    const block* id = child_named(*saved, "ID");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(little_endian_at(id->payload->bytes, 0, id->payload->bytes.size()), new_id);
    const block* pos = child_named(*saved, "POS");
    ASSERT_NE(pos, nullptr);
    float saved_x = 0.0f;
    std::memcpy(&saved_x, pos->payload->bytes.data(), sizeof saved_x);
    EXPECT_EQ(saved_x, new_x);
}

TEST_F(SidebarTest, ChosenDisplayTypeShowsItsEditorAndIsWrittenAtExit)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) { return variable_named(i.global_variables(), "HEALTH"); }), 0);
    const std::string o = owner();
    open_header("Actor Variables (global)");
    open_header("Unknown Types##_gb_unk_av");
    open_header("HEALTH");
    ASSERT_TRUE(click_widget(panel, "use int##" + o + "_gb_unk_av_HEALTH", global_middle));
    EXPECT_EQ(app->get_actor_var_type("HEALTH"), "int");

    open_header("Known Types##_gb_knw_av");
    std::array<float, 2> at{};
    EXPECT_TRUE(hover_widget(panel, "##" + o + "_gb_knw_HEALTH", left_column + 20.0f, at)) << "the int field is drawn";

    shut_down();
    std::ifstream in(std::filesystem::path(program_dir) / "vars.json");
    const std::string vars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(vars.find("\"av__HEALTH\": \"int\""), std::string::npos) << vars;
}

TEST_F(SidebarTest, RawViewShowsIntAndFloatOfOnePayload)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) { return variable_named(i.global_variables(), "HEALTH"); }), 0);
    block* health = variable_named(selected_instance().global_variables(), "HEALTH");
    health->payload->bytes = {0x00, 0x00, 0x80, 0x3F};
    const std::string o = owner();
    open_header("Actor Variables (global)");
    open_header("Unknown Types##_gb_unk_av");
    open_header("HEALTH");

    ImGuiWindow* w = ImGui::FindWindowByName(panel);
    EXPECT_EQ(shown_text(w->GetID(("##" + o + "_gb_unk_av_HEALTH_int").c_str())), "1065353216");
    EXPECT_EQ(shown_text(w->GetID(("##" + o + "_gb_unk_av_HEALTH_float").c_str())), "1.000");
    EXPECT_EQ(health->payload->bytes, (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F})) << "showing changed nothing";
}

TEST_F(SidebarTest, IntBeyondFloatPrecisionSurvivesAnUneditedSave)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) { return variable_named(i.global_variables(), "HEALTH"); }), 0);
    actor_definition& definition = *selected_instance().link->definition;
    block* health = variable_named(definition.global_variables.get(), "HEALTH");
    health->payload->bytes = {0x01, 0x00, 0x00, 0x01};  // 16777217, which no float holds
    app->set_actor_var_type("HEALTH", "int");
    open_header("Actor Variables (global)");
    open_header("Known Types##_gb_knw_av");
    std::array<float, 2> at{};
    ASSERT_TRUE(hover_widget(panel, "##" + owner() + "_gb_knw_HEALTH", left_column + 20.0f, at));
    frame(3);
    EXPECT_EQ(health->payload->bytes, (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x01}));

    save_level();
    byte_stream file;
    file.bytes = file_bytes(find_game_file(definition.file_path));
    file.pos = 4;
    block saved_root;
    ASSERT_TRUE(saved_root.read(file));
    const block* saved_health = nullptr;
    for (const auto& child : saved_root.children)
        if (child->name == "ACTOR_VARIABLES")
            saved_health = child_named(*child, "HEALTH");
    ASSERT_NE(saved_health, nullptr);
    EXPECT_EQ(saved_health->payload->bytes, (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x01}));
}

TEST_F(SidebarTest, AddCopiesAGlobalVariableIntoTheLocalListAndTheSaveWritesIt)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) {
                  return i.local_variables() != nullptr && variable_named(i.global_variables(), "TYPE") &&
                         !variable_named(i.local_variables(), "TYPE");
              }),
              0);
    actor_instance& instance = selected_instance();
    const std::string name = instance.name;
    open_header("Actor Variables (global)");
    open_header("Unknown Types##_gb_unk_av");
    open_header("TYPE");
    ASSERT_TRUE(click_widget(panel, "Add##_add_gb_unk_av_TYPE", add_column));
    block* copy = variable_named(instance.local_variables(), "TYPE");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, variable_named(instance.global_variables(), "TYPE")) << "a copy, not the global block";

    // With the name in the local list the button is gone.
    std::array<float, 2> at{};
    EXPECT_FALSE(hover_widget(panel, "Add##_add_gb_unk_av_TYPE", add_column, at));

    save_level();
    const std::unique_ptr<block> saved = saved_actor(name);
    ASSERT_NE(saved, nullptr);
    const block* variables = child_named(*saved, "ACTOR_VARIABLES");
    ASSERT_NE(variables, nullptr);
    EXPECT_NE(child_named(*variables, "TYPE"), nullptr);
}

TEST_F(SidebarTest, NoAddButtonWithoutALocalList)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) {
                  return i.local_variables() == nullptr && variable_named(i.global_variables(), "TYPE");
              }),
              0);
    open_header("Actor Variables (global)");
    open_header("Unknown Types##_gb_unk_av");
    open_header("TYPE");
    std::array<float, 2> at{};
    EXPECT_TRUE(hover_widget(panel, "use data##" + owner() + "_gb_unk_av_TYPE", right_column - 40.0f, at))
        << "the row is drawn";
    EXPECT_FALSE(hover_widget(panel, "Add##_add_gb_unk_av_TYPE", add_column, at));
}

TEST_F(SidebarTest, SiblingVariablesOfOneNameAnswerEachOnTheirOwn)
{
    load_level(valley);
    const auto many = [](actor_instance& i) {
        actor_variables* l = i.local_variables();
        if (l == nullptr)
            return false;
        int n = 0;
        for (const auto& v : l->variables)
            n += v->name == "DEFTRANSBLEND" ? 1 : 0;
        return n >= 2;
    };
    ASSERT_GT(select_instance(many), 0);
    actor_variables& locals = *selected_instance().local_variables();
    std::vector<int> positions;
    for (std::size_t i = 0; i < locals.variables.size(); ++i)
        if (locals.variables[i]->name == "DEFTRANSBLEND")
            positions.push_back(static_cast<int>(i));
    const std::vector<bool> repeated = zveditor::repeated_names(locals.variables);
    EXPECT_FALSE(repeated[static_cast<std::size_t>(positions[0])]);
    EXPECT_TRUE(repeated[static_cast<std::size_t>(positions[1])]);

    open_header("Actor Variables (local)");
    open_header("Unknown Types##_lc_av");
    // The second header of the name is its own widget: opening it leaves the first one closed.
    ImGuiWindow* w = ImGui::FindWindowByName(panel);
    const unsigned int second = id_at_position(panel, positions[1], "DEFTRANSBLEND");
    ASSERT_TRUE(click_id(panel, second, left_column));
    EXPECT_NE(w->DC.StateStorage->GetInt(second, 0), 0);
    EXPECT_EQ(w->DC.StateStorage->GetInt(w->GetID("DEFTRANSBLEND"), 0), 0);
}

TEST_F(SidebarTest, TypeNeedingMoreBytesThanThePayloadShowsTheRawView)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) { return variable_named(i.global_variables(), "HEALTH"); }), 0);
    block* health = variable_named(selected_instance().global_variables(), "HEALTH");
    const std::vector<std::uint8_t> bytes = health->payload->bytes;
    ASSERT_EQ(bytes.size(), 4u);
    app->set_actor_var_type("HEALTH", "vec4");  // 16 bytes over a 4-byte payload
    const std::string o = owner();
    open_header("Actor Variables (global)");
    open_header("Known Types##_gb_knw_av");

    const std::string label = "##" + o + "_gb_knw_HEALTH";
    std::array<float, 2> at{};
    EXPECT_FALSE(hover_id(panel, component_id(panel, label, 0), left_column + 20.0f, at)) << "no vec4 field";
    EXPECT_TRUE(hover_widget(panel, label + "_short_int", left_column + 20.0f, at)) << "the raw view's int preview";
    EXPECT_EQ(app->get_actor_var_type("HEALTH"), "vec4") << "the stored type stays";
    EXPECT_EQ(health->payload->bytes, bytes);
}

TEST_F(SidebarTest, GlobalStringRowShowsThePayloadTextReadOnly)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) { return variable_named(i.global_variables(), "GAGROUPNAME"); }),
              0);
    block* group = variable_named(selected_instance().global_variables(), "GAGROUPNAME");
    const std::vector<std::uint8_t> bytes = group->payload->bytes;
    app->set_actor_var_type("GAGROUPNAME", "string");
    open_header("Actor Variables (global)");
    open_header("Known Types##_gb_knw_av");

    ASSERT_TRUE(click_widget(panel, "##" + owner() + "_gb_knw_GAGROUPNAME", left_column + 20.0f));
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_NE(g.InputTextState.InitialTextA.Data, nullptr) << "the field took the click";
    EXPECT_EQ(std::string(g.InputTextState.InitialTextA.Data), payload_text(bytes));
    EXPECT_FALSE(payload_text(bytes).empty());
    type("xyz");  // read-only: nothing is taken
    EXPECT_EQ(group->payload->bytes, bytes);
    EXPECT_FALSE(group->ui_text_active) << "the global row begins no text edit";
}

TEST_F(SidebarTest, DuplicateActorSelectsTheCopyEverywhere)
{
    load_level(valley);
    const std::int32_t original = select_instance([](actor_instance&) { return true; });
    ASSERT_GT(original, 0);
    const std::string name = owner();
    const std::size_t objects = app->level->actors.size();

    open_header("Options");
    ASSERT_TRUE(click_widget(panel, "Duplicate Actor", left_column));
    frame();
    ASSERT_EQ(app->level->actors.size(), objects + 1);
    render_actor* copy = app->level->actors.back();
    EXPECT_EQ(app->selected_ids.index, static_cast<std::int32_t>(objects));
    EXPECT_EQ(side().selected(), copy) << "the sidebar shows the copy, as the application selects it";
    EXPECT_EQ(side().level(), app->level);
    ASSERT_NE(copy->instance, nullptr);
    EXPECT_EQ(std::string(copy->instance->name), name);
    EXPECT_NE(copy->instance, app->level->actors[static_cast<std::size_t>(original)]->instance);
}

TEST_F(SidebarTest, TransformButtonsSetTheGizmoOperation)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance&) { return true; }), 0);
    open_header("Transform");
    const struct
    {
        const char* button;
        gizmo_op operation;
    } cases[] = {{"Scale", gizmo_op::scale}, {"Rotate", gizmo_op::rotate}, {"Translate", gizmo_op::translate}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(click_widget(panel, c.button, left_column));
        EXPECT_EQ(app->gizmo_operation, c.operation);
    }
}
