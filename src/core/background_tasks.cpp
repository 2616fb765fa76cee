/*
 * Connects the main thread's task_status to the catalogue: starters hand a worker lambda to
 * catalogue::start_task, workers run the catalogue's build or restore, and poll_task copies
 * progress back each frame.
 */
#include "core/background_tasks.h"

#include "core/catalogue.h"

bool poll_task(catalogue& owner, task_status& task)
{
    bool done = false;
    task.progress = owner.poll_progress(done, &task.status);
    task.running = !done;
    // A finished task leaves no stale file path behind.
    if (done)
        task.status.clear();
    return done;
}

bool start_actor_cache_update(catalogue* owner, const std::string& editor_data_path)
{
    if (owner == nullptr)
        return false;
    const std::string path = editor_data_path + "/actor_cache.bin";
    // The lambda captures path by value, so the worker keeps its own copy after this call returns.
    return owner->start_task("actor cache", [owner, path] { actor_cache_task(*owner, path); });
}

void actor_cache_task(catalogue& owner, const std::string& path)
{
    owner.build_actor_cache(path);
}

bool start_restore_backups(catalogue* owner)
{
    if (owner == nullptr)
        return false;
    return owner->start_task("backup restore", [owner] { restore_backups_task(*owner); });
}

void restore_backups_task(catalogue& owner)
{
    owner.restore_backups();
}
