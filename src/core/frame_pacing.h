#pragma once
// Whether the main loop may stop drawing and wait for input. An editor with nothing moving would
// otherwise draw the same picture again as fast as it can. The loop waits only while nothing can
// change what is shown without input: every source of change that works without input (a level
// load, a background task, an import being placed, a turning preview, the log) holds the frames
// going, and so does any input until the GUI has settled. A blinking text cursor only shortens the
// wait, to the moment it turns on or off. A test run does not: its watcher only waits for the game
// and writes files, and what it has to show reaches the log, which the wait looks at.
//
// The GUI needs a frame or two after an input before its picture stands still (a popup opens in the
// frame after the click, a window that appears is measured one frame before it is drawn), so the
// loop waits only after `settle_frames` frames in a row that had nothing to change and drew the same
// picture as the frame before them. Main thread only.
#include <array>
#include <cstddef>

namespace zveditor
{
// What a finished frame tells of the next one.
struct frame_activity
{
    bool input_arrived = false;      // the window passed input on since the frame before
    bool input_held = false;         // a key or mouse button is down (camera flight, drags, repeats)
    bool picture_changed = false;    // the GUI drew otherwise than in the frame before
    bool animating = false;          // a panel drew something that moves by itself (turning previews)
    bool redraw_requested = false;   // the next frame renders the scene anew
    bool level_pending = false;      // a level opens at the start of the next frame
    bool task_running = false;       // a background task reports progress, then completion
    bool import_placing = false;     // the scene follows the mouse every frame
    bool log_changed = false;        // the log received messages since the frame before
};

// True when nothing of `activity` can change the next frame's picture.
bool nothing_changes(const frame_activity& activity);

// How long the loop may wait before a blinking text cursor turns on or off, in seconds, a little
// past the moment so that the frame after the wait shows the change. `blink_clock` is the GUI's
// blink time of the cursor: it runs with the frames, starts below 0 after each edit, and the cursor
// shows while it is at most 0 or within the first 0.8 s of every 1.2 s.
double cursor_blink_wait(double blink_clock);

class idle_gate
{
public:
    static constexpr std::size_t settle_frames = 2;

    // After each frame: true when the loop may wait for input before the next frame.
    bool after_frame(const frame_activity& activity);
    // After a wait: `woken` says that input (or another event) ended it before its timeout; the
    // frames after it settle again before the next wait.
    void after_wait(bool woken);
    // After a wait that ended for a text cursor's blink: the frame after it differs from the one
    // before only by the cursor, and the frame after that would draw the same again.
    void after_blink();

private:
    std::size_t m_quiet_frames = 0;  // frames in a row in which nothing changed
    bool m_blinked = false;          // the last wait ended for a text cursor's blink
};

// The time of the frames the loop draws, without the waits between them: what the editor shows as
// its frame time, so an editor that waits for input does not seem slow. Each frame lasts from its
// start to the next frame's start, less the time waited in between; the figure is the mean over the
// last `averaged_frames` frames. Times in seconds, from any one clock.
class frame_clock
{
public:
    static constexpr std::size_t averaged_frames = 120;

    // At the start of every frame.
    void frame_started(double now);
    // After a wait between two frames, with its length.
    void waited(double seconds);
    // The mean frame time; 0 until a frame has ended.
    double frame_seconds() const;

private:
    std::array<double, averaged_frames> m_frames{};
    std::size_t m_count = 0;   // frames kept, up to averaged_frames
    std::size_t m_next = 0;    // where the next frame's time goes
    double m_started = -1.0;   // start of the frame under way; below 0 before the first
    double m_waited = 0.0;     // waited since that start
};
}  // namespace zveditor
