#include "gamedata/game_path.h"

#include "gamedata/paths.h"
#include "kits/platform/files.h"
#include "log/log.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
std::string root_directory;  // see game_data_root()

char fold_ascii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string fold_ascii(std::string text)
{
    for (char& c : text)
        c = fold_ascii(c);
    return text;
}

// The names between '/' separators; empty names (repeated or trailing slashes) are dropped.
std::vector<std::string> split_components(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size())
    {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Whether `resolved_path` leads outside the game data directory. Only the text is judged, the way
// the path will be walked: "." stays, ".." leaves the directory it is in. A path that begins with the
// root's text (letter case aside) lies inside only when the root is followed by '/': a stored path
// glued onto the root ("d:/gamedata" + "old/x", + "../x", + ".../x") names a sibling such as
// "gamedataold". Below the root, and below the working directory for a relative path that does not
// begin with the root (the catalogue's paths, taken from the game data directory), the path must not
// climb above where it starts. Any other absolute path is outside.
bool climbs_out_of_game_data(const std::string& resolved_path)
{
    std::string root = fold_ascii(root_directory);
    std::replace(root.begin(), root.end(), '\\', '/');

    std::string below = resolved_path;
    if (!root.empty())
    {
        if (fold_ascii(resolved_path.substr(0, root.size())) == root)
        {
            below = resolved_path.substr(root.size());
            if (!below.empty() && below.front() != '/' && root.back() != '/')
                return true;
        }
        else if (!resolved_path.empty() && resolved_path.front() == '/')
        {
            return true;
        }
    }

    long depth = 0;
    for (const std::string& part : split_components(below))
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            if (--depth < 0)
                return true;
        }
        else
        {
            ++depth;
        }
    }
    return false;
}

// Entries of one directory, grouped by their case-folded name; each group sorted.
struct directory_listing
{
    std::unordered_map<std::string, std::vector<std::string>> by_folded_name;
};

std::mutex listings_mutex;
// Keyed by the directory's absolute path text, so that a change of working directory (the catalogue
// makes the game data directory the working directory) cannot mix up relative listings.
std::unordered_map<std::string, directory_listing> listings;  // guarded by listings_mutex

std::optional<directory_listing> read_listing(const std::string& dir)
{
    std::vector<platform::directory_item> items;
    if (!platform::list_directory(dir, items))
        return std::nullopt;
    directory_listing listing;
    for (platform::directory_item& item : items)
    {
        if (item.name == "." || item.name == "..")
            continue;
        listing.by_folded_name[fold_ascii(item.name)].push_back(std::move(item.name));
    }
    for (auto& entry : listing.by_folded_name)
        std::sort(entry.second.begin(), entry.second.end());
    return listing;
}

std::optional<std::string> pick_entry(const directory_listing& listing, const std::string& name)
{
    const auto group = listing.by_folded_name.find(fold_ascii(name));
    if (group == listing.by_folded_name.end())
        return std::nullopt;
    const std::vector<std::string>& names = group->second;
    if (std::find(names.begin(), names.end(), name) != names.end())
        return name;
    return names.front();
}

// The lookup scopes open on this thread, the directories (keys) read again within them, and the
// working directory once a relative path has needed it.
struct lookup_scope_state
{
    std::size_t depth = 0;
    std::unordered_set<std::string> reread;
    std::optional<std::string> working_dir;
};
thread_local lookup_scope_state scope_state;

// The working directory, which keys the listings of relative paths. The application sets it (to
// the game data directory) before any game file is read and leaves it, so within a lookup scope (one
// save) it is asked for once.
std::string working_directory()
{
    if (scope_state.depth == 0)
        return platform::current_directory();
    if (!scope_state.working_dir)
        scope_state.working_dir = platform::current_directory();
    return *scope_state.working_dir;
}

// The entry of directory `dir` (whose absolute text is `key`) matching `name`. A cached listing that
// lacks the name is read again once, since files may have been created after it was cached; within
// a lookup scope only the first such miss in a directory reads it again.
std::optional<std::string> match_in_directory(const std::string& dir, const std::string& key,
                                              const std::string& name, bool reread, bool& out_unreadable)
{
    auto cached = listings.find(key);
    if (cached != listings.end() && !reread)
    {
        if (std::optional<std::string> hit = pick_entry(cached->second, name))
            return hit;
        if (scope_state.depth > 0 && !scope_state.reread.insert(key).second)
            return std::nullopt;
    }
    std::optional<directory_listing> fresh = read_listing(dir);
    if (!fresh)
    {
        out_unreadable = true;
        listings.erase(key);
        return std::nullopt;
    }
    auto stored = listings.insert_or_assign(key, std::move(*fresh)).first;
    return pick_entry(stored->second, name);
}

// ".." takes back the last name walked, so the path opened is the one the climb check judged.
std::string walked_parent(const std::string& path)
{
    if (path.empty() || last_component(path) == "..")
        return join_path(path, "..");
    return parent_of(path);
}

enum class walk_result
{
    found,
    missing,  // a name is in no fresh listing: nothing to retry
    stale,    // a cached entry led nowhere: it may have gone since its listing was read
};

// Walks `path` component by component from "/" or the working directory into `out_real`. Caller
// holds the mutex.
walk_result walk(const std::string& path, const std::string& working_dir, bool reread, std::string& out_real)
{
    const bool absolute = path.front() == '/';
    std::string real = absolute ? "/" : "";
    for (const std::string& part : split_components(path))
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            real = walked_parent(real);
            continue;
        }
        const std::string dir = real.empty() ? "." : real;
        const std::string key = absolute ? dir : join_path(working_dir, dir);
        bool unreadable = false;
        std::optional<std::string> entry = match_in_directory(dir, key, part, reread, unreadable);
        if (!entry)
            return unreadable ? walk_result::stale : walk_result::missing;
        real = join_path(real, *entry);
    }
    if (real.empty())
        real = ".";
    if (!platform::path_exists(real))
        return walk_result::stale;
    out_real = real;
    return walk_result::found;
}
}  // namespace

const std::string& game_data_root()
{
    return root_directory;
}

std::string set_game_data_path(const std::string& path)
{
    root_directory = path;
    while (!root_directory.empty() && root_directory.back() == '/')
        root_directory.pop_back();
    return root_directory;
}

scoped_game_data_root::scoped_game_data_root() : m_previous(root_directory)
{
    forget_game_file_listings();
}

scoped_game_data_root::scoped_game_data_root(const std::string& path) : scoped_game_data_root()
{
    set_game_data_path(path);
}

scoped_game_data_root::~scoped_game_data_root()
{
    root_directory = m_previous;
    forget_game_file_listings();
}

std::string resolve_game_path(const std::string& stored)
{
    std::string below;
    if (stored.size() >= 2 && stored[0] == 'Y' && stored[1] == ':')
        below = stored.substr(2);
    else if (stored.size() >= 2 && stored[0] == '/' && stored[1] == '\\')
        below = stored.substr(1);
    else
        below = stored;

    std::string resolved = root_directory + below;
    for (char& c : resolved)
        c = c == '\\' ? '/' : fold_ascii(c);

    // The game ships its textures as DDS while its files still name the BMP or TGA sources.
    const std::size_t dot = resolved.rfind('.');
    if (dot != std::string::npos)
    {
        const std::string extension = resolved.substr(dot);
        if (extension == ".bmp" || extension == ".tga")
            resolved.replace(dot, std::string::npos, ".dds");
    }
    return resolved;
}

std::string find_game_file(const std::string& resolved_path)
{
    // No entry on disk can hold a NUL, and the C library would cut the path there.
    if (resolved_path.empty() || resolved_path.find('\0') != std::string::npos)
        return "";
    if (climbs_out_of_game_data(resolved_path))
    {
        log_message("WARNING: Refusing path outside the game data directory: %s\n", resolved_path.c_str());
        return "";
    }

    // Only relative paths are keyed by the working directory.
    const std::string working_dir = resolved_path.front() == '/' ? std::string() : working_directory();

    const std::lock_guard<std::mutex> lock(listings_mutex);
    std::string real;
    // A cached listing can also name an entry that has since gone; one walk on fresh listings
    // settles it.
    if (walk(resolved_path, working_dir, false, real) == walk_result::stale)
        walk(resolved_path, working_dir, true, real);
    return real;
}

void forget_game_file_listings()
{
    const std::lock_guard<std::mutex> lock(listings_mutex);
    listings.clear();
}

game_file_lookup_scope::game_file_lookup_scope()
{
    if (scope_state.depth++ == 0)
    {
        scope_state.reread.clear();
        scope_state.working_dir.reset();
    }
}

game_file_lookup_scope::~game_file_lookup_scope()
{
    if (--scope_state.depth == 0)
    {
        scope_state.reread.clear();
        scope_state.working_dir.reset();
    }
}

void note_game_file_created(const std::string& real_path)
{
    const std::string name = last_component(real_path);
    std::string dir = parent_of(real_path);
    if (name.empty())
        return;
    // Listings are keyed as the walk keys them: relative directories from the working directory.
    if (dir.empty())
        dir = ".";
    if (dir.front() != '/')
        dir = join_path(working_directory(), dir);

    const std::lock_guard<std::mutex> lock(listings_mutex);
    const auto cached = listings.find(dir);
    if (cached == listings.end())
        return;  // read in full when it is first needed
    std::vector<std::string>& names = cached->second.by_folded_name[fold_ascii(name)];
    if (std::find(names.begin(), names.end(), name) == names.end())
    {
        names.push_back(name);
        std::sort(names.begin(), names.end());
    }
}

bool read_game_file(const std::string& resolved_path, std::vector<std::uint8_t>& out_bytes, bool& out_found)
{
    out_bytes.clear();
    const std::string real = find_game_file(resolved_path);
    out_found = false;
    if (real.empty())
        return false;
    return platform::read_whole_file(real, out_bytes, &out_found);
}

bool game_path_climbs_out(const std::string& resolved_path)
{
    return climbs_out_of_game_data(resolved_path);
}
