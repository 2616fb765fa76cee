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
