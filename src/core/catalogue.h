#pragma once
// The asset catalogue: the levels and actors of the game data, found once at start-up by walking
// "data/levels" and "data/actors" for files with the extension atr (any letter case), depth first in
// the order the directories list their entries. It owns the one actor-definition cache, and it is
// where the background tasks (background_tasks.h) publish their progress for the main loop.
//
// Task state (progress, status, busy) is guarded by the task mutex. A task is claimed (busy, progress
// 0) before its thread exists, so the first poll after a start already sees it running; the task
// clears busy only in its last locked step. The main loop reads the state with poll_progress, which
// never waits. The catalogue keeps the task's thread and joins it before it is destroyed, so nothing
// a task uses (the catalogue, its entries, the definition cache) goes away under it.
#include "core/directory.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class actor_definition_cache;
class catalogue;

namespace zveditor
{
// One file found by the walk. Built once and never changed.
class entry
{
public:
    entry(::catalogue* owner, std::string name, std::string path);
    virtual ~entry();
    entry(const entry&) = delete;
    entry& operator=(const entry&) = delete;

    // The file name without its last four characters (".atr"); "N/A" when that leaves nothing.
    std::string get_name() const;
    // Walk directory + "/" + file name, relative to the game data directory; "N/A" when empty.
    std::string get_path() const;
    ::catalogue* get_owner() const { return m_owner; }

private:
    std::string m_name;
    std::string m_path;
    ::catalogue* m_owner;  // not owned
};

// A level file under "data/levels".
class level_entry : public entry
{
public:
    using entry::entry;
    ~level_entry() override;
};

// An actor file under "data/actors".
class actor_entry : public entry
{
public:
    using entry::entry;
    ~actor_entry() override;
};
}  // namespace zveditor

class catalogue
{
public:
    // Makes game_data_path the working directory, then walks "data/levels" and "data/actors". When
    // the directory cannot be entered (reported on standard error and in the log) the old working
    // directory stays and nothing is walked: the lists stay empty.
    explicit catalogue(const std::string& game_data_path);
    // Waits for a running task first.
    ~catalogue();
    catalogue(const catalogue&) = delete;
    catalogue& operator=(const catalogue&) = delete;

    // Complete when the constructor returns and never changed, so any thread may read them.
    const std::vector<std::unique_ptr<zveditor::level_entry>>& levels() const { return m_levels; }
    const std::vector<std::unique_ptr<zveditor::actor_entry>>& actors() const { return m_actors; }
    // Shared by the actor-cache task and the main thread; the cache locks itself.
    actor_definition_cache& definitions() { return *m_definitions; }

    // Appends to `list` the path of every entry under `dir` whose extension is "editorbak" in any
    // letter case, depth first in listing order: regular files, and also whatever else is so named
    // (a link, a directory, a pipe), which the restore names as no backup rather than pass over.
    void collect_backups(const std::string& dir, std::vector<std::string>& list);

    // Main thread, once per frame for a running task. Returns the task's progress fraction and
    // fills `done` (and `status` when given) from the task's state. When a task holds the mutex at
    // this moment, returns the previous result with done false and leaves `status` untouched.
    float poll_progress(bool& done, std::string* status = nullptr);

    // ---- tasks ----

    // How a task's thread is made. Like std::thread's constructor it throws std::system_error when no
    // thread can be created.
    using thread_launcher = std::function<std::thread(std::function<void()> work)>;

    // Main thread. Claims the catalogue (busy, progress 0) and runs `work` on a new thread. False when
    // a task is already claimed (nothing changes) or when the thread cannot be created (one log line
    // naming `task_name`; the catalogue is left not busy).
    [[nodiscard]] bool start_task(const char* task_name, std::function<void()> work);

    // Main thread. Returns once the last task started has ended (at once when there is none).
    void wait_for_task();

    // The two tasks' bodies, run on the task's thread after a claim. Each ends with progress 1.0 and
    // busy false, whatever failed on the way.
    // Loads every actor through the definition cache and writes the category list to `path`. Stops
    // between two actors, writing nothing, once the catalogue is being destroyed (one log line).
    void build_actor_cache(const std::string& path);
    // Copies every "data/**/*.editorbak" over the file named by its path without that suffix; one so
    // named that is no regular file is named in the log, with what it is, and left alone.
    void restore_backups();

    // Held by a task for each update of progress, status and busy.
    std::mutex& task_mutex() { return m_mutex; }

    // Set only while no task runs. Tests use these to hold a task back or refuse its thread, and to
    // see every update a task publishes (called with the task mutex held, after the update).
    void set_thread_launcher(thread_launcher launcher);
    using progress_observer = std::function<void(float progress, const std::string& status, bool busy)>;
    void set_progress_observer(progress_observer observer);
    // Set by the destructor before it waits for a running task.
    bool stop_requested() const { return m_stop_requested; }

private:
    using entry_action = std::function<void(const std::string& dir, const std::string& file_name)>;

    // Calls `action` for every regular file under `dir` whose lower-cased extension is `extension`;
    // with `every_kind`, for every other entry so named as well (a directory before what it holds).
    void walk(const std::string& dir, const char* extension, const entry_action& action, bool every_kind = false);

    // Under the task mutex: progress := fraction, status := text.
    void publish(float fraction, const std::string& text);
    // Under the task mutex: progress := 1.0, busy := false.
    void finish();

    std::vector<std::unique_ptr<zveditor::level_entry>> m_levels;  // owned, walk order
    std::vector<std::unique_ptr<zveditor::actor_entry>> m_actors;  // owned, walk order
    std::unique_ptr<filesystem> m_fs;                              // owned
    float m_progress = 0.0f;       // task side; guarded by m_mutex
    float m_last_progress = 0.0f;  // main side: the last value poll_progress returned
    std::string m_status;          // task side; guarded by m_mutex
    bool m_busy = false;           // guarded by m_mutex
    std::mutex m_mutex;
    std::unique_ptr<actor_definition_cache> m_definitions;  // owned
    thread_launcher m_launcher;
    progress_observer m_observer;
    std::thread m_worker;  // the last task's thread; joined by the next start or wait_for_task
    std::atomic<bool> m_stop_requested{false};
};
