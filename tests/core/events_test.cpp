/*
 * Tests event delivery. send_event builds a plain event with the given name and calls the
 * receiver's on_event at once. The application forwards each event to its panels in the order they
 * were registered. A nested send is passed to every panel before the outer event continues, and a
 * panel registered during delivery still receives the current event. The payload event classes
 * keep their constructor arguments, and the input helpers turn GLFW button, key and action codes
 * into numbered input kinds.
 */
#include "events/events.h"

#include "app/application.h"
#include "support/temp_dir.h"
#include "panel/ui_panel.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
using zveditor::event;
using zveditor::event_receiver;

// Records every event it receives as "<who>:<name>" in a shared journal, then runs an optional
// reaction (which may send further events).
class recording_receiver : public event_receiver
{
public:
    recording_receiver(std::string who, std::vector<std::string>& journal)
        : m_who(std::move(who)), m_journal(journal)
    {
    }

    // The journal entry is written before the reaction runs, so any event the reaction sends
    // appears after this one.
    void on_event(event& e) override
    {
        m_journal.push_back(m_who + ":" + e.name);
        // plain is true only when the dynamic type is the base event, not any subclass, and it is
        // overwritten on each call.
        plain = typeid(e) == typeid(event);
        if (reaction)
            reaction(e);
    }

    std::function<void(event&)> reaction;
    bool plain = false;

private:
    std::string m_who;
    // The journal is held by reference, so it must outlive the receiver. Both tests and the
    // fixture keep it in the enclosing scope.
    std::vector<std::string>& m_journal;
};

// A panel that records as recording_receiver does; the application passes it every event.
class recording_panel : public zveditor::ui_panel
{
public:
    recording_panel(std::string who, std::vector<std::string>& journal) : recorder(std::move(who), journal) {}

    void on_event(event& e) override { recorder.on_event(e); }
    void draw() override {}

    recording_receiver recorder;
};

// An application as the program builds it before its window exists (its program directory a fresh
// one, which is the working directory meanwhile), with panels that record what they receive.
class ApplicationDispatchTest : public testing::Test
{
protected:
    // Members start in declaration order: m_program_dir exists before m_cwd enters it, and app is
    // built last, inside that directory. Destruction runs in reverse, so app goes before the
    // panels it points to and before the directory is left.
    ApplicationDispatchTest() : m_cwd(m_program_dir.path())
    {
        // The program path is the fresh working directory plus "zveditor", passed as the sole argv
        // element with argc 1.
        std::string program = std::filesystem::current_path().string() + "/zveditor";
        char* argv[] = {program.data()};
        app = std::make_unique<zveditor::application>(1, argv, program);
    }

    recording_panel& add_panel(const std::string& who)
    {
        m_panels.push_back(std::make_unique<recording_panel>(who, journal));
        // The application receives a raw pointer. m_panels keeps ownership and, being declared
        // before app, outlives it.
        app->add_panel(m_panels.back().get());
        return *m_panels.back();
    }

private:
    support::temp_dir m_program_dir;
    support::scoped_cwd m_cwd;
    std::vector<std::unique_ptr<recording_panel>> m_panels;

protected:
    std::vector<std::string> journal;
    std::unique_ptr<zveditor::application> app;
};

TEST(EventDeliveryTest, SendEventDeliversOnePlainEventAtOnce)
{
    std::vector<std::string> journal;
    recording_receiver panel("panel", journal);
    zveditor::send_event(&panel, "opened");
    EXPECT_EQ(journal, std::vector<std::string>({"panel:opened"}));
    EXPECT_TRUE(panel.plain);
}

// Trace: first gets level_unloaded and its reaction sends level_loaded, which reaches first,
// second and third. Only after that does the outer level_unloaded go on to second and third.
TEST_F(ApplicationDispatchTest, NestedEventReachesEveryPanelBeforeTheOuterGoesOn)
{
    recording_panel& first = add_panel("first");
    add_panel("second");
    add_panel("third");
    first.recorder.reaction = [this](event& e) {
        if (e.name == "level_unloaded")
            zveditor::send_event(app.get(), "level_loaded");
    };

    zveditor::send_event(app.get(), "level_unloaded");

    EXPECT_EQ(journal, std::vector<std::string>({"first:level_unloaded", "first:level_loaded",
                                                 "second:level_loaded", "third:level_loaded",
                                                 "second:level_unloaded", "third:level_unloaded"}));
}

// The late panel is added while "opened" is being passed on and still receives it after second, so
// delivery sees panels appended during the pass.
TEST_F(ApplicationDispatchTest, APanelRegisteredWhileAnEventIsPassedOnReceivesItToo)
{
    recording_panel& first = add_panel("first");
    add_panel("second");
    first.recorder.reaction = [this](event& e) {
        if (e.name == "opened")
            add_panel("late");
    };

    zveditor::send_event(app.get(), "opened");

    EXPECT_EQ(journal, std::vector<std::string>({"first:opened", "second:opened", "late:opened"}));
}

// Calling on_event directly with a subclass: the panel receives it with its class intact, so plain
// stays false. pending_level is already set when the panel looks, so the application acts on the
// event before forwarding it.
TEST_F(ApplicationDispatchTest, PayloadEventsReachPanelsWithTheirClassAfterTheApplicationActed)
{
    recording_panel& panel = add_panel("panel");
    std::string seen_path;
    std::string pending_then;
    panel.recorder.reaction = [&](event& e) {
        if (auto* load = dynamic_cast<zveditor::load_level_event*>(&e))
            seen_path = load->path;
        pending_then = app->pending_level;
    };
    zveditor::load_level_event load("data/levels/a.atr");
    app->on_event(load);
    EXPECT_EQ(journal, std::vector<std::string>({"panel:load_level"}));
    EXPECT_FALSE(panel.recorder.plain);
    EXPECT_EQ(seen_path, "data/levels/a.atr");
    EXPECT_EQ(pending_then, "data/levels/a.atr");
}

TEST(EventClassTest, ConstructorsSetNameAndPayload)
{
    int marker = 0;
    // These pointers are only stored and compared by the events, never dereferenced, so any
    // distinct address serves.
    auto* some_level = reinterpret_cast<level*>(&marker);
    auto* some_actor = reinterpret_cast<render_actor*>(&marker);

    const zveditor::app_resize_event resize(1280, 720);
    EXPECT_EQ(resize.name, "window_resize");
    EXPECT_EQ(resize.width, 1280);
    EXPECT_EQ(resize.height, 720);

    const zveditor::actor_selection_event selection(some_level, some_actor, nullptr, 3, -1, -1, true);
    EXPECT_EQ(selection.name, "actor_selection");
    EXPECT_EQ(selection.level, some_level);
    EXPECT_EQ(selection.actor, some_actor);
    EXPECT_EQ(selection.part, nullptr);
    EXPECT_EQ(selection.actor_index, 3);
    EXPECT_EQ(selection.sub1, -1);
    EXPECT_EQ(selection.sub2, -1);
    EXPECT_TRUE(selection.deselect);

    EXPECT_EQ(zveditor::actor_deleted_event(some_actor).name, "actor_deleted");
    EXPECT_EQ(zveditor::actor_deleted_event(some_actor).actor, some_actor);
    EXPECT_EQ(zveditor::import_actor_begin_event(nullptr).name, "begin_actor_import");

    std::uint8_t bytes[4] = {};
    const zveditor::open_memory_editor_event memory("Payload", bytes, sizeof(bytes));
    EXPECT_EQ(memory.name, "show_memory_editor");
    EXPECT_EQ(memory.title, "Payload");
    EXPECT_EQ(memory.data, bytes);
    EXPECT_EQ(memory.size, 4u);
}

TEST(EventClassTest, TypeEventsKeepTheirOwnNameApartFromTheEventName)
{
    // These classes declare their own name member, which hides event::name. A cast to event& is
    // needed to read the event name.
    zveditor::set_actor_block_type_event block("ACTOR_VARIABLES", "Raw");
    zveditor::set_actor_var_type_event var("pos", "Vector3");
    EXPECT_EQ(static_cast<event&>(block).name, "define_ab_type");
    EXPECT_EQ(block.name, "ACTOR_VARIABLES");
    EXPECT_EQ(block.type, "Raw");
    EXPECT_EQ(static_cast<event&>(var).name, "define_av_type");
    EXPECT_EQ(var.name, "pos");
    EXPECT_EQ(var.type, "Vector3");
}

TEST(InputKindTest, InputEventLeavesUnusedFieldsZero)
{
    // Only the kind is given, so the coordinate, scroll and key fields stay zero. cursor_move has
    // the value 8.
    const zveditor::input_event input(zveditor::input_kind::cursor_move);
    EXPECT_EQ(input.name, "input_event");
    EXPECT_EQ(static_cast<std::int32_t>(input.kind), 8);
    EXPECT_EQ(input.x, 0.0f);
    EXPECT_EQ(input.y, 0.0f);
    EXPECT_EQ(input.scroll, 0.0);
    EXPECT_EQ(input.key, 0);
}

TEST(InputKindTest, MouseButtonsGiveTheirKinds)
{
    struct mouse_case
    {
        const char* what;
        int button;
        int action;
        bool produces;
        std::int32_t kind;
    };
    // Left, middle and right buttons map to press and release pairs 0–5. Any other button returns
    // false.
    const mouse_case cases[] = {
        {"left press", GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, true, 0},
        {"left release", GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, true, 1},
        {"middle press", GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS, true, 2},
        {"middle release", GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE, true, 3},
        {"right press", GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, true, 4},
        {"right release", GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, true, 5},
        {"button 4 press", GLFW_MOUSE_BUTTON_4, GLFW_PRESS, false, -1},
        {"button 4 release", GLFW_MOUSE_BUTTON_4, GLFW_RELEASE, false, -1},
        {"last button", GLFW_MOUSE_BUTTON_LAST, GLFW_PRESS, false, -1},
    };
    for (const mouse_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // kind starts at -1 so the cases can check that a button which produces no kind leaves it
        // untouched.
        auto kind = static_cast<zveditor::input_kind>(-1);
        EXPECT_EQ(zveditor::mouse_button_kind(c.button, c.action, kind), c.produces);
        EXPECT_EQ(static_cast<std::int32_t>(kind), c.kind);
    }
}

TEST(InputKindTest, KeyRepeatCountsAsPressAndReleaseIsSeven)
{
    // Repeat maps to the same kind as press (6), and release is 7.
    EXPECT_EQ(static_cast<std::int32_t>(zveditor::key_kind(GLFW_PRESS)), 6);
    EXPECT_EQ(static_cast<std::int32_t>(zveditor::key_kind(GLFW_REPEAT)), 6);
    EXPECT_EQ(static_cast<std::int32_t>(zveditor::key_kind(GLFW_RELEASE)), 7);
}
}  // namespace
