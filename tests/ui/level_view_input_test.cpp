// The level view and the gizmo among the GUI's other windows, in the running editor: presses that
// land on a menu or a floating window over the picture are not the view's, the gizmo stands below
// popups, and a gizmo drag saves only the channel of its operation. Input goes through the window's
// callbacks; what is drawn is read back from the screen.
#include "ui/panel_fixture.h"

#include "app/window.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/block_type_names.h"
#include "gamedata/byte_stream.h"
#include "kits/gizmo/gizmo.h"
#include "render/framebuffer.h"
#include "render/camera.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "ui/level_view.h"
#include "ui/memory_editor.h"
#include "ui/sidebar.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace
{
class LevelViewInputTest : public support::panel_test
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

    // Loads the valley and selects with a click the first instance object the picture shows:
    // `index` names it and `on_actor` is the point clicked.
    void select_a_visible_actor(std::int32_t& index, std::array<float, 2>& on_actor)
    {
        load_level(valley);
        index = visible_instance(on_actor);
        ASSERT_GT(index, 0);
        click(on_actor[0], on_actor[1]);
        expect_selected(index);
    }

    render_actor& actor(std::int32_t index) const { return *app->level->actors[static_cast<std::size_t>(index)]; }

    std::size_t selection_events() const
    {
        std::size_t n = 0;
        for (const auto& r : recorder->events)
            n += r.name == "actor_selection" ? 1 : 0;
        return n;
    }

    void expect_selected(std::int32_t index)
    {
        EXPECT_EQ(app->selected_ids.index, index);
        EXPECT_EQ(side().selected(), index < 0 ? nullptr : &actor(index));
    }

    // The gizmo's handles for the selected object, in window pixels, as the frame lays them out.
    gizmo::geometry handles(const render_actor& a) const
    {
        const auto op = static_cast<gizmo::operation>(app->gizmo_operation);
        const gizmo::mode mode = op == gizmo::operation::scale ? gizmo::mode::local : gizmo::mode::world;
        const std::array<float, 4>& r = app->view_rect;
        return gizmo::compute_geometry(app->camera->get_view(), app->camera->get_projection(), a.model,
                                       {r[0], r[1], r[2], r[3]}, op, mode);
    }

    bool in_view(const gizmo::vec2& p) const
    {
        const std::array<float, 4>& r = app->view_rect;
        return p.x > r[0] + 4.0f && p.y > r[1] + 4.0f && p.x < r[0] + r[2] - 4.0f && p.y < r[1] + r[3] - 4.0f;
    }

    // A handle of the gizmo's operation to grab and where to drag it: half an axis length along a
    // translate or scale axis, or a few segments along a rotation ring.
    bool grab(const gizmo::geometry& g, gizmo::vec2& from, gizmo::vec2& to) const
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            const std::size_t i = static_cast<std::size_t>(axis);
            if (g.op == gizmo::operation::rotate)
            {
                for (std::size_t k = 0; g.ring_shown[i] && k < gizmo::ring_segments; k += 4)
                {
                    from = g.ring_pixels[i][k];
                    to = g.ring_pixels[i][(k + 6) % gizmo::ring_segments];
                    if (gizmo::pick_handle(g, from) == axis && in_view(from) && in_view(to))
                        return true;
                }
                continue;
            }
            if (!g.axis_shown[i])
                continue;
            const gizmo::vec2 d = {g.axis_end_pixel[i].x - g.origin_pixel.x, g.axis_end_pixel[i].y - g.origin_pixel.y};
            from = {g.origin_pixel.x + 0.6f * d.x, g.origin_pixel.y + 0.6f * d.y};
            to = {from.x + 0.5f * d.x, from.y + 0.5f * d.y};
            if (gizmo::pick_handle(g, from) == axis && in_view(from) && in_view(to))
                return true;
        }
        return false;
    }

    // The payloads of the position, rotation and scale blocks of the saved ACTOR block with `id`.
    std::array<std::vector<std::uint8_t>, 3> saved_transform(std::uint32_t id) const
    {
        std::array<std::vector<std::uint8_t>, 3> out;
        for (const auto& b : saved_instance_blocks())
        {
            if (b->name != "ACTOR")
                continue;
            bool match = false;
            for (const auto& child : b->children)
                if (child->block_type == block_types::id)
                {
                    const byte_buffer& p = child->payload->bytes;
                    const std::uint32_t stored = p.empty() ? no_id : p.size() == 1 ? p[0] : p[0] + 256u * p[1];
                    match = stored == id;
                }
            if (!match)
                continue;
            for (const auto& child : b->children)
            {
                if (child->block_type == block_types::pos)
                    out[0] = child->payload->bytes.to_vector();
                else if (child->block_type == block_types::rot)
                    out[1] = child->payload->bytes.to_vector();
                else if (child->block_type == block_types::scale)
                    out[2] = child->payload->bytes.to_vector();
            }
        }
        return out;
    }

    const std::uint8_t* screen_pixel(int x, int y) const
    {
        const int row = screen_height() - 1 - y;  // the capture's rows run bottom-up
        return screen().data() +
               (static_cast<std::size_t>(row) * static_cast<std::size_t>(screen_width()) + static_cast<std::size_t>(x)) * 3;
    }

    // Whether a window pixel shows one of the gizmo's handle colours (red, green, blue, or the
    // yellow of a hovered handle).
    bool gizmo_coloured(int x, int y) const
    {
        static constexpr std::uint8_t colours[4][3] = {{230, 50, 50}, {60, 200, 60}, {60, 100, 240}, {255, 215, 0}};
        const std::uint8_t* p = screen_pixel(x, y);
        for (const auto& c : colours)
            if (std::abs(p[0] - c[0]) <= 12 && std::abs(p[1] - c[1]) <= 12 && std::abs(p[2] - c[2]) <= 12)
                return true;
        return false;
    }

    // Window pixels on the middle line of each axis of the gizmo, from its centre to the axis's end.
    static std::vector<std::array<int, 2>> axis_pixels(const gizmo::geometry& g)
    {
        std::vector<std::array<int, 2>> out;
        for (std::size_t i = 0; i < 3; ++i)
        {
            if (!g.axis_shown[i])
                continue;
            for (int k = 8; k <= 80; ++k)
            {
                const float t = static_cast<float>(k) / 100.0f;
                out.push_back({static_cast<int>(g.origin_pixel.x + t * (g.axis_end_pixel[i].x - g.origin_pixel.x)),
                               static_cast<int>(g.origin_pixel.y + t * (g.axis_end_pixel[i].y - g.origin_pixel.y))});
            }
        }
        return out;
    }

    // A drag of a handle of the gizmo on the actor at `index`, as the mouse makes it: onto the
    // handle, the left button down, six moves to where grab() chose, the button up.
    void drag_a_handle(std::int32_t index)
    {
        gizmo::vec2 from{}, to{};
        ASSERT_TRUE(grab(handles(actor(index)), from, to));
        move(from.x, from.y);
        move(from.x, from.y);
        ASSERT_TRUE(app->gizmo_busy) << "the handle is under the mouse";
        ASSERT_NO_FATAL_FAILURE(hold_left(true));
        ASSERT_TRUE(gizmo::is_using());
        for (int step = 1; step <= 6; ++step)
        {
            const float t = static_cast<float>(step) / 6.0f;
            move(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y));
        }
        ASSERT_NO_FATAL_FAILURE(hold_left(false));
    }
};

bool same_bits(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(float) * 3) == 0;
}
}  // namespace

TEST_F(LevelViewInputTest, GizmoDragSavesOnlyTheChannelOfItsOperation)
{
    std::int32_t index = -1;
    std::array<float, 2> on_actor{};
    ASSERT_NO_FATAL_FAILURE(select_a_visible_actor(index, on_actor));
    actor_instance& instance = *actor(index).instance;

    const struct
    {
        std::int32_t operation;  // 0 translate, 1 rotate, 2 scale
        std::array<float, 3> rotation;
        float scale;
    } cases[] = {
        {0, {0.0f, -45.0f, 0.0f}, 0.5f},
        {0, {0.0f, 90.0f, 0.0f}, 1.0f},
        {1, {0.0f, -45.0f, 0.0f}, 0.5f},
        {2, {0.0f, -45.0f, 0.0f}, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("operation " + std::to_string(c.operation) + ", rotation y " + std::to_string(c.rotation[1]));
        instance.rotation = c.rotation;
        instance.scale = {c.scale, c.scale, c.scale};
        app->set_gizmo_operation(static_cast<gizmo_op>(c.operation));
        move(view().content_min[0] + 2.0f, view().content_max[1] - 2.0f);  // away from the gizmo
        save_level();
        const auto saved_before = saved_transform(instance.id);
        ASSERT_EQ(saved_before[1].size(), 12u);
        const std::array<float, 3> position = instance.position;

        ASSERT_NO_FATAL_FAILURE(drag_a_handle(index));
        expect_selected(index);  // the release that ends a drag selects nothing
        save_level();
        const auto saved_after = saved_transform(instance.id);

        const std::size_t changed = static_cast<std::size_t>(c.operation == 0 ? 0 : c.operation == 1 ? 1 : 2);
        for (std::size_t channel = 0; channel < 3; ++channel)
        {
            if (channel == changed)
                EXPECT_NE(saved_after[channel], saved_before[channel]) << "the dragged channel " << channel;
            else
                EXPECT_EQ(saved_after[channel], saved_before[channel]) << "channel " << channel << " kept its bytes";
        }
        if (c.operation != 0)
        {
            EXPECT_TRUE(same_bits(instance.position, position));
        }
    }
}

TEST_F(LevelViewInputTest, FileMenuItemOverTheViewKeepsTheSelection)
{
    std::int32_t index = -1;
    std::array<float, 2> on_actor{};
    ASSERT_NO_FATAL_FAILURE(select_a_visible_actor(index, on_actor));

    for (const char* item : {"Save Level", "Update Actor Cache"})
    {
        SCOPED_TRACE(item);
        const std::size_t events_before = selection_events();
        const ImGuiID file = menu_bar_id("File");
        ASSERT_NE(file, 0u);
        ASSERT_TRUE(click_id("##MainMenuBar", file, 12.0f));
        ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->Active) << "the File menu is open";
        std::array<float, 2> at{};
        ASSERT_TRUE(hover_widget("##Menu_00", item, 20.0f, at));
        ASSERT_TRUE(view().is_mouse_inside()) << "the item lies over the picture";
        EXPECT_FALSE(view().is_picture_uncovered());
        click(at[0], at[1]);
        frame();
        EXPECT_EQ(selection_events(), events_before) << "the click was the menu's alone";
        expect_selected(index);
    }
    EXPECT_TRUE(recorder->saw("save_level"));
    EXPECT_TRUE(recorder->saw("update_actor_cache"));
}

TEST_F(LevelViewInputTest, FileMenuReachedInOneJumpAfterAGizmoDragOpensAndKeepsTheSelection)
{
    std::int32_t index = -1;
    std::array<float, 2> on_actor{};
    ASSERT_NO_FATAL_FAILURE(select_a_visible_actor(index, on_actor));

    // Where "File" stands on the menu bar, found before the drag.
    const ImGuiID file = menu_bar_id("File");
    ASSERT_NE(file, 0u);
    std::array<float, 2> file_at{};
    ASSERT_TRUE(hover_id("##MainMenuBar", file, 12.0f, file_at));

    app->set_gizmo_operation(gizmo_op::translate);
    move(view().content_min[0] + 2.0f, view().content_max[1] - 2.0f);  // away from the gizmo
    ASSERT_NO_FATAL_FAILURE(drag_a_handle(index));
    expect_selected(index);
    ASSERT_TRUE(app->gizmo_busy) << "the drag ends with the pointer on the moved handle";

    // One jump onto "File", then a press and a release there.
    const std::size_t events_before = selection_events();
    click(file_at[0], file_at[1]);
    frame();
    ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->Active) << "the File menu is open";
    EXPECT_EQ(selection_events(), events_before) << "the click was the menu's alone";
    expect_selected(index);
}

TEST_F(LevelViewInputTest, ClickOnTheMemoryEditorIsNotTheViews)
{
    std::int32_t index = -1;
    std::array<float, 2> on_actor{};
    ASSERT_NO_FATAL_FAILURE(select_a_visible_actor(index, on_actor));

    // A block of the selected actor's data, as the sidebar's "Raw Data" buttons offer.
    byte_buffer* bytes = nullptr;
    for (const auto& child : app->level->actors[static_cast<std::size_t>(index)]->instance->link->definition->root->children)
        if (child->payload != nullptr && !child->payload->bytes.empty())
        {
            bytes = &child->payload->bytes;
            break;
        }
    ASSERT_NE(bytes, nullptr);
    zveditor::open_memory_editor_event open("Bytes under test", bytes->data(), bytes->size());
    app->on_event(open);
    frame(2);
    // Floating over the picture, beside the selected actor.
    const float editor_x = on_actor[0] < 480.0f ? 540.0f : 80.0f;
    memory().request_position(editor_x, 120.0f);
    memory().request_size(360.0f, 360.0f);
    frame(2);
    ImGuiWindow* editor = ImGui::FindWindowByName(memory().title.c_str());
    ASSERT_NE(editor, nullptr);
    // An empty spot of the editor's window, over the picture.
    const float x = editor->Pos.x + editor->Size.x * 0.5f;
    const float y = editor->Pos.y + editor->Size.y * 0.7f;
    move(x, y);
    ASSERT_TRUE(view().is_mouse_inside());
    ASSERT_EQ(ImGui::GetCurrentContext()->HoveredId, 0u) << "no widget of the editor there";
    ASSERT_EQ(ImGui::GetCurrentContext()->HoveredWindow->RootWindow, editor);

    const std::size_t events_before = selection_events();
    click(x, y);
    EXPECT_EQ(selection_events(), events_before);
    expect_selected(index);
    EXPECT_EQ(memory().range().data, bytes->data());

    // A spot of the picture beside the editor and off the gizmo's handles.
    const gizmo::geometry g = handles(actor(index));
    std::array<float, 2> beside{};
    bool found = false;
    for (float py = view().content_min[1] + 20.0f; py < view().content_max[1] - 20.0f && !found; py += 15.0f)
        for (float px = view().content_min[0] + 20.0f; px < view().content_max[0] - 20.0f && !found; px += 15.0f)
        {
            const bool over_editor = px > editor->Pos.x - 10.0f && px < editor->Pos.x + editor->Size.x + 10.0f &&
                                     py > editor->Pos.y - 10.0f && py < editor->Pos.y + editor->Size.y + 10.0f;
            const bool near_gizmo = std::abs(px - g.origin_pixel.x) < 120.0f && std::abs(py - g.origin_pixel.y) < 120.0f;
            found = !over_editor && !near_gizmo && gizmo::pick_handle(g, {px, py}) == -1;
            beside = {px, py};
        }
    ASSERT_TRUE(found);

    // A press begun on the editor and let go over the picture is no click of the view either.
    move(x, y);
    press(0);
    move(beside[0], beside[1]);
    release(0);
    EXPECT_EQ(selection_events(), events_before);
    expect_selected(index);

    // The picture itself still takes clicks there.
    click(beside[0], beside[1]);
    EXPECT_GT(selection_events(), events_before);
}

TEST_F(LevelViewInputTest, WheelOverTheMemoryEditorLeavesTheCameraAlone)
{
    load_level(valley);
    std::array<std::uint8_t, 16> bytes{};
    zveditor::open_memory_editor_event open("Bytes under test", bytes.data(), bytes.size());
    app->on_event(open);
    frame(2);
    memory().request_position(80.0f, 120.0f);
    memory().request_size(360.0f, 360.0f);
    frame(2);
    ImGuiWindow* editor = ImGui::FindWindowByName(memory().title.c_str());
    ASSERT_NE(editor, nullptr);
    const float x = editor->Pos.x + editor->Size.x * 0.5f;
    const float y = editor->Pos.y + editor->Size.y * 0.7f;
    move(x, y);
    ASSERT_TRUE(view().is_mouse_inside()) << "the editor stands over the picture";
    ASSERT_EQ(ImGui::GetCurrentContext()->HoveredWindow->RootWindow, editor);

    const float fov = view().fov;
    const matrix4 projection = app->camera->get_projection();
    zveditor::window::on_scroll(handle(), 0.0, 1.0);
    frame();
    EXPECT_EQ(view().fov, fov);
    EXPECT_EQ(app->camera->get_projection(), projection) << "the camera does not move";

    // Beside the editor the wheel zooms the view as ever: one step up from 65 degrees.
    move(editor->Pos.x + editor->Size.x + 60.0f, y);
    ASSERT_TRUE(view().is_picture_uncovered());
    zveditor::window::on_scroll(handle(), 0.0, 1.0);
    frame();
    EXPECT_NEAR(view().fov, 65.0f + 64.0f / 109.0f, 1e-4f);
    EXPECT_NE(app->camera->get_projection(), projection);
}

TEST_F(LevelViewInputTest, ContextMenuStandsAboveTheGizmo)
{
    std::int32_t index = -1;
    std::array<float, 2> on_actor{};
    ASSERT_NO_FATAL_FAILURE(select_a_visible_actor(index, on_actor));
    frame(2);

    const gizmo::geometry g = handles(actor(index));
    ASSERT_TRUE(g.visible);
    std::size_t gizmo_shown = 0;
    for (const auto& p : axis_pixels(g))
        gizmo_shown += gizmo_coloured(p[0], p[1]) ? 1 : 0;
    ASSERT_GT(gizmo_shown, 20u) << "the gizmo is drawn over the picture";

    // The menu opens with its corner at the right click: a point of the actor up and left of the
    // gizmo's centre, off its handles, puts the menu over the centre and the first part of the axes.
    const std::vector<std::uint8_t> ids = read_attachment(1);
    const int fb_width = app->scene_framebuffer->width, fb_height = app->scene_framebuffer->height;
    const float picture_width = view().content_max[0] - view().content_min[0];
    const float picture_height = view().content_max[1] - view().content_min[1];
    auto id_under = [&](float wx, float wy) {
        const int fx = static_cast<int>((wx - view().content_min[0]) * static_cast<float>(fb_width) / picture_width);
        const int fy = fb_height - 1 - static_cast<int>((wy - view().content_min[1]) * static_cast<float>(fb_height) / picture_height);
        if (fx < 0 || fy < 0 || fx >= fb_width || fy >= fb_height)
            return -1;
        const std::size_t at = (static_cast<std::size_t>(fy) * static_cast<std::size_t>(fb_width) + static_cast<std::size_t>(fx)) * 3;
        return ids[at] + 256 * ids[at + 1] + 65536 * ids[at + 2];
    };
    bool found = false;
    gizmo::vec2 corner{};
    for (float d = 4.0f; d <= 40.0f && !found; d += 2.0f)
        for (float e = 4.0f; e <= 40.0f && !found; e += 2.0f)
        {
            corner = {g.origin_pixel.x - d, g.origin_pixel.y - e};
            found = in_view(corner) && gizmo::pick_handle(g, corner) == -1 && id_under(corner.x, corner.y) == index &&
                    id_under(corner.x + 2.0f, corner.y + 2.0f) == index && id_under(corner.x - 2.0f, corner.y - 2.0f) == index;
        }
    ASSERT_TRUE(found) << "a point of the actor up and left of the gizmo's centre";
    // The view takes no cursor position while the gizmo is hovered: a second move lets it follow.
    move(corner.x + 1.0f, corner.y);
    click(corner.x, corner.y, 1);
    frame();
    const ImGuiContext& gui = *ImGui::GetCurrentContext();
    ImGuiWindow* menu = gui.OpenPopupStack.empty() ? nullptr : gui.OpenPopupStack.back().Window;
    ASSERT_NE(menu, nullptr) << "the actor's menu is open";
    ASSERT_EQ(view().context_actor, index);
    frame();

    std::size_t covered = 0, gizmo_over_menu = 0;
    for (const auto& p : axis_pixels(handles(actor(index))))
    {
        const float x = static_cast<float>(p[0]), y = static_cast<float>(p[1]);
        if (x < menu->Pos.x + 2.0f || y < menu->Pos.y + 2.0f || x > menu->Pos.x + menu->Size.x - 3.0f ||
            y > menu->Pos.y + menu->Size.y - 3.0f)
            continue;
        ++covered;
        gizmo_over_menu += gizmo_coloured(p[0], p[1]) ? 1 : 0;
    }
    ASSERT_GT(covered, 10u) << "the menu lies over part of the gizmo";
    EXPECT_EQ(gizmo_over_menu, 0u) << "the menu's pixels show where it covers the gizmo";
}

TEST_F(LevelViewInputTest, KeysTypedIntoAFieldLeaveTheCameraAndCullingAlone)
{
    std::int32_t index = -1;
    std::array<float, 2> on_actor{};
    ASSERT_NO_FATAL_FAILURE(select_a_visible_actor(index, on_actor));
    actor_instance& instance = *actor(index).instance;
    block* data = nullptr;
    for (const auto& child : instance.link->definition->root->children)
        if (child->payload != nullptr && child->payload->bytes.size() >= 2)
        {
            data = child.get();
            break;
        }
    ASSERT_NE(data, nullptr);
    // A spot of the picture clear of the sidebar, the memory editor and the gizmo.
    const std::array<float, 2> over_picture = {view().content_min[0] + 20.0f, view().content_max[1] - 20.0f};

    // Each key is held for two frames, as a user's is, so that the view's flight would see it.
    auto type_keys = [&](const std::string& text) {
        for (const char c : text)
        {
            const int glfw_key = std::toupper(static_cast<unsigned char>(c));
            hold_key(glfw_key, true);
            type(std::string(1, c));
            hold_key(glfw_key, false);
        }
    };

    const struct
    {
        const char* field;
        std::function<void()> focus;
        std::string text;
        std::function<bool()> took_the_text;
        int leave_key;
    } cases[] = {
        {"the sidebar's name field",
         [&] {
             ASSERT_TRUE(click_widget("Tools View", "##name", 30.0f));
             key(GLFW_KEY_END);
             move(over_picture[0], over_picture[1]);  // typing on while the mouse rests on the picture
         },
         "Pod", [&, old_name = std::string(instance.name)] { return std::string(instance.name) == old_name + "Pod"; },
         GLFW_KEY_ENTER},
        {"the memory editor's hex field",
         [&] {
             zveditor::open_memory_editor_event open("Bytes under test", data->payload->bytes.data(),
                                                     data->payload->bytes.size());
             app->on_event(open);
             frame(2);
             memory().request_position(80.0f, 120.0f);
             memory().request_size(360.0f, 360.0f);
             frame(2);
             const hex_editor::layout& l = memory().editor.last_layout;
             click(l.origin_x + l.glyph_width, l.origin_y + l.line_height * 0.5f);
             ASSERT_EQ(memory().editor.editing_address, 0u);
             ASSERT_TRUE(view().is_mouse_inside()) << "the editor floats over the picture";
         },
         // More a than d, so that a strafe one way is not undone by one back.
         "adaa", [&] { return data->payload->bytes[0] == 0xAD && data->payload->bytes[1] == 0xAA; },
         GLFW_KEY_ESCAPE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field);
        ASSERT_NO_FATAL_FAILURE(c.focus());
        frame(2);
        ASSERT_TRUE(ImGui::GetIO().WantTextInput);
        const std::array<float, 3> position = view().position;
        const matrix4 camera_view = app->camera->get_view();
        const bool culling = app->culling;
        const bool frustum_updating = app->camera->frustum_updating;
        const std::vector<std::uint8_t> picture = read_attachment(0);

        type_keys(c.text);
        EXPECT_TRUE(c.took_the_text()) << "the field has what was typed";
        frame(2);
        EXPECT_TRUE(same_bits(view().position, position)) << "the camera did not fly";
        EXPECT_EQ(app->camera->get_view(), camera_view);
        EXPECT_EQ(app->culling, culling);
        EXPECT_EQ(app->camera->frustum_updating, frustum_updating);
        EXPECT_TRUE(read_attachment(0) == picture) << "the picture did not move";
        key(c.leave_key);
    }

    // A key held while a field takes the keyboard and let go there does not fly on afterwards.
    memory().open = false;
    move(over_picture[0], over_picture[1]);
    ASSERT_FALSE(ImGui::GetIO().WantTextInput);
    const std::array<float, 3> before_hold = view().position;
    hold_key(GLFW_KEY_D, true);
    ASSERT_FALSE(same_bits(view().position, before_hold)) << "D held over the picture strafes";
    ASSERT_TRUE(click_widget("Tools View", "##name", 30.0f));
    move(over_picture[0], over_picture[1]);
    hold_key(GLFW_KEY_D, false);
    key(GLFW_KEY_ENTER);
    frame(2);
    ASSERT_FALSE(ImGui::GetIO().WantTextInput);
    const std::array<float, 3> after_release = view().position;
    frame(3);
    EXPECT_TRUE(same_bits(view().position, after_release));

    // With no field holding the keyboard the keys are the view's again.
    const bool frustum_updating = app->camera->frustum_updating;
    key(GLFW_KEY_P);
    EXPECT_NE(app->camera->frustum_updating, frustum_updating);
    hold_key(GLFW_KEY_W, true);
    hold_key(GLFW_KEY_W, false);
    EXPECT_FALSE(same_bits(view().position, after_release)) << "W flies";
}
