#pragma once
// The one store of loaded actor definitions, keyed by the exact path text each was asked for (no
// case folding or normalisation). An actor placed many times is loaded once per key and shared.
// Every get holds the re-entrant mutex from its first comparison to its return, loading included,
// because a load fetches the definitions of its nested instance files through the same cache.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class actor_definition;

class actor_definition_cache
{
public:
    // How many definitions may load inside one another through their instance files (the level
    // counts as the first); a reference deeper than that gets no definition.
    static constexpr std::size_t max_nesting = 64;

    actor_definition_cache();
    ~actor_definition_cache();
    actor_definition_cache(const actor_definition_cache&) = delete;
    actor_definition_cache& operator=(const actor_definition_cache&) = delete;

    // The definition for `path`, loaded on first use. Null when the file cannot be loaded. The cache
    // keeps ownership; a pointer stays valid until a reload of the same path or the cache's end.
    //
    // With `reload` the file is read afresh and the old definition is destroyed at once, with all it
    // owns (its tree, its nested instance files and their instances), also when the new read fails.
    // So whoever reloads must first make sure nothing uses the old pointer any more: no instance
    // file's used_definitions or instance links, no render object or import preview, and no other
    // thread. The level loader reloads the level's own definition only after the old level is
    // destroyed and the interface has been told "level_unloaded".
    actor_definition* get(const std::string& path, bool reload);

    // For threads other than the main one, which may reload any key at any time: gets the definition
    // as get(path, false) does and calls `reader` with it while the cache's lock is held, so that no
    // reload can free it meanwhile. False, without calling `reader`, when the file cannot be loaded.
    // The reader must only read, and must not wait for the main thread.
    bool read(const std::string& path, const std::function<void(const actor_definition&)>& reader);

    // Destroys every cached definition, so that the next get of any path reads its file again. Every
    // pointer get returned before becomes invalid: the callers drop what holds them first.
    void clear();

    // Snapshots for inspection; the lists are parallel.
    std::size_t size() const;
    std::int32_t use_count(const std::string& path) const;

private:
    std::vector<std::unique_ptr<actor_definition>> m_definitions;  // owned, in load order
    std::vector<std::string> m_paths;
    std::vector<std::int32_t> m_use_counts;
    std::vector<std::string> m_loading;  // keys whose load is under way on the thread holding m_mutex
    mutable std::recursive_mutex m_mutex;
};
