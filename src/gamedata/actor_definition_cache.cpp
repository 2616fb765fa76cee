#include "gamedata/actor_definition_cache.h"

#include "log/log.h"
#include "gamedata/actor_definition.h"
#include "gamedata/game_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
// The canonical path of the file that `path` finds on disk, or "" when it finds none. A path that
// climbs out of the game data directory is left to the load, which refuses it with its own line.
std::string file_on_disk(const std::string& path)
{
    if (game_path_climbs_out(path))
        return {};
    const std::string found = find_game_file(path);
    if (found.empty())
        return {};
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(found, error);
    return error ? found : canonical.string();
}

std::string key_on_disk(const std::string& path)
{
    std::string found = file_on_disk(path);
    return found.empty() ? path : found;
}
}  // namespace

actor_definition_cache::actor_definition_cache() = default;

actor_definition_cache::~actor_definition_cache()
{
    clear();
}

void actor_definition_cache::clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_entries.clear();
    m_keys.clear();
}

std::string actor_definition_cache::key_of(const std::string& path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto known = m_keys.find(path);
    if (known != m_keys.end())
        return known->second;
    return key_on_disk(path);
}

std::shared_ptr<actor_definition> actor_definition_cache::get(const std::string& path, bool reload)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A reload looks for the file again: it may have been replaced by one of another spelling.
    const auto known = reload ? m_keys.end() : m_keys.find(path);
    const std::string key = known != m_keys.end() ? known->second : key_on_disk(path);
    const auto cached = m_entries.find(key);
    if (cached != m_entries.end())
    {
        if (!reload)
        {
            ++cached->second.use_count;
            return cached->second.definition;
        }
        m_entries.erase(cached);
    }

    // A definition enters the cache only once loaded, so a chain of files that leads back to one
    // still loading would recurse without end; such a reference gets no definition.
    if (std::any_of(m_loading.begin(), m_loading.end(),
                    [&key](const std::pair<std::string, std::string>& loading) { return loading.first == key; }))
    {
        log_message("WARNING: %s refers back to itself through its instance files; that reference is left out.\n",
                    path.c_str());
        return nullptr;
    }

    // Each level of nesting (a definition, its instance file, the definitions that one places) takes
    // stack on this thread; a chain of files thousands deep would overflow it.
    if (m_loading.size() >= max_nesting)
    {
        log_message("WARNING: %s is nested more than %zu definitions deep through instance files (placed from %s); "
                    "that reference is left out.\n",
                    path.c_str(), max_nesting, m_loading.back().second.c_str());
        return nullptr;
    }

    auto definition = std::make_shared<actor_definition>();
    m_loading.emplace_back(key, path);
    const bool loaded = definition->load(path, *this);
    m_loading.pop_back();
    if (!loaded)
    {
        log_message("Failed to load an ATR file referenced by the level\n");
        log_message("The file was %s\n", path.c_str());
        return nullptr;
    }
    m_keys[path] = key;
    entry& made = m_entries[key];
    made.definition = std::move(definition);
    made.use_count = 1;
    return made.definition;
}

bool actor_definition_cache::read(const std::string& path, const std::function<void(const actor_definition&)>& reader)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::shared_ptr<actor_definition> definition = get(path, false);
    if (definition == nullptr)
        return false;
    reader(*definition);
    return true;
}

std::size_t actor_definition_cache::size() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_entries.size();
}

std::int32_t actor_definition_cache::use_count(const std::string& path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_entries.find(key_of(path));
    return found != m_entries.end() ? found->second.use_count : 0;
}
