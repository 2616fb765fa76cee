/*
 * Implements the idle decision, the cursor-blink wait and the frame-time average as small state
 * holders the main loop feeds once per frame and once per wait.
 */
#include "core/frame_pacing.h"

#include <cmath>

namespace zveditor
{
bool nothing_changes(const frame_activity& activity)
{
    return !activity.input_arrived && !activity.input_held && !activity.picture_changed && !activity.animating &&
           !activity.redraw_requested && !activity.level_pending && !activity.task_running &&
           !activity.import_placing && !activity.log_changed;
}

double cursor_blink_wait(double blink_clock)
{
    constexpr double period = 1.2;
    constexpr double shown = 0.8;
    constexpr double past_the_change = 0.02;
    // Below 0 the cursor shows until the clock reaches 0.8: at -0.3 the wait is 0.3 + 0.8 + 0.02 =
    // 1.12 s.
    if (blink_clock <= 0.0)
        return -blink_clock + shown + past_the_change;
    const double phase = std::fmod(blink_clock, period);
    // At 1.0 the phase is past 0.8, so the cursor turns on at 1.2 after 0.2 + 0.02 = 0.22 s; at
    // 0.5 it turns off after 0.32 s.
    return (phase <= shown ? shown - phase : period - phase) + past_the_change;
}

bool idle_gate::after_frame(const frame_activity& activity)
{
    frame_activity changes = activity;
    if (m_blinked)
        changes.picture_changed = false;  // the cursor's own change
    m_blinked = false;
    if (!nothing_changes(changes))
    {
        m_quiet_frames = 0;
        return false;
    }
    // Capped at settle_frames, so a long quiet spell cannot overflow it.
    if (m_quiet_frames < settle_frames)
        ++m_quiet_frames;
    return m_quiet_frames >= settle_frames;
}

void idle_gate::after_wait(bool woken)
{
    if (woken)
        m_quiet_frames = 0;
}

void idle_gate::after_blink()
{
    m_blinked = true;
}

void frame_clock::frame_started(double now)
{
    // The first call only records a start: start 0.0, a 0.5 s wait, next start 0.6 stores 0.1 s.
    if (m_started >= 0.0)
    {
        m_frames[m_next] = now - m_started - m_waited;
        m_next = (m_next + 1) % averaged_frames;
        if (m_count < averaged_frames)
            ++m_count;
    }
    m_started = now;
    m_waited = 0.0;
}

void frame_clock::waited(double seconds)
{
    m_waited += seconds;
}

double frame_clock::frame_seconds() const
{
    if (m_count == 0)
        return 0.0;
    double sum = 0.0;
    // Until the ring is full, the kept times are exactly slots 0 to m_count - 1, since writing
    // starts at slot 0.
    for (std::size_t i = 0; i < m_count; ++i)
        sum += m_frames[i];
    return sum / static_cast<double>(m_count);
}
}  // namespace zveditor
