#pragma once
// Whether the main loop may stop drawing and wait for input. An editor with nothing moving would
// otherwise draw the same picture again as fast as it can. The loop waits only while nothing can
// change what is shown without input: every source of change that works without input (a level
// load, a background task, a test run with its watcher thread, an import being placed, a turning
// preview, a blinking text cursor, the log) holds the frames going, and so does any input until the
// GUI has settled.
//
// The GUI needs a frame or two after an input before its picture stands still (a popup opens in the
// frame after the click, a window that appears is measured one frame before it is drawn), so the
// loop waits only after `settle_frames` frames in a row that had nothing to change and drew the same
// picture as the frame before them. Main thread only.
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
    bool text_input = false;         // a text field has the keyboard: its cursor blinks
    bool redraw_requested = false;   // the next frame renders the scene anew
    bool level_pending = false;      // a level opens at the start of the next frame
    bool task_running = false;       // a background task reports progress, then completion
    bool test_run_under_way = false; // its watcher thread logs and restores files
    bool import_placing = false;     // the scene follows the mouse every frame
    bool log_changed = false;        // the log received messages since the frame before
};

// True when nothing of `activity` can change the next frame's picture.
bool nothing_changes(const frame_activity& activity);

class idle_gate
{
public:
    static constexpr std::size_t settle_frames = 2;

    // After each frame: true when the loop may wait for input before the next frame.
    bool after_frame(const frame_activity& activity);
    // After a wait: `woken` says that input (or another event) ended it before its timeout; the
    // frames after it settle again before the next wait.
    void after_wait(bool woken);

private:
    std::size_t m_quiet_frames = 0;  // frames in a row in which nothing changed
};
}  // namespace zveditor
