// The sidebar in the running editor: the instance's fields, the layout of the section headers, a
// display type chosen through the application and written at exit, the gizmo buttons and "Duplicate
// Actor", driven by clicks, drags and typing through the window's callbacks, checked in memory, in
// the saved files and in "vars.json". The value views' own logic (raw views, type buttons, the
// variable lists' parts and "Add") is tried headless in value_views_test.cpp.
#include "ui/panel_fixture.h"

#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "support/block_lookup.h"
#include "ui/sidebar.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

using support::child_named;
using support::variable_named;

namespace
{
// Window title that every widget lookup and header click in this file searches in.
constexpr const char* panel = "Tools View";
// X offset from the panel's left edge where the mouse sweeps down to find most widgets and
// headers.
constexpr float left_column = 30.0f;
constexpr float global_middle = 135.0f;  // the global section's second column

// Adds to the running-editor fixture a way to pick an instance by clicking it in the viewport,
// accessors for whatever the sidebar has selected, and drag-field typing.
class SidebarTest : public support::panel_test
{
protected:
    // Clicks the first visible instance for which `wanted` holds; its index, or -1.
    std::int32_t select_instance(const std::function<bool(actor_instance&)>& wanted)
    {
        // The search starts at index 1, so a success is always positive, which the callers'
        // ASSERT_GT(…, 0) relies on.
        for (std::int32_t i = 1; i < static_cast<std::int32_t>(app->level->actors.size()); ++i)
        {
            actor_instance* instance = app->level->actors[static_cast<std::size_t>(i)]->instance;
            std::array<float, 2> at{};
            // An instance counts only if it passes the predicate and the fixture can also find its
            // actor on screen, so hidden matches are passed over.
            if (instance != nullptr && wanted(*instance) && find_actor_on_screen(i, at))
            {
                click(at[0], at[1]);
                // Only the first visible match is clicked; if that click selects some other actor,
                // the method returns -1 and does not try further matches.
                return side().selected() == app->level->actors[static_cast<std::size_t>(i)].get() ? i : -1;
            }
        }
        return -1;
    }

    // Precondition: the sidebar has a selection and that actor has an instance; neither pointer is
    // checked.
    actor_instance& selected_instance() const { return *side().selected()->instance; }
    std::string owner() const { return selected_instance().name; }

    // Ctrl+click turns a drag field into a text field; the text typed there is the new value.
    void type_into_drag(const std::array<float, 2>& at, const std::string& value)
    {
        // Ctrl is held only for the click; releasing it before typing keeps the typed characters
        // from being read as Ctrl shortcuts.
        hold_key(GLFW_KEY_LEFT_CONTROL, true);
        click(at[0], at[1]);
        hold_key(GLFW_KEY_LEFT_CONTROL, false);
        type(value);
        key(GLFW_KEY_ENTER);
    }

    // Every header in this file is opened from the left column of the sidebar panel.
    void open_header(const std::string& label) { panel_test::open_header(panel, label, left_column); }
};
}  // namespace

// Opens both variable sections, then checks in the drawn glyphs that each header's "(n)" is at
// least one pixel right of its title and no further left than a fixed panel offset.
TEST_F(SidebarTest, SectionCountsStandClearOfTheirTitles)
{
    load_level(valley);
    // Both sections have to exist, so the instance is required to have a local and a global list.
    ASSERT_GT(select_instance([](actor_instance& i) {
                  return i.local_variables() != nullptr && i.global_variables() != nullptr;
              }),
              0);
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (local)"));
    // Extra frames after each opening, so the glyphs read below come from a frame with both
    // sections open.
    frame(2);
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (global)"));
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
    // Both sections draw "Unknown Types" and "Known Types" headers, so those titles can match more
    // than once; each match is checked.
    std::vector<expectation> headers = {
        {"ActorVariables(local)", 165.0f}, {"ActorVariables(global)", 174.0f}, {"UnknownTypes", 136.0f},
        {"KnownTypes", 122.0f}};
    for (std::size_t start = 0; start < glyphs.size(); ++start)
    {
        for (expectation& h : headers)
        {
            // The match needs the title, the "(" and at least two more glyphs, a digit and ")", so
            // a title too close to the end is skipped.
            if (start + h.title.size() + 3 > glyphs.size())
                continue;
            std::string text;
            for (std::size_t k = 0; k < h.title.size(); ++k)
                text += glyphs[start + k].c;
            const drawn_glyph& open = glyphs[start + h.title.size()];
            // Spaces draw nothing, so "Known Types (3)" appears as the glyphs "KnownTypes(3)", and
            // the "(" follows the title directly.
            if (text != h.title || open.c != '(')
                continue;
            SCOPED_TRACE(h.title);
            ++h.found;
            float title_end = 0.0f;
            // The title's end is its rightmost glyph edge, not the last glyph's edge, in case
            // glyph boxes overlap.
            for (std::size_t k = 0; k < h.title.size(); ++k)
                title_end = std::max(title_end, glyphs[start + k].x1);
            EXPECT_GT(open.x0, title_end + 1.0f);
            EXPECT_GE(open.x0, w->Pos.x + h.x);
        }
    }
    // Each header has to be found at least once.
    for (const expectation& h : headers)
        EXPECT_GE(h.found, 1) << h.title;
}

// Edits the name, the ID and the transform's x through the sidebar, then checks both the instance
// in memory and the blocks written by a save.
TEST_F(SidebarTest, NameIdAndTransformEditsReachTheInstanceFile)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) { return i.id < 200; }), 0);
    actor_instance& instance = selected_instance();
    const std::string old_name = instance.name;
    const std::uint32_t old_id = instance.id;
    const float old_x = instance.position[0];

    ASSERT_TRUE(click_widget(panel, "##name", left_column));
    // End moves the caret after the existing name, so "Z" is appended rather than inserted.
    key(GLFW_KEY_END);
    type("Z");
    key(GLFW_KEY_ENTER);
    EXPECT_EQ(std::string(instance.name), old_name + "Z");

    std::array<float, 2> at{};
    ASSERT_TRUE(hover_widget(panel, "##aid", left_column, at));
    type_into_drag(at, "777");
    EXPECT_EQ(instance.id, 777u);
    EXPECT_NE(old_id, 777u);

    ASSERT_NO_FATAL_FAILURE(open_header("Transform"));
    // Component 0 of "##pos" is the x drag; its column is 15 pixels in, not left_column.
    ASSERT_TRUE(hover_id(panel, component_id(panel, "##pos", 0), 15.0f, at));
    type_into_drag(at, "12.5");
    EXPECT_EQ(instance.position[0], 12.5f);
    EXPECT_NE(old_x, 12.5f);
    const float new_x = instance.position[0];
    const std::uint32_t new_id = instance.id;

    save_level();
    // The saved block is found by the edited name, which proves the rename reached the file.
    const std::unique_ptr<block> saved = support::actor_named(saved_instance_blocks(), old_name + "Z");
    ASSERT_NE(saved, nullptr) << "the new name is in the file";
    const block* id = child_named(*saved, "ID");
    ASSERT_NE(id, nullptr);
    // The ID payload is read little-endian over its whole length and has to match the in-memory
    // ID.
    EXPECT_EQ(little_endian_at(id->payload->bytes, 0, id->payload->bytes.size()), new_id);
    const block* pos = child_named(*saved, "POS");
    ASSERT_NE(pos, nullptr);
    float saved_x = 0.0f;
    // x is the first four bytes of the POS payload.
    std::memcpy(&saved_x, pos->payload->bytes.data(), sizeof saved_x);
    EXPECT_EQ(saved_x, new_x);
}

// The valley's instance with ID 300 has the ID 5000 in its file instead, beyond the ID field's range,
// and stands where "Strider01_3" stood (their positions swapped), in the first picture.
class SidebarFileIdTest : public SidebarTest
{
protected:
    static constexpr std::uint32_t file_id = 5000;

    // Rewrites Valley.ati in the game data before the level loads, so the editor reads the altered
    // ID and positions as if they had always been there.
    void prepare_game_data() override
    {
        const std::string path = game_dir + "/data/levels/Sample_Valley/Valley.ati";
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // A leaf is its header, its name with a NUL, then its payload. The position comes after the
        // ID in the one instance's block and after the name in the other's.
        auto unique = [&](const std::string& name_and_payload) {
            const std::size_t at = content.find(name_and_payload);
            EXPECT_NE(at, std::string::npos);
            EXPECT_EQ(content.find(name_and_payload, at + 1), std::string::npos);
            return at;
        };
        // The ID leaf's name, its NUL and the first two payload bytes.
        const std::size_t id_300 = unique(std::string("ID\0\x2c\x01", 5));
        const std::size_t strider = unique(std::string("Strider01_3\0", 12));
        ASSERT_FALSE(HasFailure());
        // Offset 3 skips "ID" and its NUL, which puts it on the first payload byte. 5000 fits in
        // two bytes, so only 0x88 and then 0x13 are written.
        content[id_300 + 3] = static_cast<char>(file_id & 0xFF);
        content[id_300 + 4] = static_cast<char>(file_id >> 8);
        // Searching from each anchor finds the POS leaf that follows it; the +4 skips "POS" and
        // its NUL to the payload.
        const std::size_t pos_a = content.find(std::string("POS\0", 4), id_300) + 4;
        const std::size_t pos_b = content.find(std::string("POS\0", 4), strider) + 4;
        // Swaps 12 payload bytes, three 4-byte components, between the two instances.
        std::swap_ranges(content.begin() + static_cast<std::ptrdiff_t>(pos_a),
                         content.begin() + static_cast<std::ptrdiff_t>(pos_a + 12),
                         content.begin() + static_cast<std::ptrdiff_t>(pos_b));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }

    // Saves the level and reads back the ID of the instance with this name. A missing block or
    // payload gives 0xFFFFFFFF, which matches none of the expected IDs.
    std::uint32_t saved_id(const std::string& name)
    {
        save_level();
        const std::unique_ptr<block> saved = support::actor_named(saved_instance_blocks(), name);
        const block* id = saved == nullptr ? nullptr : child_named(*saved, "ID");
        if (id == nullptr || id->payload == nullptr)
            return 0xFFFFFFFF;
        return little_endian_at(id->payload->bytes, 0, id->payload->bytes.size());
    }
};

// A file ID of 5000 lies beyond the field's 0–2048 range. It is shown and saved unchanged until
// the user types into the field, and a typed value is clamped into the range.
TEST_F(SidebarFileIdTest, ATypedIdIsHeldToTheRangeAndAFileIdBeyondItStaysUntilEdited)
{
    load_level(valley);
    // The selection is made by the in-memory ID, so a load that altered 5000 fails here.
    ASSERT_GT(select_instance([](actor_instance& i) { return i.id == file_id; }), 0);
    actor_instance& instance = selected_instance();
    const std::string name = instance.name;
    std::array<float, 2> at{};
    ASSERT_TRUE(hover_widget(panel, "##aid", left_column, at));

    // Shown as the file has it, and kept through frames, hovering and a save.
    frame(3);
    EXPECT_NE(text_drawn(panel).find(std::to_string(file_id)), std::string::npos);
    EXPECT_EQ(instance.id, file_id);
    EXPECT_EQ(saved_id(name), file_id);

    struct typed
    {
        const char* text;
        std::uint32_t held;
    } cases[] = {{"70000", 2048}, {"-5", 0}, {"2048", 2048}, {"2049", 2048}};
    for (const typed& c : cases)
    {
        SCOPED_TRACE(c.text);
        type_into_drag(at, c.text);
        EXPECT_EQ(instance.id, c.held);
        frame();
        const std::string shown = text_drawn(panel);
        // The ID field's label is still drawn after the edit.
        EXPECT_NE(shown.find("ATIID"), std::string::npos);
        EXPECT_NE(shown.find(std::to_string(c.held)), std::string::npos);
        // When clamping changed the value, the typed text must not be visible; for "2049" the
        // panel shows only "2048".
        if (c.text != std::to_string(c.held))
        {
            EXPECT_EQ(shown.find(c.text), std::string::npos) << "the typed value is not shown";
        }
        EXPECT_EQ(saved_id(name), c.held);
    }
}

// The int type chosen for HEALTH goes through the application, moves the row under "Known Types",
// and is written to vars.json when the program exits.
TEST_F(SidebarTest, ChosenDisplayTypeShowsItsEditorAndIsWrittenAtExit)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance& i) { return variable_named(i.global_variables(), "HEALTH"); }), 0);
    const std::string o = owner();
    ASSERT_NO_FATAL_FAILURE(open_header("Actor Variables (global)"));
    // The "##_gb_unk_av" suffix picks the global section's "Unknown Types" header rather than the
    // local one.
    ASSERT_NO_FATAL_FAILURE(open_header("Unknown Types##_gb_unk_av"));
    ASSERT_NO_FATAL_FAILURE(open_header("HEALTH"));
    // The button's ID holds the owner's name, the section, the variable and the choice.
    ASSERT_TRUE(click_widget(panel, "use int##" + o + "_gb_unk_av_HEALTH", global_middle));
    EXPECT_EQ(app->get_actor_var_type("HEALTH"), "int");

    ASSERT_NO_FATAL_FAILURE(open_header("Known Types##_gb_knw_av"));
    std::array<float, 2> at{};
    EXPECT_TRUE(hover_widget(panel, "##" + o + "_gb_knw_HEALTH", left_column + 20.0f, at)) << "the int field is drawn";

    // vars.json is read only after shut_down, because the file is written at exit.
    shut_down();
    std::ifstream in(std::filesystem::path(program_dir) / "vars.json");
    const std::string vars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(vars.find("\"av__HEALTH\": \"int\""), std::string::npos) << vars;
}

// Duplicating the selected instance appends a new actor with its own instance and the same name,
// and both the application and the sidebar select it.
TEST_F(SidebarTest, DuplicateActorSelectsTheCopyEverywhere)
{
    load_level(valley);
    const std::int32_t original = select_instance([](actor_instance&) { return true; });
    ASSERT_GT(original, 0);
    const std::string name = owner();
    const std::size_t objects = app->level->actors.size();

    ASSERT_NO_FATAL_FAILURE(open_header("Options"));
    ASSERT_TRUE(click_widget(panel, "Duplicate Actor", left_column));
    frame();
    ASSERT_EQ(app->level->actors.size(), objects + 1);
    render_actor* copy = app->level->actors.back().get();
    // The copy sits at the end, so its index is the old actor count.
    EXPECT_EQ(app->selected_ids.index, static_cast<std::int32_t>(objects));
    EXPECT_EQ(side().selected(), copy) << "the sidebar shows the copy, as the application selects it";
    EXPECT_EQ(side().level(), app->level.get());
    ASSERT_NE(copy->instance, nullptr);
    EXPECT_EQ(std::string(copy->instance->name), name);
    // Same name, but a separate instance object.
    EXPECT_NE(copy->instance, app->level->actors[static_cast<std::size_t>(original)]->instance);
}

// Each transform button sets the application's gizmo operation.
TEST_F(SidebarTest, TransformButtonsSetTheGizmoOperation)
{
    load_level(valley);
    ASSERT_GT(select_instance([](actor_instance&) { return true; }), 0);
    ASSERT_NO_FATAL_FAILURE(open_header("Transform"));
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
