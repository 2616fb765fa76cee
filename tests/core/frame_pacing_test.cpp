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
    {"text cursor blinking", &frame_activity::text_input},
    {"redraw requested", &frame_activity::redraw_requested},
    {"level pending", &frame_activity::level_pending},
    {"task running", &frame_activity::task_running},
    {"test run under way", &frame_activity::test_run_under_way},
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
}  // namespace
