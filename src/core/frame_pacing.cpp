#include "core/frame_pacing.h"

namespace zveditor
{
bool nothing_changes(const frame_activity& activity)
{
    return !activity.input_arrived && !activity.input_held && !activity.picture_changed && !activity.animating && !activity.text_input &&
           !activity.redraw_requested && !activity.level_pending && !activity.task_running &&
           !activity.test_run_under_way && !activity.import_placing && !activity.log_changed;
}

bool idle_gate::after_frame(const frame_activity& activity)
{
    if (!nothing_changes(activity))
    {
        m_quiet_frames = 0;
        return false;
    }
    if (m_quiet_frames < settle_frames)
        ++m_quiet_frames;
    return m_quiet_frames >= settle_frames;
}

void idle_gate::after_wait(bool woken)
{
    if (woken)
        m_quiet_frames = 0;
}
}  // namespace zveditor
