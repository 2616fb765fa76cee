// The bottom panel in the editor's real window: the import browser's categories, tiles and import,
// the reload of actor_cache.bin during a drag, the one rebuild request for a missing file, and the
// "Logs" tab. What the panel draws is read back as pixels and as the GUI's own text capture. The
// browser's lists on their own (reading the file, the rebuild request, which actors are tried) are
// tried headless in actor_browser_test.cpp.
#include "ui/editor_fixture.h"

#include "core/actor_categories.h"
#include "core/catalogue.h"
#include "app/window.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_variables.h"
#include "gamedata/actor_instances.h"
#include "log/log.h"
#include "render/framebuffer.h"
#include "render/texture.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "support/log_capture.h"
#include "writer/game_file_writer.h"
#include "ui/bottom_panel.h"
#include "ui/panels.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using support::actor_cache_category;

namespace
{
using bytes = std::vector<std::uint8_t>;

// Captures the text the GUI renders in the bottom panel's window. Shown as a child of that panel, it
// starts the GUI's text log there; the log ends with the window and hands its text to the clipboard
// function, which the fixture replaces by capture_text.
std::string captured_text;

void capture_text(void*, const char* text)
{
    captured_text = text;
}

class text_capture : public zveditor::ui_panel
{
public:
    text_capture() { has_window = false; }
    void on_event(zveditor::event&) override {}
    void draw() override
    {
        captured_text.clear();
        ImGui::LogBegin(ImGuiLogType_Clipboard, -1);
    }
};

bytes operator+(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A tile texture's RGBA bytes.
bytes texture_pixels(const texture& picture)
{
    bytes pixels(static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()) * 4);
    picture.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// Pixels of RGBA bytes that are not the grey a tile is cleared to.
std::size_t non_grey_pixels(const bytes& rgba)
{
    std::size_t drawn = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        drawn += rgba[i] != 128 || rgba[i + 1] != 128 || rgba[i + 2] != 128;
    return drawn;
}

class BottomPanelTest : public support::editor_test
{
protected:
    // On the row `y` (rows bottom-up) of the window's last picture, how many pixels within 60 of
    // `x` differ from the leftmost of them: a tile that shows its actor, not a plain colour.
    std::size_t varied_pixels(int x, int y) const
    {
        const auto at = [&](int px) {
            return &screen()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(screen_width()) + static_cast<std::size_t>(px)) * 3];
        };
        const std::uint8_t* reference = at(x - 60);
        std::size_t varied = 0;
        for (int dx = -60; dx <= 60; ++dx)
        {
            const std::uint8_t* p = at(x + dx);
            varied += p[0] != reference[0] || p[1] != reference[1] || p[2] != reference[2];
        }
        return varied;
    }

    void SetUp() override
    {
        support::editor_test::SetUp();
        if (HasFatalFailure())
            return;
        m_clipboard = ImGui::GetIO().SetClipboardTextFn;
        ImGui::GetIO().SetClipboardTextFn = capture_text;
        browser().children.push_back(&m_capture);
    }

    void TearDown() override
    {
        if (app != nullptr && !closed)
            ImGui::GetIO().SetClipboardTextFn = m_clipboard;
        close_editor();
        support::editor_test::TearDown();
    }

    zveditor::bottom_panel& browser() const { return *zveditor::ui_panels().bottom_panel; }
    // The text the bottom panel drew in the last frame.
    const std::string& drawn_text() const { return captured_text; }

    // The build the browser asked for at start-up has finished and the frame after it read the file.
    void wait_for_cache()
    {
        app->catalogue->wait_for_task();
        frame();
        ASSERT_FALSE(app->cache_task.running);
        ASSERT_FALSE(browser().lists.categories.empty());
    }

    std::string cache_path() const { return editor_dir + "/actor_cache.bin"; }

    // Replaces actor_cache.bin and lets the browser read it as after a completed build.
    void use_cache_file(const bytes& content)
    {
        std::ofstream(cache_path(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        zveditor::send_event(app, "actor_caching_completed");
        frame();
    }

    // The browser's child window whose name ends in `id` and an 8-digit hash, as drawn last frame.
    ImGuiWindow* child(const std::string& id) const
    {
        for (ImGuiWindow* window : GImGui->Windows)
        {
            const std::string name = window->Name;
            const std::size_t at = name.rfind("/" + id + "_");
            if (window->WasActive && at != std::string::npos && name.size() == at + id.size() + 10)
                return window;
        }
        return nullptr;
    }

    // The centre of row `row` of the category list, in window pixels.
    ImVec2 category_row(int row) const
    {
        const ImGuiWindow* list = child("##categories");
        EXPECT_NE(list, nullptr);
        const ImGuiStyle& style = ImGui::GetStyle();
        const float height = ImGui::GetFontSize() + style.ItemSpacing.y;
        return ImVec2(list->Pos.x + style.WindowPadding.x + 30.0f,
                      list->Pos.y + style.WindowPadding.y + height * static_cast<float>(row) + ImGui::GetFontSize() / 2.0f);
    }

    ImVec2 tile_centre(std::size_t j) const
    {
        const ImGuiWindow* area = child("##" + browser().current_category + "ap_view_child");
        EXPECT_NE(area, nullptr);
        const float t = static_cast<float>(browser().preview_framebuffer->width);
        const ImGuiStyle& style = ImGui::GetStyle();
        return ImVec2(area->Pos.x + style.WindowPadding.x + static_cast<float>(j) * (t + 5.0f) + t / 2.0f,
                      area->Pos.y + style.WindowPadding.y + t / 2.0f);
    }

    ImVec2 view_centre() const
    {
        const std::array<float, 4>& rect = app->view_rect;
        return ImVec2(rect[0] + rect[2] / 2.0f, rect[1] + rect[3] / 2.0f);
    }

    void show_category(int row, const std::string& expected)
    {
        const ImVec2 at = category_row(row);
        click(at.x, at.y);
        ASSERT_EQ(browser().current_category, expected);
        frame();  // the previews are built at the start of the frame after the click
    }

    // Clicks tile `j` of the shown category: its preview becomes the import being placed.
    void start_import(std::size_t j)
    {
        const ImVec2 at = tile_centre(j);
        click(at.x, at.y);
        ASSERT_NE(app->placement.preview(), nullptr);
        ASSERT_EQ(app->placement.preview(), browser().dragged_actor);
    }

    void press(int button)
    {
        zveditor::window::on_mouse_button(handle(), button, GLFW_PRESS, 0);
        frame();
    }

    void release(int button)
    {
        zveditor::window::on_mouse_button(handle(), button, GLFW_RELEASE, 0);
        frame();
    }

    std::size_t placed_instances() const
    {
        return app->level->definition->nested_instances.front()->instances.size();
    }

private:
    text_capture m_capture;
    void (*m_clipboard)(void*, const char*) = nullptr;
};

TEST_F(BottomPanelTest, ListsTheCategoriesSortedWithTheirCounts)
{
    // No file at start-up: the browser asked for the build that wrote it.
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    EXPECT_TRUE(fs::exists(cache_path()));
    frame();
    const std::vector<std::string>& names = browser().lists.category_names;
    ASSERT_GE(names.size(), 3u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), compare_category_names));
    EXPECT_EQ(names[0], "Actor [page: 1]");
    EXPECT_EQ(names[1], "Actor [page: 2]");
    const std::string& text = drawn_text();
    const std::size_t first = text.find("Actor [page: 1] (70)");
    const std::size_t second = text.find("Actor [page: 2] (2)");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_NE(text.find("Creature (2)"), std::string::npos);
    // Nothing is chosen yet: "" is no category of this file.
    EXPECT_NE(text.find("No actors in category"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(show_category(1, "Actor [page: 2]"));
    EXPECT_EQ(browser().lists.categories["Actor [page: 2]"].size(), 2u);
}

TEST_F(BottomPanelTest, TilesShowATurningPictureOfTheActor)
{
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    ASSERT_NO_FATAL_FAILURE(show_category(0, "Actor [page: 1]"));
    frame();
    std::vector<zveditor::actor_item>& items = browser().lists.categories["Actor [page: 1]"];
    ASSERT_FALSE(items.empty());
    ASSERT_TRUE(items[0].preview);
    ASSERT_FALSE(browser().preview_textures.empty());

    // The first tile's texture holds more than the grey it is cleared to.
    const texture& picture = *browser().preview_textures[0];
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()) * 4);
    picture.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(picture.width(), browser().preview_framebuffer->width);
    std::size_t drawn = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        drawn += pixels[i] != 128 || pixels[i + 1] != 128 || pixels[i + 2] != 128;
    EXPECT_GT(drawn, pixels.size() / 4 / 20) << "less than 5 % of the tile shows the actor";

    // And the window shows it: the screen around the tile's centre is not the panel's plain colour.
    const ImVec2 centre = tile_centre(0);
    const int x = static_cast<int>(centre.x);
    const int y = screen_height() - 1 - static_cast<int>(centre.y);
    std::size_t varied = 0;
    const std::uint8_t* reference = &screen()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(screen_width()) + static_cast<std::size_t>(x - 60)) * 3];
    for (int dx = -60; dx <= 60; ++dx)
    {
        const std::uint8_t* p = &screen()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(screen_width()) + static_cast<std::size_t>(x + dx)) * 3];
        varied += p[0] != reference[0] || p[1] != reference[1] || p[2] != reference[2];
    }
    EXPECT_GT(varied, 10u);
    EXPECT_NE(drawn_text().find("/"), std::string::npos);
}

// Only the tiles that show in the scrolled row are rendered into their textures; a tile scrolled
// into view is rendered in the frame that shows it, turned as the preview stands at that moment.
TEST_F(BottomPanelTest, OnlyTilesInViewAreRenderedAndATileScrolledIntoViewShowsItsPreview)
{
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    ASSERT_NO_FATAL_FAILURE(show_category(0, "Actor [page: 1]"));
    frame();
    const std::vector<zveditor::actor_item>& items = browser().lists.categories["Actor [page: 1]"];
    ASSERT_EQ(items.size(), 70u);
    // A tile in the middle of the row and the last one, both with a preview.
    std::size_t middle = 35;
    while (middle < items.size() && !items[middle].preview)
        ++middle;
    std::size_t last = items.size() - 1;
    while (last > middle && !items[last].preview)
        --last;
    ASSERT_LT(middle, last);
    ImGuiWindow* area = child("##Actor [page: 1]ap_view_child");
    ASSERT_NE(area, nullptr);
    const float t = static_cast<float>(browser().preview_framebuffer->width);
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const auto left_edge = [&](std::size_t j) {
        return area->Pos.x + ImGui::GetStyle().WindowPadding.x - area->Scroll.x + static_cast<float>(j) * (t + 5.0f);
    };
    // The tiles with a preview whose button reaches into the tile area as it was drawn last frame.
    const auto tiles_in_view = [&] {
        int count = 0;
        for (std::size_t j = 0; j < items.size(); ++j)
            count += items[j].preview && left_edge(j) < area->InnerClipRect.Max.x &&
                     left_edge(j) + t + 2.0f * padding.x > area->InnerClipRect.Min.x;
        return count;
    };

    const int shown = tiles_in_view();
    ASSERT_GE(shown, 1);
    ASSERT_LT(shown, 30);
    EXPECT_EQ(browser().preview_renders, shown);
    // A tile that has never been in view was never rendered: its texture did not get the tile's size.
    ASSERT_EQ(browser().preview_textures.size(), last + 1);
    EXPECT_EQ(browser().preview_textures[last]->width(), 1);
    // The turning previews in view keep the frames going.
    for (int i = 0; i < 5; ++i)
    {
        frame();
        EXPECT_FALSE(app->may_wait());
    }

    // A tile of the middle scrolled into view: rendered in the same frame, its picture in the window.
    const auto scroll_to = [&](std::size_t j) {
        ImGui::SetScrollX(area, static_cast<float>(j) * (t + 5.0f));
        frame();
    };
    scroll_to(middle);
    EXPECT_EQ(browser().preview_renders, tiles_in_view());
    const texture& picture = *browser().preview_textures[middle];
    ASSERT_EQ(picture.width(), browser().preview_framebuffer->width);
    const std::vector<std::uint8_t> first = texture_pixels(picture);
    EXPECT_GT(non_grey_pixels(first), first.size() / 4 / 20) << "less than 5 % of the tile shows the actor";
    const int y = screen_height() - 1 - static_cast<int>(area->Pos.y + ImGui::GetStyle().WindowPadding.y + t / 2.0f);
    EXPECT_GT(varied_pixels(static_cast<int>(left_edge(middle) + t / 2.0f), y), 10u);

    // Away and back, twenty seconds later: the preview has turned by 160 degrees meanwhile.
    scroll_to(0);
    glfwSetTime(glfwGetTime() + 20.0);
    scroll_to(middle);
    EXPECT_NE(texture_pixels(picture), first);

    // No tiles in view: nothing moves, and the loop may wait.
    browser().current_category = "No such category";
    EXPECT_TRUE(settles());
}

TEST_F(BottomPanelTest, ShowsActorsWithoutMeshAndActorsThatFailToLoad)
{
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    const std::string real = browser().lists.categories["Actor [page: 1]"].front().path;
    support::log_capture log;
    use_cache_file(actor_cache_category("", 3,
                                       {{"data/actors/Missing/Gone.atr", true},
                                        {"data/actors/Lights/OmniLight.Atr", false},
                                        {real, true}}) +
                   actor_cache_category("Doors", 1, {{"NoSlash.atr", false}}));
    frame(2);
    EXPECT_EQ(browser().lists.category_names, (std::vector<std::string>{"", "Doors"}));

    // "" is still the current category: the nameless one is shown.
    std::vector<zveditor::actor_item>& items = browser().lists.categories[""];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].failed);
    EXPECT_FALSE(items[0].preview);
    EXPECT_FALSE(items[1].preview);
    EXPECT_TRUE(items[2].preview);
    const std::string& text = drawn_text();
    EXPECT_NE(text.find("[no name] (3)"), std::string::npos) << text;
    EXPECT_NE(text.find("Doors (1)"), std::string::npos);
    EXPECT_NE(text.find("Actor failed to load"), std::string::npos);
    EXPECT_NE(text.find("Actor not renderable"), std::string::npos);
    EXPECT_NE(text.find("/Gone.atr"), std::string::npos);
    // An actor without mesh is never loaded for a preview.
    EXPECT_FALSE(log.contains("ATR: data/actors/Lights/OmniLight.Atr\n"));
}

// A file the editor cannot have written, whatever it may hold besides, is refused whole with one line
// and built anew, as a missing file is.
TEST_F(BottomPanelTest, AFileTheEditorCannotHaveWrittenIsBuiltAnew)
{
    const bytes weapon = actor_cache_category("Weapon", 1, {{"data/actors/weapons/Sword.ATR", true}});
    bytes cut = weapon + actor_cache_category("Huge", 0xFFFFFFFFu,
                                              {{"data/actors/a.atr", false}, {"data/actors/b.atr", true}});
    cut.pop_back();
    const struct
    {
        const char* what;
        bytes file;
    } cases[] = {
        {"16 MB of zero bytes", bytes(16u << 20, 0x00)},
        {"a count beyond the bytes, its last actor cut", cut},
        {"a category without actors", weapon + actor_cache_category("Empty", 0, {})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(wait_for_cache());
        support::log_capture log;
        use_cache_file(c.file);
        EXPECT_TRUE(browser().lists.categories.empty());
        EXPECT_TRUE(browser().lists.category_names.empty());
        EXPECT_EQ(support::lines_starting(log.messages(), "WARNING: Actor cache "), 1u);
        EXPECT_TRUE(app->cache_task.running);
        // The build writes the file anew and the browser lists the sample's actors again.
        ASSERT_NO_FATAL_FAILURE(wait_for_cache());
        EXPECT_NE(browser().lists.categories.count("Actor [page: 1]"), 0u);
        EXPECT_EQ(browser().lists.categories.count("Huge"), 0u);
    }
}

TEST_F(BottomPanelTest, ClickingATileAndReleasingOverTheViewPlacesTheActor)
{
    const sample_level& level_file = busiest_level();
    load(level_file.path);
    ASSERT_NE(app->level, nullptr);
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    ASSERT_NO_FATAL_FAILURE(show_category(0, "Actor [page: 1]"));
    const std::size_t before = placed_instances();
    const std::size_t objects = app->level->actors.size();

    ASSERT_NO_FATAL_FAILURE(start_import(0));
    render_actor* preview = app->placement.preview().get();
    const ImVec2 target = view_centre();
    move_mouse(target.x, target.y);
    frame(2);  // scene passes with the preview under the mouse
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeAll);  // the move cursor
    ASSERT_TRUE(app->mouse_in_view);
    const std::array<float, 3> pick = app->placement.pick_point();

    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(app->placement.preview(), nullptr);
    EXPECT_EQ(browser().dragged_actor, nullptr);
    ASSERT_EQ(placed_instances(), before + 1);
    ASSERT_EQ(app->level->actors.size(), objects + 1);
    const render_actor* placed = app->level->actors.back().get();
    EXPECT_EQ(app->selected_ids.index, placed->index);
    EXPECT_EQ(placed->definition->actor_code, preview->definition->actor_code);
    EXPECT_EQ(placed->mesh != nullptr, preview->mesh != nullptr);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(placed->instance->position[k], pick[k], 1e-3f);

    // The next "Save Level" writes it: the level read again from disk holds it.
    zveditor::send_event(app, "save_level");
    load(level_file.path);
    ASSERT_NE(app->level, nullptr);
    EXPECT_EQ(placed_instances(), before + 1);
}

TEST_F(BottomPanelTest, ARightPressOrAReleaseOutsideTheViewCancels)
{
    load(busiest_level().path);
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    ASSERT_NO_FATAL_FAILURE(show_category(0, "Actor [page: 1]"));
    const std::size_t before = placed_instances();

    // A right press over the view cancels; the move cursor stays until the next left release.
    ASSERT_NO_FATAL_FAILURE(start_import(1));
    const ImVec2 target = view_centre();
    move_mouse(target.x, target.y);
    frame();
    press(GLFW_MOUSE_BUTTON_RIGHT);
    release(GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(app->placement.preview(), nullptr);
    EXPECT_NE(browser().dragged_actor, nullptr);
    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(browser().dragged_actor, nullptr);
    EXPECT_EQ(placed_instances(), before);

    // A release over the bottom panel cancels too.
    ASSERT_NO_FATAL_FAILURE(start_import(1));
    const ImVec2 outside = tile_centre(2);
    move_mouse(outside.x, outside.y);
    frame();
    EXPECT_FALSE(app->mouse_in_view);
    release(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(app->placement.preview(), nullptr);
    EXPECT_EQ(browser().dragged_actor, nullptr);
    EXPECT_EQ(placed_instances(), before);
}

// The reload after a build deletes every preview; the import of one of them must end first, or the
// scene pass would draw (and a release place) a deleted object.
TEST_F(BottomPanelTest, AReloadDuringADragEndsTheImport)
{
    load(busiest_level().path);
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    ASSERT_NO_FATAL_FAILURE(show_category(0, "Actor [page: 1]"));
    const std::size_t before = placed_instances();
    ASSERT_NO_FATAL_FAILURE(start_import(0));
    const ImVec2 target = view_centre();
    move_mouse(target.x, target.y);
    frame();

    zveditor::send_event(app, "update_actor_cache");
    ASSERT_TRUE(app->cache_task.running);
    app->catalogue->wait_for_task();
    frame();  // the completion reloads the file
    EXPECT_FALSE(app->cache_task.running);
    EXPECT_EQ(app->placement.preview(), nullptr);
    EXPECT_EQ(browser().dragged_actor, nullptr);
    frame(2);
    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(placed_instances(), before);
    // The previews come back as the category is shown again.
    frame();
    EXPECT_TRUE(browser().lists.categories["Actor [page: 1]"].front().preview);
}

TEST_F(BottomPanelTest, AFileThatIsStillMissingAfterABuildIsNotAskedForAgain)
{
    auto requests = [this] {
        return std::count_if(recorder->events.begin(), recorder->events.end(),
                             [](const support::recording_panel::record& r) { return r.name == "update_actor_cache"; });
    };
    // The build asked for at start-up has written the file and the browser has read it.
    app->catalogue->wait_for_task();
    frame();
    ASSERT_FALSE(browser().lists.categories.empty());

    // The user's "Update Actor Cache"; the file goes before the browser reads it: asked for once.
    zveditor::send_event(app, "update_actor_cache");
    EXPECT_EQ(requests(), 1);
    app->catalogue->wait_for_task();
    fs::remove(cache_path());
    frame();
    EXPECT_EQ(requests(), 2);
    EXPECT_TRUE(app->cache_task.running);

    // As when that build could not write the file: not asked for again.
    app->catalogue->wait_for_task();
    fs::remove(cache_path());
    frame(5);
    EXPECT_EQ(requests(), 2);
    EXPECT_FALSE(app->cache_task.running);
    EXPECT_TRUE(browser().lists.categories.empty());
    EXPECT_NE(drawn_text().find("Loading categories..."), std::string::npos);
}

TEST_F(BottomPanelTest, TheLogTabFollowsEveryNewMessageAndShowsItAsLogged)
{
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    // The log holds all it keeps: from here on each new message pushes the oldest out, and the
    // number of kept messages no longer grows.
    for (int i = 0; i < 120; ++i)
        log_message("Filler %d\n", i);
    ASSERT_EQ(get_logger()->recent_messages().size(), 99u);
    const ImGuiWindow* tabs = child("##actor_view");
    ASSERT_NE(tabs, nullptr);
    // "Logs" is the second tab, right of "Import Actors", in the bar above the browser.
    const float y = tabs->Pos.y - ImGui::GetFrameHeight() / 2.0f - ImGui::GetStyle().ItemSpacing.y;
    const float x = tabs->Pos.x + ImGui::CalcTextSize("Import Actors").x + ImGui::GetStyle().FramePadding.x * 2.0f +
                    ImGui::GetStyle().ItemInnerSpacing.x + 15.0f;
    click(x, y);
    frame(2);
    EXPECT_EQ(child("##actor_view"), nullptr);
    ImGuiWindow* list = child("#log_frame");
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->ScrollMax.y, 0.0f);
    EXPECT_EQ(list->Scroll.y, list->ScrollMax.y);  // at its end

    // The user scrolls to the top; without new messages the list stays there.
    ImGui::SetScrollY(list, 0.0f);
    frame(3);
    EXPECT_EQ(list->Scroll.y, 0.0f);

    // A new message scrolls the list to its end in the frame after the one that first shows it,
    // each time, however full the log is.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        log_message("Progress: 100%% of a%%sb done %d\n", round);
        const std::string message = "Progress: 100% of a%sb done " + std::to_string(round);
        for (int i = 0; i < 10 && drawn_text().find(message) == std::string::npos; ++i)
            frame();
        EXPECT_NE(drawn_text().find(message), std::string::npos) << drawn_text();
        frame();
        EXPECT_EQ(list->Scroll.y, list->ScrollMax.y);
        EXPECT_EQ(get_logger()->recent_messages().size(), 99u);
        ImGui::SetScrollY(list, 0.0f);
        frame(3);
        EXPECT_EQ(list->Scroll.y, 0.0f);
    }
}
}  // namespace

TEST_F(BottomPanelTest, TilesAndAnImportShownBeforeARestoreStillPlace)
{
    load(busiest_level().path);
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    ASSERT_NO_FATAL_FAILURE(show_category(0, "Actor [page: 1]"));
    frame();
    ASSERT_TRUE(browser().lists.categories["Actor [page: 1]"].front().preview);
    // One import under way across the restore; the tiles stay shown through it.
    ASSERT_NO_FATAL_FAILURE(start_import(0));
    const ImVec2 target = view_centre();
    move_mouse(target.x, target.y);
    frame();

    zveditor::send_event(app, "restore_backups");
    ASSERT_TRUE(app->restore_task.running);
    app->catalogue->wait_for_task();
    frame();  // the completion forgets every definition and reads the level again
    ASSERT_FALSE(app->restore_task.running);
    ASSERT_NE(app->level, nullptr);
    const std::size_t before = placed_instances();

    ASSERT_NE(app->placement.preview(), nullptr);
    frame();
    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(placed_instances(), before + 1);

    // A tile clicked after the restore places an instance of the file as it is now.
    ASSERT_NO_FATAL_FAILURE(start_import(1));
    move_mouse(target.x, target.y);
    frame();
    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    ASSERT_EQ(placed_instances(), before + 2);
    const actor_instance& placed = *app->level->definition->nested_instances.front()->instances.back();
    EXPECT_EQ(placed.link->definition, app->catalogue->definitions().get(placed.link->definition->file_path, false));
}

// The payload of the definition's ACTOR_CODE block when it holds two characters or more.
byte_buffer* actor_code_bytes(actor_definition& definition)
{
    for (const std::unique_ptr<block>& child : definition.root->children)
    {
        if (child->name == "ACTOR_CODE" && child->payload && definition.actor_code.size() >= 2)
            return &child->payload->bytes;
    }
    return nullptr;
}

TEST_F(BottomPanelTest, AnImportOfAnActorTheLevelUsesIsThatActorsOneDefinition)
{
    load(busiest_level().path);
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    actor_definition_cache& cache = app->catalogue->definitions();
    actor_instances_file& placed_file = *app->level->definition->nested_instances.front();

    // A tile of an actor that the level already places, with an actor code of two characters or more.
    std::size_t tile = 0;
    actor_instance* existing = nullptr;
    std::string category;
    for (const std::string& name : browser().lists.category_names)
    {
        const std::vector<zveditor::actor_item>& items = browser().lists.categories[name];
        for (std::size_t j = 0; j < items.size() && existing == nullptr; ++j)
        {
            for (const std::unique_ptr<actor_instance>& instance : placed_file.instances)
            {
                if (items[j].renderable && cache.key_of(items[j].path) == cache.key_of(instance->link->definition->file_path) &&
                    actor_code_bytes(*instance->link->definition) != nullptr)
                {
                    existing = instance.get();
                    tile = j;
                    category = name;
                    break;
                }
            }
        }
        if (existing != nullptr)
            break;
    }
    ASSERT_NE(existing, nullptr) << "the sample level places no catalogued actor with an actor code";
    const auto row = std::find(browser().lists.category_names.begin(), browser().lists.category_names.end(), category);
    ASSERT_NO_FATAL_FAILURE(show_category(static_cast<int>(row - browser().lists.category_names.begin()), category));
    frame();
    const std::string key = cache.key_of(existing->link->definition->file_path);
    const std::size_t before = placed_instances();

    ASSERT_NO_FATAL_FAILURE(start_import(tile));
    std::shared_ptr<actor_definition> imported = app->placement.preview()->definition;
    const ImVec2 target = view_centre();
    move_mouse(target.x, target.y);
    frame();
    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    ASSERT_EQ(placed_instances(), before + 1);

    // One edit through the instance the level had, one through the definition the import came from.
    (*actor_code_bytes(*existing->link->definition))[0] = 'Q';
    (*actor_code_bytes(*imported))[1] = 'Z';
    imported.reset();
    const std::string level_path = app->level->definition->file_path;
    support::log_capture log;
    zveditor::send_event(app, "save_level");
    EXPECT_FALSE(log.contains("WARNING")) << log.messages().size();
    load(level_path);
    ASSERT_NE(app->level, nullptr);

    const actor_instances_file& reloaded = *app->level->definition->nested_instances.front();
    ASSERT_EQ(reloaded.instances.size(), before + 1);
    std::size_t same_actor = 0;
    for (const std::unique_ptr<actor_instance>& instance : reloaded.instances)
        same_actor += cache.key_of(instance->link->definition->file_path) == key;
    EXPECT_GE(same_actor, 2u);
    // The actor's file as saved, read by a cache of its own.
    actor_definition_cache fresh;
    const std::shared_ptr<actor_definition> saved = fresh.get(key, false);
    ASSERT_NE(saved, nullptr);
    ASSERT_GE(saved->actor_code.size(), 2u);
    EXPECT_EQ(saved->actor_code.substr(0, 2), "QZ");
}

// A copy or a hard link of the level's ATR file under data/actors is an actor of its own, but its
// instance file is the level's own ATI file: placed, the level would be inside itself. The release
// over the view places nothing, the level's ATI file gains no block, and a save keeps it as it was.
TEST_F(BottomPanelTest, ALevelIsNotPlacedInItselfThroughACopyOrAHardLinkOfItsFile)
{
    const sample_level& level_file = busiest_level();
    load(level_file.path);
    ASSERT_NE(app->level, nullptr);
    ASSERT_NO_FATAL_FAILURE(wait_for_cache());
    const fs::path level_atr = fs::path(game_dir) / level_file.path;
    fs::copy_file(level_atr, fs::path(game_dir) / "data/actors/LevelCopy.atr");
    fs::create_hard_link(level_atr, fs::path(game_dir) / "data/actors/LevelLink.atr");
    use_cache_file(actor_cache_category("Levels", 2, {{"data/actors/LevelCopy.atr", true},
                                                      {"data/actors/LevelLink.atr", true}}));
    ASSERT_NO_FATAL_FAILURE(show_category(0, "Levels"));
    const actor_instances_file& file = *app->level->definition->nested_instances.front();
    const std::size_t blocks = file.blocks.size();
    const std::size_t before = placed_instances();
    const std::size_t objects = app->level->actors.size();

    const char* const tiles[] = {"data/actors/LevelCopy.atr", "data/actors/LevelLink.atr"};
    for (std::size_t j = 0; j < 2; ++j)
    {
        SCOPED_TRACE(tiles[j]);
        support::log_capture log;
        ASSERT_NO_FATAL_FAILURE(start_import(j));
        const ImVec2 target = view_centre();
        move_mouse(target.x, target.y);
        frame();
        ASSERT_TRUE(app->mouse_in_view);
        press(GLFW_MOUSE_BUTTON_LEFT);
        release(GLFW_MOUSE_BUTTON_LEFT);
        EXPECT_EQ(app->placement.preview(), nullptr);
        EXPECT_EQ(file.blocks.size(), blocks);
        EXPECT_EQ(placed_instances(), before);
        EXPECT_EQ(app->level->actors.size(), objects);
        EXPECT_TRUE(log.contains(std::string("WARNING: ") + tiles[j] +
                                 " refers back to itself through its instance files; that reference is left out.\n"));
        EXPECT_FALSE(log.contains("Creating actor instance block...\n"));
    }

    zveditor::send_event(app, "save_level");
    load(level_file.path);
    ASSERT_NE(app->level, nullptr);
    EXPECT_EQ(app->level->definition->nested_instances.front()->blocks.size(), blocks);
    EXPECT_EQ(placed_instances(), before);
}

// With no actor under data/actors the build writes an empty file; read after that build, it says
// that there are no actors: the browser lists no category, says so instead of waiting for
// categories, and asks for no further build, neither then nor after the user's own build.
class BottomPanelWithoutActorsTest : public BottomPanelTest
{
protected:
    void prepare_game_data() override
    {
        fs::remove_all(fs::path(game_dir) / "data/actors");
        fs::create_directories(fs::path(game_dir) / "data/actors");
    }
};

TEST_F(BottomPanelWithoutActorsTest, ABuildThatFindsNoActorsShowsThatThereAreNone)
{
    auto requests = [this] {
        return std::count_if(recorder->events.begin(), recorder->events.end(),
                             [](const support::recording_panel::record& r) { return r.name == "update_actor_cache"; });
    };
    ASSERT_TRUE(app->catalogue->actors().empty());
    for (int build = 0; build < 2; ++build)
    {
        SCOPED_TRACE(build == 0 ? "the build asked for at start-up" : "the user's Update Actor Cache");
        // The build asked for at start-up finds nothing to read and may be over before the test
        // begins; the user's is under way once asked for.
        if (build == 1)
        {
            zveditor::send_event(app, "update_actor_cache");
            ASSERT_TRUE(app->cache_task.running);
        }
        support::log_capture log;
        app->catalogue->wait_for_task();
        frame(5);
        EXPECT_FALSE(app->cache_task.running);
        // The request at start-up came before the recorder was there; only the user's is seen.
        EXPECT_EQ(requests(), build);
        ASSERT_TRUE(fs::exists(cache_path()));
        EXPECT_EQ(fs::file_size(cache_path()), 0u);
        EXPECT_FALSE(log.contains("WARNING: Actor cache " + cache_path() + " is empty\n"));
        EXPECT_TRUE(browser().lists.categories.empty());
        EXPECT_TRUE(browser().lists.no_actors());
        EXPECT_NE(drawn_text().find("No actors found under data/actors"), std::string::npos) << drawn_text();
        EXPECT_EQ(drawn_text().find("Loading categories..."), std::string::npos);
        EXPECT_EQ(drawn_text().find("Loading actors..."), std::string::npos);
    }
}
