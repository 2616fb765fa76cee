#pragma once
// The one store of loaded actor definitions, one per file on disk: a definition is keyed by the
// path of the file that the asked-for path finds (find_game_file, then the canonical form of that
// path), so the catalogue's relative path and the lower-cased full path that an instance file's
// reference resolves to give the same definition. An actor placed many times is loaded once.
// Every get holds the re-entrant mutex from its first look-up to its return, loading included,
// because a load fetches the definitions of its nested instance files through the same cache.
//
// Definitions are handed out as shared ownership: whoever keeps one (an instance, a level, a
// render object, an import preview) keeps it alive. A reload or clear only drops the cache's own
// share, so nothing held can be freed under its holder; the next get reads the file afresh.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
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

    // The definition of the file `path` names, loaded on first use; its file_path is the text of the
    // request that loaded it. Null when the file cannot be loaded. With `reload` the file is read
    // afresh and the cache forgets the definition it held, also when the new read fails.
    std::shared_ptr<actor_definition> get(const std::string& path, bool reload);

    // Gets the definition as get(path, false) does and calls `reader` with it while the cache's lock
    // is held. False, without calling `reader`, when the file cannot be loaded. The reader must only
    // read, and must not wait for the main thread.
    bool read(const std::string& path, const std::function<void(const actor_definition&)>& reader);

    // Forgets every cached definition, so that the next get of any path reads its file again.
    // Definitions still held elsewhere stay alive with their holders.
    void clear();

    // For inspection.
    std::size_t size() const;
    std::int32_t use_count(const std::string& path) const;
    // The key under which a get of `path` keeps its definition: the canonical path of the file found
    // on disk, or `path` itself when no file is found.
    std::string key_of(const std::string& path) const;

private:
    struct entry
    {
        std::shared_ptr<actor_definition> definition;
        std::int32_t use_count = 0;
    };

    std::unordered_map<std::string, entry> m_entries;        // file key to definition
    std::unordered_map<std::string, std::string> m_keys;     // asked-for text to file key, once found
    // The loads under way on the thread holding m_mutex: file key and the text it was asked for by.
    std::vector<std::pair<std::string, std::string>> m_loading;
    mutable std::recursive_mutex m_mutex;
};
