// When the main loop may wait for input instead of drawing the same picture again.
#include "core/frame_pacing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{
using zveditor::frame_activity;
using zveditor::idle_gate;

struct source
{
    std::string name;
    bool frame_activity::*flag;
};

// Every source of change on its own keeps the frames going.
const std::vector<source> sources = {
    {"input arrived", &frame_activity::input_arrived},
    {"key or button held", &frame_activity::input_held},
    {"picture changed", &frame_activity::picture_changed},
    {"preview turning", &frame_activity::animating},
    {"redraw requested", &frame_activity::redraw_requested},
    {"level pending", &frame_activity::level_pending},
    {"task running", &frame_activity::task_running},
    {"import being placed", &frame_activity::import_placing},
    {"log changed", &frame_activity::log_changed},
};

// A gate that has seen enough quiet frames to wait.
idle_gate settled_gate()
{
    idle_gate gate;
    for (std::size_t i = 0; i < idle_gate::settle_frames; ++i)
        gate.after_frame(frame_activity());
    return gate;
}

TEST(FramePacing, NothingChangesOnlyWhenEverySourceIsQuiet)
{
    EXPECT_TRUE(zveditor::nothing_changes(frame_activity()));
    for (const source& s : sources)
    {
        frame_activity activity;
        activity.*s.flag = true;
        EXPECT_FALSE(zveditor::nothing_changes(activity)) << s.name;
    }
}

TEST(FramePacing, WaitsOnlyAfterTheGuiHasSettled)
{
    idle_gate gate;
    for (std::size_t i = 1; i < idle_gate::settle_frames; ++i)
        EXPECT_FALSE(gate.after_frame(frame_activity())) << "quiet frame " << i;
    EXPECT_TRUE(gate.after_frame(frame_activity()));
    EXPECT_TRUE(gate.after_frame(frame_activity())) << "stays idle while nothing changes";
}

TEST(FramePacing, AnyChangeKeepsTheFramesGoingUntilSettledAgain)
{
    for (const source& s : sources)
    {
        idle_gate gate = settled_gate();
        frame_activity activity;
        activity.*s.flag = true;
        EXPECT_FALSE(gate.after_frame(activity)) << s.name;
        for (std::size_t i = 1; i < idle_gate::settle_frames; ++i)
            EXPECT_FALSE(gate.after_frame(frame_activity())) << s.name << ", quiet frame " << i;
        EXPECT_TRUE(gate.after_frame(frame_activity())) << s.name;
    }
}

TEST(FramePacing, AWaitEndedByEventsSettlesAgainAndATimeoutDoesNot)
{
    idle_gate woken = settled_gate();
    woken.after_wait(true);
    EXPECT_FALSE(woken.after_frame(frame_activity())) << "the frames after input settle first";

    idle_gate timed_out = settled_gate();
    timed_out.after_wait(false);
    EXPECT_TRUE(timed_out.after_frame(frame_activity())) << "nothing arrived: wait again at once";
}

TEST(FramePacing, TheFrameAfterACursorBlinkNeedsNoSettling)
{
    // The cursor's own change of the picture: wait again at once.
    idle_gate blinked = settled_gate();
    blinked.after_blink();
    frame_activity cursor_turned;
    cursor_turned.picture_changed = true;
    EXPECT_TRUE(blinked.after_frame(cursor_turned));
    // Only the frame right after the blink: a later change settles as any other.
    EXPECT_FALSE(blinked.after_frame(cursor_turned));

    // Anything else in that frame still keeps the frames going.
    for (const source& s : sources)
    {
        if (s.flag == &frame_activity::picture_changed)
            continue;
        idle_gate gate = settled_gate();
        gate.after_blink();
        frame_activity activity;
        activity.*s.flag = true;
        EXPECT_FALSE(gate.after_frame(activity)) << s.name;
    }
}

TEST(FramePacing, ATextCursorEndsTheWaitJustAfterItTurnsOnOrOff)
{
    // The cursor shows while its clock is at most 0 and within the first 0.8 s of every 1.2 s.
    struct blink_case
    {
        double clock;
        double until_change;
    };
    const blink_case cases[] = {
        {-0.3, 1.1},  // just typed: on until 0.8
        {0.0, 0.8},   {0.5, 0.3},  {0.8, 0.0},  // on
        {0.9, 0.3},   {1.19, 0.01},             // off
        {1.2, 0.8},   {2.5, 0.7},  {3.3, 0.3},  // the later periods
    };
    for (const blink_case& c : cases)
    {
        SCOPED_TRACE("clock " + std::to_string(c.clock));
        const double wait = zveditor::cursor_blink_wait(c.clock);
        EXPECT_GT(wait, c.until_change);
        EXPECT_LT(wait, c.until_change + 0.05);
    }
}

TEST(FramePacing, TheFrameTimeLeavesTheWaitsBetweenFramesOut)
{
    zveditor::frame_clock clock;
    EXPECT_EQ(clock.frame_seconds(), 0.0);
    clock.frame_started(10.0);
    EXPECT_EQ(clock.frame_seconds(), 0.0) << "no frame has ended yet";

    // Frames of 20 ms, each followed by a wait of a second or more, as an editor at rest draws.
    double now = 10.0;
    for (int i = 0; i < 5; ++i)
    {
        now += 0.020;
        clock.waited(1.0 + i);
        now += 1.0 + i;
        clock.frame_started(now);
    }
    EXPECT_NEAR(clock.frame_seconds(), 0.020, 1e-9);

    // Drawn without waits, the mean follows the last frames only.
    for (std::size_t i = 0; i < zveditor::frame_clock::averaged_frames; ++i)
    {
        now += 0.005;
        clock.frame_started(now);
    }
    EXPECT_NEAR(clock.frame_seconds(), 0.005, 1e-9);

    // Two waits between the same two frames both count as waiting.
    now += 0.004;
    clock.waited(0.5);
    clock.waited(0.25);
    now += 0.75;
    clock.frame_started(now);
    EXPECT_NEAR(clock.frame_seconds(), (0.005 * 119 + 0.004) / 120.0, 1e-9);
}
}  // namespace
