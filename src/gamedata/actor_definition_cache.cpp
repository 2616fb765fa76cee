#include "gamedata/actor_definition_cache.h"

#include "log/log.h"
#include "gamedata/actor_definition.h"

#include <algorithm>

actor_definition_cache::actor_definition_cache() = default;

actor_definition_cache::~actor_definition_cache()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_definitions.clear();
    m_paths.clear();
    m_use_counts.clear();
}

void actor_definition_cache::clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_definitions.clear();
    m_paths.clear();
    m_use_counts.clear();
}

actor_definition* actor_definition_cache::get(const std::string& path, bool reload)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_paths.size(); ++i)
    {
        if (m_paths[i] != path)
            continue;
        if (!reload)
        {
            ++m_use_counts[i];
            return m_definitions[i].get();
        }
        const auto at = static_cast<std::ptrdiff_t>(i);
        m_definitions.erase(m_definitions.begin() + at);
        m_paths.erase(m_paths.begin() + at);
        m_use_counts.erase(m_use_counts.begin() + at);
        break;
    }

    // A definition enters the cache only once loaded, so a chain of files that leads back to one
    // still loading would recurse without end; such a reference gets no definition.
    if (std::find(m_loading.begin(), m_loading.end(), path) != m_loading.end())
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
                    path.c_str(), max_nesting, m_loading.back().c_str());
        return nullptr;
    }

    auto definition = std::make_unique<actor_definition>();
    m_loading.push_back(path);
    const bool loaded = definition->load(path, *this);
    m_loading.pop_back();
    if (!loaded)
    {
        log_message("Failed to load an ATR file referenced by the level\n");
        log_message("The file was %s\n", path.c_str());
        return nullptr;
    }
    m_definitions.push_back(std::move(definition));
    m_paths.push_back(path);
    m_use_counts.push_back(1);
    return m_definitions.back().get();
}

bool actor_definition_cache::read(const std::string& path, const std::function<void(const actor_definition&)>& reader)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const actor_definition* definition = get(path, false);
    if (definition == nullptr)
        return false;
    reader(*definition);
    return true;
}

std::size_t actor_definition_cache::size() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_definitions.size();
}

std::int32_t actor_definition_cache::use_count(const std::string& path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_paths.size(); ++i)
    {
        if (m_paths[i] == path)
            return m_use_counts[i];
    }
    return 0;
}
