#pragma once
// The two jobs too long for a frame, each on a worker thread of its own: the actor-cache build and
// the restore of every backup under "data". A starter claims the catalogue on the main thread before
// the thread exists; the task publishes progress and status in the catalogue and clears busy as its
// last step, and the main loop sees that through catalogue::poll_progress. At most one task runs.
//
// The actor-cache build writes actor_cache.bin (its layout: actor_cache_file.h) into the editor data
// directory. The category is the actor code; the code "Actor" is paged by 70 as "Actor [page: N]",
// N from 1. Categories follow in name order; items keep the catalogue's actor order.
#include <string>

class catalogue;

// What the main thread knows of one background task. Only the main thread writes it: the starter's
// caller marks it running, poll_task copies the task's progress and status into it.
struct task_status
{
    bool running = false;
    std::string status;     // the task's status text (a file path), copied from the catalogue
    float progress = 0.0f;  // 0 to 1
};

// Main thread, once per frame for a running task: progress and status from the catalogue (the last
// copy stays while the task holds the lock). True at the poll that finds the task ended; running is
// false and status empty from then on.
bool poll_task(catalogue& owner, task_status& task);

// Main thread. Starts the actor-cache build on `owner` (the application's catalogue) into
// editor_data_path + "/actor_cache.bin". True when a task was started; false when there is no
// catalogue, a task is already claimed, or no thread could be created (logged). Only on true should
// the application mark the task running.
[[nodiscard]] bool start_actor_cache_update(catalogue* owner, const std::string& editor_data_path);

// Worker thread: the build itself (catalogue::build_actor_cache), on the catalogue the starter claimed.
void actor_cache_task(catalogue& owner, const std::string& path);

// Main thread. Starts the restore of every backup; results as for start_actor_cache_update.
[[nodiscard]] bool start_restore_backups(catalogue* owner);

// Worker thread: the restore itself (catalogue::restore_backups).
void restore_backups_task(catalogue& owner);
