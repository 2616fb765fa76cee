#include "events/events.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <functional>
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

    void on_event(event& e) override
    {
        m_journal.push_back(m_who + ":" + e.name);
        plain = typeid(e) == typeid(event);
        if (reaction)
            reaction(e);
    }

    std::function<void(event&)> reaction;
    bool plain = false;

private:
    std::string m_who;
    std::vector<std::string>& m_journal;
};

// Passes every event to each of its receivers in order, as the application does with its panels.
class hub : public event_receiver
{
public:
    void on_event(event& e) override
    {
        for (std::size_t i = 0; i < receivers.size(); ++i)
            receivers[i]->on_event(e);
    }

    std::vector<event_receiver*> receivers;
};

TEST(EventDeliveryTest, SendEventDeliversOnePlainEventAtOnce)
{
    std::vector<std::string> journal;
    recording_receiver panel("panel", journal);
    zveditor::send_event(&panel, "opened");
    EXPECT_EQ(journal, std::vector<std::string>({"panel:opened"}));
    EXPECT_TRUE(panel.plain);
}

TEST(EventDeliveryTest, NestedEventReachesEveryReceiverBeforeTheOuterGoesOn)
{
    std::vector<std::string> journal;
    hub app;
    recording_receiver first("first", journal);
    recording_receiver second("second", journal);
    recording_receiver window("window", journal);
    app.receivers = {&first, &second, &window};
    first.reaction = [&app](event& e) {
        if (e.name == "level_unloaded")
            zveditor::send_event(&app, "level_loaded");
    };

    zveditor::send_event(&app, "level_unloaded");

    EXPECT_EQ(journal, std::vector<std::string>({"first:level_unloaded", "first:level_loaded",
                                                 "second:level_loaded", "window:level_loaded",
                                                 "second:level_unloaded", "window:level_unloaded"}));
}

TEST(EventDeliveryTest, PayloadEventsArriveWithTheirClass)
{
    std::vector<std::string> journal;
    recording_receiver receiver("r", journal);
    std::string seen_path;
    receiver.reaction = [&seen_path](event& e) {
        if (auto* load = dynamic_cast<zveditor::load_level_event*>(&e))
            seen_path = load->path;
    };
    zveditor::load_level_event load("data/levels/a.atr");
    receiver.on_event(load);
    EXPECT_EQ(journal, std::vector<std::string>({"r:load_level"}));
    EXPECT_FALSE(receiver.plain);
    EXPECT_EQ(seen_path, "data/levels/a.atr");
}

TEST(EventClassTest, ConstructorsSetNameAndPayload)
{
    int marker = 0;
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
        auto kind = static_cast<zveditor::input_kind>(-1);
        EXPECT_EQ(zveditor::mouse_button_kind(c.button, c.action, kind), c.produces);
        EXPECT_EQ(static_cast<std::int32_t>(kind), c.kind);
    }
}

TEST(InputKindTest, KeyRepeatCountsAsPressAndReleaseIsSeven)
{
    EXPECT_EQ(static_cast<std::int32_t>(zveditor::key_kind(GLFW_PRESS)), 6);
    EXPECT_EQ(static_cast<std::int32_t>(zveditor::key_kind(GLFW_REPEAT)), 6);
    EXPECT_EQ(static_cast<std::int32_t>(zveditor::key_kind(GLFW_RELEASE)), 7);
}
}  // namespace
