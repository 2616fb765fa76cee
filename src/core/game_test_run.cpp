#include "core/game_test_run.h"

#include "log/log.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/backup.h"
#include "kits/platform/files.h"
#include "gamedata/game_path.h"
#include "kits/platform/process.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace zveditor
{
namespace
{
class os_processes final : public process_layer
{
public:
    bool start(const std::string& executable, const std::string& working_directory, std::string& out_error) override
    {
        int pid = 0;
        if (!platform::start_process(executable, working_directory, pid, out_error))
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_children.push_back(pid);
        return true;
    }

    bool running_names(std::vector<std::string>& out_names) override
    {
        // The game is our child: once it ends it stays a zombie until collected. The list leaves
        // zombies out, so a child that ends while the list is taken is collected after it: a game
        // found gone leaves nothing behind, though the watcher looks no more.
        collect_children();
        const bool listed = platform::list_process_names(out_names);
        collect_children();
        return listed;
    }

    void sleep(std::chrono::milliseconds duration) override
    {
        platform::sleep_milliseconds(static_cast<unsigned>(duration.count()));
    }

    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

private:
    void collect_children()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_children.erase(std::remove_if(m_children.begin(), m_children.end(), platform::reap_process),
                         m_children.end());
    }

    std::mutex m_mutex;
    std::vector<int> m_children;  // started and not yet collected
};

// The file on disk that a save to `path` replaces; "" when the save refuses the path (it logs that).
std::string target_of(const std::string& path)
{
    return game_path_climbs_out(path) ? std::string() : game_file_target(path);
}

// The file's bytes, without the stream's end byte; false when it cannot be read whole.
bool read_file(const std::string& path, std::vector<std::uint8_t>& out)
{
    return platform::read_whole_file(path, out);
}

std::size_t digest(const std::vector<std::uint8_t>& bytes)
{
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A file left as it is, written while the game ran or after its restore had failed (between the
// tries, or between two test runs).
void log_left(const std::string& path, bool while_the_game_ran)
{
    log_message("Test run: leaving %s as it is: it was written %s\n", path.c_str(),
                while_the_game_ran ? "while the game ran" : "after its restore had failed");
}
}  // namespace

process_layer& system_processes()
{
    static os_processes processes;
    return processes;
}

bool test_run::saved_copy::holds_what_the_run_wrote(const std::vector<std::uint8_t>& now) const
{
    return !written_known || digest(now) == written_digest;
}

test_run::test_run(process_layer& processes, std::chrono::milliseconds appear_limit)
    : m_processes(processes), m_appear_limit(appear_limit)
{
}

test_run::~test_run()
{
    finish_before_exit();
}

bool test_run::under_way() const
{
    return m_under_way.load();
}

void test_run::join_finished_watcher()
{
    if (!m_under_way.load() && m_watcher.joinable())
        m_watcher.join();
}

void test_run::start(actor_definition* level, const std::string& game_data_path)
{
    if (level == nullptr)
        return;
    join_finished_watcher();
    if (m_under_way.load())
    {
        if (m_stage.load() == stage::game_awaited)
            log_message("A test run is already under way; Test Level is not started: choose it again once the game "
                        "has ended\n");
        else
            log_message("Test Level is not started: the files of the last test run are not all put back yet; choose it "
                        "again once they are\n");
        return;
    }

    // Every file the save is about to replace, as it is now: that, not the ".editorbak", is what the
    // restore puts back, so the user's earlier saves survive the test run. A copy that an earlier
    // test run could not put back is what such a file held before that run, and stays the one while
    // the file still holds what that run wrote; a file written since keeps what it holds.
    const std::string boot_up = game_data_path + boot_up_level_path;
    std::vector<saved_copy> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        log_files_left(restore_pass::again);
        held = std::move(m_copies);
        m_copies.clear();
    }
    std::vector<std::uint8_t> now;
    held.erase(std::remove_if(held.begin(), held.end(),
                              [&now](const saved_copy& c) {
                                  if (!read_file(c.path, now) || c.holds_what_the_run_wrote(now))
                                      return false;
                                  if (now != c.bytes)
                                      log_message("Test run: %s was written after its restore had failed: what it "
                                                  "held before the last test run is not put back\n",
                                                  c.path.c_str());
                                  return true;
                              }),
               held.end());
    std::vector<saved_copy> copies;
    for (const std::string& path : level->files_saved_with(boot_up))
    {
        saved_copy copy;
        copy.path = target_of(path);
        copy.boot_up = path == boot_up;
        if (copy.path.empty())
            continue;
        const bool known = std::any_of(copies.begin(), copies.end(),
                                       [&copy](const saved_copy& c) { return c.path == copy.path; });
        if (known)
            continue;
        const auto earlier = std::find_if(held.begin(), held.end(),
                                          [&copy](const saved_copy& c) { return c.path == copy.path; });
        if (earlier != held.end())
        {
            copy.bytes = std::move(earlier->bytes);
            held.erase(earlier);
            copies.push_back(std::move(copy));
        }
        else if (read_file(copy.path, copy.bytes))
            copies.push_back(std::move(copy));
    }

    // The game reads the level from the boot-up level and the level's instance files: those must be
    // written. A file further down the chain that was not saved (the save names it) stays on disk as
    // it was, and the game reads it unchanged.
    std::vector<std::string> not_saved;
    bool saved = level->save(boot_up, true, &not_saved);
    for (const std::unique_ptr<actor_instances_file>& nested : level->nested_instances)
        saved = saved && std::find(not_saved.begin(), not_saved.end(), nested->path) == not_saved.end();
    std::vector<std::uint8_t> written;
    for (saved_copy& copy : copies)
    {
        copy.written_known = read_file(copy.path, written);
        copy.written_digest = copy.written_known ? digest(written) : 0;
    }
    // The earlier run's copies of files this one does not write keep what that run wrote.
    copies.insert(copies.end(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_copies = std::move(copies);
        m_stage = stage::game_awaited;
    }
    m_stop_waiting = false;
    if (!saved)
    {
        // A save that failed part-way may have replaced some of the files already.
        log_message("Failed to save current level for testing\n");
        restore_at_once();
        return;
    }
    m_under_way = true;

    const std::string executable = game_data_path + game_executable_path;
    std::string why;
    if (!m_processes.start(executable, game_data_path, why))
    {
        log_message("Failed to start the game %s: %s\n", executable.c_str(), why.c_str());
        m_under_way = false;
        restore_at_once();
        return;
    }
    try
    {
        m_watcher = std::thread(&test_run::watch, this);
    }
    catch (const std::system_error& error)
    {
        log_message("Failed to start the test run's watcher: %s\n", error.what());
        m_under_way = false;
        restore_at_once();
    }
}

void test_run::restore_at_once()
{
    const std::size_t left = restore(restore_pass::first);
    set_stage(left == 0 ? stage::copies_held : stage::trying_again);
    if (left == 0)
        return;
    m_under_way = true;
    try
    {
        m_watcher = std::thread(&test_run::retry_restores, this, left);
        return;
    }
    catch (const std::system_error&)
    {
    }
    // No thread for the tries: the copies wait for the next test run or the close.
    m_under_way = false;
    set_stage(stage::copies_held);
    log_message("Test run: %zu file(s) could not be put back; the next test run, or the close, tries again\n", left);
}

bool test_run::wait_unless_stopped(std::chrono::milliseconds duration)
{
    for (std::chrono::milliseconds slept{0}; slept < duration; slept += poll_interval)
    {
        if (m_stop_waiting.load())
            return false;
        m_processes.sleep(poll_interval);
    }
    return !m_stop_waiting.load();
}

void test_run::watch()
{
    // The game counts as ended at the first look that misses it after one look found it.
    bool seen = false;
    const std::chrono::steady_clock::time_point give_up = m_processes.now() + m_appear_limit;
    std::vector<std::string> names;
    while (!m_stop_waiting.load())
    {
        m_processes.sleep(poll_interval);
        if (m_stop_waiting.load())
            break;
        const bool found = m_processes.running_names(names) &&
                           std::find(names.begin(), names.end(), game_process_name) != names.end();
        if (found)
        {
            if (!seen)
                log_message("Test run: %s is running; its files are put back once it has ended\n", game_process_name);
            seen = true;
            continue;
        }
        if (seen)
            break;
        if (m_processes.now() >= give_up)
        {
            log_message("WARNING: %s did not appear within %lld seconds; restoring the test run's files\n",
                        game_process_name, static_cast<long long>(m_appear_limit.count() / 1000));
            break;
        }
    }
    const std::size_t left = restore(restore_pass::first);
    if (left != 0 && !m_stop_waiting.load())
    {
        set_stage(stage::trying_again);
        retry_restores(left);
        return;
    }
    // At the close, finish_before_exit tries once more what is left.
    set_stage(stage::copies_held);
    m_under_way = false;
}

void test_run::retry_restores(std::size_t left)
{
    log_message("Test run: %zu file(s) could not be put back; they are tried again every %lld seconds for "
                "%lld minutes, and once more when the editor closes\n",
                left, static_cast<long long>(restore_retry_interval.count() / 1000),
                static_cast<long long>(restore_retry_interval.count() * restore_retry_limit / 60000));
    for (int attempt = 0; attempt < restore_retry_limit && left != 0; ++attempt)
    {
        if (!wait_unless_stopped(restore_retry_interval))
            break;  // the close tries once more
        left = restore(restore_pass::again);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stage = stage::copies_held;
        if (!m_stop_waiting.load())
            for (const saved_copy& copy : m_copies)
                log_message("WARNING: Test run: %s could not be put back; the editor tries once more when it closes\n",
                            copy.path.c_str());
    }
    m_under_way = false;
}

void test_run::set_stage(stage next)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stage = next;
}

void test_run::log_files_left(restore_pass pass)
{
    for (const std::string& path : m_left)
        log_left(path, pass == restore_pass::first);
    m_left.clear();
}

std::size_t test_run::restore(restore_pass pass)
{
    const bool first = pass == restore_pass::first;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The level's own files first, the boot-up level last.
    std::stable_partition(m_copies.begin(), m_copies.end(), [](const saved_copy& c) { return !c.boot_up; });
    log_files_left(pass);
    std::vector<saved_copy> failed;
    std::vector<std::uint8_t> now;
    for (saved_copy& copy : m_copies)
    {
        const bool readable = read_file(copy.path, now);
        if (readable && now == copy.bytes)
            continue;  // not overwritten: nothing to put back
        if (readable && !copy.holds_what_the_run_wrote(now))
        {
            // Written since the test run's save: that is the newer work, and the open level may
            // have been reloaded from it.
            log_left(copy.path, first);
            continue;
        }
        if (first)
        {
            if (copy.boot_up)
                log_message("Restoring previous bootupsequence.atr\n");
            else
                log_message("Restoring previous %s\n", copy.path.c_str());
        }
        if (replace_file_contents(copy.path, copy.bytes.data(), copy.bytes.size()) == replace_result::ok)
        {
            if (!first)
                log_message("Test run: %s is put back as it was before the test run\n", copy.path.c_str());
            continue;
        }
        if (first)
            log_message("WARNING: Failed to restore %s!\n", copy.path.c_str());
        failed.push_back(std::move(copy));
    }
    // What could not be written stays, so that nothing is lost before the file can be put back.
    m_copies = std::move(failed);
    return m_copies.size();
}

bool test_run::user_save(actor_definition& definition, const std::string& path)
{
    // The restore waits until the save is done and its outcome known: only the files it really
    // wrote are the user's from then on.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> saved_files;
    const bool saved = definition.save(path, true, nullptr, &saved_files);
    if (m_copies.empty())
        return saved;  // no test run holds files to put back
    // A file of the chain that the save did not write (it failed, or lay below one that did) still
    // holds the test run's content, and is put back as any other.
    // Sets: a level's chain may hold thousands of files.
    std::unordered_set<std::string> written;
    for (const std::string& p : saved_files)
        written.insert(target_of(p));
    std::unordered_set<std::string> unwritten;
    for (const std::string& p : definition.files_saved_with(path))
    {
        std::string target = target_of(p);
        if (written.count(target) == 0)
            unwritten.insert(std::move(target));
    }
    const auto kept = std::stable_partition(m_copies.begin(), m_copies.end(),
                                            [&written](const saved_copy& c) { return written.count(c.path) == 0; });
    // While the game runs, the files left are named once it has ended; after that, at once.
    const stage now = m_stage.load();
    for (auto it = kept; it != m_copies.end(); ++it)
    {
        if (now == stage::game_awaited)
            m_left.push_back(it->path);
        else
            log_left(it->path, false);
    }
    m_copies.erase(kept, m_copies.end());
    const char* when = now == stage::game_awaited   ? "once the game has ended it holds what it held before the test run"
                       : now == stage::trying_again ? "the next try puts back what it held before the test run"
                                                    : "the next test run, or the close, tries again to put back what "
                                                      "it held before the test run";
    for (const saved_copy& copy : m_copies)
        if (unwritten.count(copy.path) != 0)
            log_message("Test run: %s was not saved; %s\n", copy.path.c_str(), when);
    return saved;
}

void test_run::finish_before_exit()
{
    if (m_under_way.load())
    {
        if (m_stage.load() == stage::game_awaited)
            log_message("The editor is closing during a test run: restoring the files the test run overwrote\n");
        m_stop_waiting = true;
    }
    if (m_watcher.joinable())
        m_watcher.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_copies.empty())
        {
            log_files_left(restore_pass::again);
            return;
        }
    }
    // The watcher is gone: what it could not put back gets one last try here.
    if (restore(restore_pass::again) == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const saved_copy& copy : m_copies)
        log_message("WARNING: The editor closes without restoring %s: it holds what the test run saved\n",
                    copy.path.c_str());
    m_copies.clear();
}
}  // namespace zveditor
