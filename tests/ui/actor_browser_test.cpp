// The import browser's lists in a headless GUI context: actor_cache.bin read into categories, the one
// build request for a missing or refused file, which actors are tried for a preview and which failed
// to load (once per read of the file), and the category list the user picks from. The files are
// written here byte by byte; previews are counted, not rendered. No window, no GL.
#include "events/events.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "support/game_data_fixture.h"
#include "support/headless_gui.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "actor_browser/actor_browser.h"
#include "writer/game_file_writer.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using support::actor_cache_category;
using support::c_string;
using support::leaf;

namespace
{
using bytes = std::vector<std::uint8_t>;

bytes operator+(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Stands in for the application: keeps the names of the events it is sent.
class requests_stand_in : public zveditor::event_receiver
{
public:
    void on_event(zveditor::event& e) override { names.push_back(e.name); }
    std::size_t count(const std::string& name) const
    {
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }
    std::vector<std::string> names;
};

std::string captured_text;

void capture_text(void*, const char* text)
{
    captured_text = text;
}

constexpr const char* list_window = "Categories";

class ActorBrowserTest : public support::game_data_test
{
protected:
    void SetUp() override
    {
        support::game_data_test::SetUp();
        ImGui::GetIO().SetClipboardTextFn = capture_text;
        put("Meshes/Crate.MSH", support::u32le(0));
        put(crate, support::atr_file(support::named_container(
                       "ACTOR", "Y:\\Data\\Actors\\Crate.atr",
                       {leaf("ACTOR_CODE", c_string("Crate")),
                        leaf("ACTOR_MESH", support::path_payload("Y:\\Meshes\\Crate.msh"))})));
        m_cwd = std::make_unique<support::scoped_cwd>(root());
    }

    void TearDown() override
    {
        m_cwd.reset();
        support::game_data_test::TearDown();
    }

    std::string cache_path() const { return (tmp() / "actor_cache.bin").string(); }

    void read_file(const bytes& content)
    {
        std::ofstream(cache_path(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        lists.load(cache_path(), &requests);
    }

    // One GUI frame of the category list in a window of its own; its text is kept in captured_text.
    void frame()
    {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(320.0f, 300.0f));
        ImGui::Begin(list_window, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
        captured_text.clear();
        ImGui::LogToClipboard();
        lists.draw_category_list(current);
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
    }

    // Clicks the row labelled `label`: the mouse goes down the window until that row is hovered.
    bool click_row(const std::string& label)
    {
        ImGuiWindow* w = ImGui::FindWindowByName(list_window);
        const ImGuiID id = w->GetID(label.c_str());
        for (float y = w->Pos.y + 3.0f; y < w->Pos.y + w->Size.y; y += 4.0f)
        {
            ImGui::GetIO().MousePos = ImVec2(w->Pos.x + 40.0f, y);
            frame();
            if (ImGui::GetCurrentContext()->HoveredId != id)
                continue;
            ImGui::GetIO().MouseDown[0] = true;
            frame();
            ImGui::GetIO().MouseDown[0] = false;
            frame();
            return true;
        }
        return false;
    }

    const char* const crate = "Data/Actors/Crate.ATR";
    support::headless_gui gui{1280.0f, 720.0f};
    requests_stand_in requests;
    zveditor::actor_cache_lists lists;
    std::string current;

private:
    std::unique_ptr<support::scoped_cwd> m_cwd;
};
}  // namespace

TEST_F(ActorBrowserTest, ListsTheCategoriesInNaturalOrderWithTheirCountsAndAClickChoosesOne)
{
    read_file(actor_cache_category("Actor [page: 10]", 1, {{"data/actors/a.atr", true}}) +
              actor_cache_category("Doors", 3, {{"data/actors/d/One.atr", true}, {"data/actors/d/Two.atr", false},
                                               {"data/actors/d/Three.atr", true}}) +
              actor_cache_category("Actor [page: 2]", 1, {{"data/actors/b.atr", true}}) +
              actor_cache_category("", 1, {{"data/actors/c.atr", false}}) +
              actor_cache_category("actor [page: 1]", 2, {{"data/actors/e.atr", true}, {"data/actors/f.atr", true}}));
    EXPECT_TRUE(requests.names.empty());
    EXPECT_EQ(lists.category_names, (std::vector<std::string>{"", "actor [page: 1]", "Actor [page: 2]",
                                                              "Actor [page: 10]", "Doors"}));
    // Items keep the file's order and flags and start with no preview.
    const std::vector<zveditor::actor_item>& doors = lists.categories["Doors"];
    ASSERT_EQ(doors.size(), 3u);
    EXPECT_EQ(doors[1].path, "data/actors/d/Two.atr");
    EXPECT_FALSE(doors[1].renderable);
    EXPECT_TRUE(doors[2].renderable);
    EXPECT_FALSE(doors[0].preview);
    EXPECT_FALSE(doors[0].failed);

    frame();
    EXPECT_EQ(captured_text.find("Loading categories..."), std::string::npos);
    const std::size_t none = captured_text.find("[no name] (1)");
    const std::size_t first = captured_text.find("actor [page: 1] (2)");
    const std::size_t tenth = captured_text.find("Actor [page: 10] (1)");
    const std::size_t last = captured_text.find("Doors (3)");
    ASSERT_NE(last, std::string::npos) << captured_text;
    EXPECT_LT(none, first);
    EXPECT_LT(first, tenth);
    EXPECT_LT(tenth, last);
    // "" is chosen at the start: the nameless category's row is the selected one.
    ASSERT_TRUE(click_row("Doors (3)"));
    EXPECT_EQ(current, "Doors");
    ASSERT_TRUE(click_row("[no name] (1)"));
    EXPECT_EQ(current, "");

    // Read again: the lists are replaced, the choice stays.
    current = "Doors";
    read_file(actor_cache_category("Weapon", 1, {{"data/actors/w.atr", true}}));
    EXPECT_EQ(lists.category_names, std::vector<std::string>{"Weapon"});
    EXPECT_EQ(lists.categories.count("Doors"), 0u);
    EXPECT_EQ(current, "Doors");
}

// A missing file, an empty one, or one the editor cannot have written, asks for one build; while
// that build's file is still missing or refused (a build that found no actor writes an empty one),
// no further build is asked for, until a file has been read.
TEST_F(ActorBrowserTest, AMissingOrRefusedFileAsksForOneBuild)
{
    const bytes weapon = actor_cache_category("Weapon", 1, {{"data/actors/weapons/Sword.ATR", true}});
    bytes cut = weapon + actor_cache_category("Huge", 0xFFFFFFFFu,
                                              {{"data/actors/a.atr", false}, {"data/actors/b.atr", true}});
    cut.pop_back();
    const struct
    {
        const char* what;
        bool missing;
        bytes file;
    } cases[] = {
        {"no file", true, {}},
        {"an empty file", false, {}},
        {"16 MB of zero bytes", false, bytes(16u << 20, 0x00)},
        {"a count beyond the bytes, its last actor cut", false, cut},
        {"a category without actors", false, weapon + actor_cache_category("Empty", 0, {})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        read_file(weapon);
        ASSERT_FALSE(lists.categories.empty());
        requests.names.clear();
        support::log_capture log;
        for (int read = 0; read < 3; ++read)
        {
            if (c.missing)
            {
                std::remove(cache_path().c_str());
                lists.load(cache_path(), &requests);
            }
            else
            {
                read_file(c.file);
            }
            EXPECT_TRUE(lists.categories.empty());
            EXPECT_TRUE(lists.category_names.empty());
        }
        EXPECT_EQ(requests.names, std::vector<std::string>{"update_actor_cache"});
        EXPECT_EQ(support::lines_starting(log.messages(), "WARNING: Actor cache "), c.missing ? 0u : 3u);
        frame();
        EXPECT_NE(captured_text.find("Loading categories..."), std::string::npos);
        // A file read makes the next missing one ask again.
        read_file(weapon);
        std::remove(cache_path().c_str());
        lists.load(cache_path(), &requests);
        EXPECT_EQ(requests.count("update_actor_cache"), 2u);
    }
}

TEST_F(ActorBrowserTest, OnlyTheShownCategorysRenderableActorsAreTriedForAPreview)
{
    read_file(actor_cache_category("Props", 3, {{crate, true}, {"data/actors/Lights/OmniLight.Atr", false},
                                               {"data/actors/Missing/Gone.atr", true}}) +
              actor_cache_category("Other", 1, {{"data/actors/Other/Elsewhere.atr", true}}));
    actor_definition_cache definitions;
    std::vector<std::shared_ptr<actor_definition>> made;
    const auto factory = [&made](std::shared_ptr<actor_definition> definition) {
        made.push_back(std::move(definition));
        return std::shared_ptr<render_actor>();
    };
    support::log_capture log;
    lists.build_previews("Props", definitions, factory);
    // The loadable one is handed over with the cache's own definition; the missing one has failed.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], definitions.get(crate, false));
    const std::vector<zveditor::actor_item>& items = lists.categories["Props"];
    EXPECT_FALSE(items[0].failed);
    EXPECT_FALSE(items[1].failed);
    EXPECT_TRUE(items[2].failed);
    // Neither the actor without a mesh nor those of another category are loaded.
    EXPECT_FALSE(log.contains("ATR: data/actors/Lights/OmniLight.Atr\n"));
    EXPECT_FALSE(log.contains("ATR: data/actors/Other/Elsewhere.atr\n"));
    EXPECT_FALSE(lists.categories["Other"].front().failed);

    // While it has no preview, the loadable actor is tried again at every call.
    lists.build_previews("Props", definitions, factory);
    EXPECT_EQ(made.size(), 2u);
    lists.build_previews("No such category", definitions, factory);
    EXPECT_EQ(made.size(), 2u);
}

TEST_F(ActorBrowserTest, AnActorThatFailsToLoadIsTriedOncePerReadOfTheFile)
{
    actor_definition_cache definitions;
    const auto factory = [](std::shared_ptr<actor_definition>) { return std::shared_ptr<render_actor>(); };
    support::log_capture log;
    const bytes file = actor_cache_category("", 1, {{"data/actors/Missing/Gone.atr", true}});
    read_file(file);
    for (int frame = 0; frame < 5; ++frame)
        lists.build_previews("", definitions, factory);
    EXPECT_TRUE(lists.categories[""].front().failed);
    EXPECT_EQ(support::lines_starting(log.messages(), "Failed to load an ATR file referenced by the level"), 1u);
    EXPECT_EQ(support::lines_starting(log.messages(), "ATR: data/actors/Missing/Gone.atr"), 1u);

    read_file(file);  // the next read of the file tries it again, once
    EXPECT_FALSE(lists.categories[""].front().failed);
    for (int frame = 0; frame < 5; ++frame)
        lists.build_previews("", definitions, factory);
    EXPECT_EQ(support::lines_starting(log.messages(), "Failed to load an ATR file referenced by the level"), 2u);
}

// The empty file a build writes when it found no actor is, read just after that build, its answer:
// no categories, a text that says there are no actors, and no further build asked for. Read at any
// other time an empty file is still asked for once; a file with actors replaces the answer.
TEST_F(ActorBrowserTest, AnEmptyFileReadJustAfterABuildSaysThereAreNoActors)
{
    const auto read_after_build = [this](const bytes& content) {
        std::ofstream(cache_path(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        lists.load(cache_path(), &requests, true);
    };
    support::log_capture log;
    for (int read = 0; read < 3; ++read)
    {
        read_after_build({});
        EXPECT_TRUE(lists.categories.empty());
        EXPECT_TRUE(lists.category_names.empty());
        EXPECT_TRUE(lists.no_actors());
    }
    EXPECT_TRUE(requests.names.empty());
    EXPECT_TRUE(log.messages().empty());
    frame();
    EXPECT_NE(captured_text.find("No actors found under data/actors"), std::string::npos) << captured_text;
    EXPECT_EQ(captured_text.find("Loading categories..."), std::string::npos);

    // The same file read at start-up may come from anything: it is asked for once.
    read_file({});
    EXPECT_FALSE(lists.no_actors());
    EXPECT_EQ(requests.names, std::vector<std::string>{"update_actor_cache"});
    frame();
    EXPECT_NE(captured_text.find("Loading categories..."), std::string::npos);
    // The build's empty answer, then a later build that found an actor.
    read_after_build({});
    EXPECT_TRUE(lists.no_actors());
    read_after_build(actor_cache_category("Weapon", 1, {{"data/actors/w.atr", true}}));
    EXPECT_FALSE(lists.no_actors());
    EXPECT_EQ(lists.category_names, std::vector<std::string>{"Weapon"});
    frame();
    EXPECT_EQ(captured_text.find("No actors found under data/actors"), std::string::npos);
    EXPECT_NE(captured_text.find("Weapon (1)"), std::string::npos);
    EXPECT_EQ(requests.names.size(), 1u);
}
