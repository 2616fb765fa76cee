#include "core/catalogue.h"

#include "gamedata/actor_cache_file.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/backup.h"
#include "gamedata/byte_stream.h"
#include "log/log.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <system_error>
#include <utility>

namespace
{
constexpr const char* paged_actor_code = "Actor";
constexpr std::size_t actors_per_page = 70;

std::thread launch_thread(std::function<void()> work)
{
    return std::thread(std::move(work));
}

std::string lower_case(const std::string& text)
{
    std::string lowered = text;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The name of an entry: the file name without ".atr", which the extension test guarantees is there.
std::string without_extension(const std::string& file_name)
{
    return file_name.substr(0, file_name.size() - 4);
}
}  // namespace

namespace zveditor
{
entry::entry(::catalogue* owner, std::string name, std::string path)
    : m_name(std::move(name)), m_path(std::move(path)), m_owner(owner)
{
}

entry::~entry() = default;

std::string entry::get_name() const
{
    return m_name.empty() ? std::string("N/A") : m_name;
}

std::string entry::get_path() const
{
    return m_path.empty() ? std::string("N/A") : m_path;
}

level_entry::~level_entry() = default;
actor_entry::~actor_entry() = default;
}  // namespace zveditor

catalogue::catalogue(const std::string& game_data_path)
    : m_fs(std::make_unique<filesystem>()), m_launcher(launch_thread)
{
    if (!m_fs->set_working_directory(game_data_path))
    {
        // The walks are relative: in whatever directory the process is in they would list some other
        // tree's files as the game's.
        log_message("Failed to enter the game data directory %s: no levels or actors are listed\n",
                    game_data_path.c_str());
        m_definitions = std::make_unique<actor_definition_cache>();
        return;
    }
    log_message("Filesystem initialized. Parsing game assets...\n");

    walk("data/levels", "atr", [this](const std::string& dir, const std::string& file_name) {
        m_levels.push_back(
            std::make_unique<zveditor::level_entry>(this, without_extension(file_name), dir + "/" + file_name));
    });
    if (!m_levels.empty())
        log_message("Found %lu levels\n", static_cast<unsigned long>(m_levels.size()));

    walk("data/actors", "atr", [this](const std::string& dir, const std::string& file_name) {
        m_actors.push_back(
            std::make_unique<zveditor::actor_entry>(this, without_extension(file_name), dir + "/" + file_name));
    });
    if (!m_actors.empty())
        log_message("Found %lu actors\n", static_cast<unsigned long>(m_actors.size()));

    m_definitions = std::make_unique<actor_definition_cache>();
}

catalogue::~catalogue()
{
    // A task still running writes our fields and loads through the definition cache. The actor-cache
    // build stops at its next actor rather than loading every one first.
    m_stop_requested = true;
    wait_for_task();
    m_definitions.reset();
    m_actors.clear();
    m_levels.clear();
    m_fs.reset();
}

void catalogue::walk(const std::string& dir, const char* extension, const entry_action& action, bool every_kind)
{
    const std::unique_ptr<directory> listing = m_fs->open_directory(dir);
    if (!listing)
    {
        log_message("Error reading directory '%s'\n", dir.c_str());
        return;
    }
    for (const dir_entry& found : listing->entries)
    {
        if (found.name == "." || found.name == "..")
            continue;
        if (found.type == dir_entry_file)
        {
            if (lower_case(found.extension) == extension)
                action(dir, found.name);
            continue;
        }
        if (every_kind)
        {
            // The listing gives an extension for regular files only.
            const std::size_t dot = found.name.rfind('.');
            if (dot != std::string::npos && lower_case(found.name.substr(dot + 1)) == extension)
                action(dir, found.name);
        }
        if (found.type == dir_entry_directory)
            walk(dir + "/" + found.name, extension, action, every_kind);
    }
}

void catalogue::collect_backups(const std::string& dir, std::vector<std::string>& list)
{
    walk(
        dir, "editorbak",
        [&list](const std::string& in_dir, const std::string& file_name) { list.push_back(in_dir + "/" + file_name); },
        true);
}

float catalogue::poll_progress(bool& done, std::string* status)
{
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        done = false;
        return m_last_progress;
    }
    m_last_progress = m_progress;
    if (status != nullptr)
        *status = m_status;
    done = !m_busy;
    return m_last_progress;
}

bool catalogue::start_task(const char* task_name, std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_busy)
            return false;
        m_busy = true;
        m_progress = 0.0f;
        m_last_progress = 0.0f;
    }
    // The previous task cleared busy as its last step, so its thread is ending, if not gone already.
    wait_for_task();
    try
    {
        m_worker = m_launcher(std::move(work));
    }
    catch (const std::system_error& error)
    {
        log_message("Failed to start the %s task: %s\n", task_name, error.what());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_busy = false;
        return false;
    }
    return true;
}

void catalogue::wait_for_task()
{
    if (m_worker.joinable())
        m_worker.join();
}

void catalogue::set_thread_launcher(thread_launcher launcher)
{
    m_launcher = std::move(launcher);
}

void catalogue::set_progress_observer(progress_observer observer)
{
    m_observer = std::move(observer);
}

void catalogue::publish(float fraction, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress = fraction;
    m_status = text;
    if (m_observer)
        m_observer(m_progress, m_status, m_busy);
}

void catalogue::finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress = 1.0f;
    m_busy = false;
    if (m_observer)
        m_observer(m_progress, m_status, m_busy);
}

// ---- the two background tasks' bodies (started in background_tasks.cpp) ----

void catalogue::build_actor_cache(const std::string& path)
{
    std::map<std::string, std::vector<actor_cache_item>> by_name;
    std::size_t page = 1;
    std::size_t paged = 0;
    const std::size_t count = m_actors.size();
    const float total = static_cast<float>(count);

    for (std::size_t i = 0; i < count; ++i)
    {
        if (m_stop_requested)
        {
            // The catalogue is being destroyed; half a list would pass for the whole one.
            log_message("Actor cache build stopped: the editor is closing; %s was not written.\n", path.c_str());
            finish();
            return;
        }
        const std::string entry_path = m_actors[i]->get_path();
        // The main thread may reload any key and free the definition, so it is read under the
        // cache's lock; only copies leave it.
        std::string category;
        std::string file_path;
        bool renderable = false;
        const bool loaded = m_definitions->read(entry_path, [&](const actor_definition& definition) {
            category = definition.actor_code;
            file_path = definition.file_path;
            renderable = definition.mesh != nullptr;
        });
        if (!loaded)
            continue;  // the cache has logged why; a failed load takes no page slot

        if (category == paged_actor_code)
        {
            category += " [page: " + std::to_string(page) + "]";
            if (++paged % actors_per_page == 0)
                ++page;
        }
        by_name[category].push_back({entry_path, renderable});
        publish(static_cast<float>(i) / total * 0.95f, file_path);
    }

    std::vector<actor_cache_category> categories;
    categories.reserve(by_name.size());
    for (auto& [name, items] : by_name)
        categories.push_back({name, std::move(items)});
    byte_stream out;
    std::size_t written = 0;
    encode_actor_cache(categories, out, [&](const actor_cache_item& item) {
        publish(0.95f + static_cast<float>(written) / total * 0.04f, item.path);
        ++written;
    });

    log_message("Saving actor cache to file: %s\n", path.c_str());
    // Through a temporary file: a build that cannot write leaves any earlier cache file whole.
    if (replace_file_contents(path, out.bytes.data(), out.bytes.size()) != replace_result::ok)
        log_message("WARNING: Failed to write actor cache file %s!\n", path.c_str());
    finish();
}

void catalogue::restore_backups()
{
    std::vector<std::string> backups;
    collect_backups("data", backups);
    const float total = static_cast<float>(backups.size());

    for (std::size_t i = 0; i < backups.size(); ++i)
    {
        (void)restore_backup_file(backups[i]);  // a failure is logged; the next backup follows
        publish(static_cast<float>(i) / total, backups[i]);
    }
    finish();
}
