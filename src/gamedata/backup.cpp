#include "gamedata/backup.h"

#include "log/log.h"
#include "gamedata/byte_stream.h"
#include "gamedata/game_path.h"
#include "gamedata/paths.h"
#include "kits/platform/file_replacement.h"
#include "kits/platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
// A backup is a regular file standing at the backup name itself. Anything else there is no backup,
// and none can be written there: a link (even to a regular file: the copy it leads to may be any
// file, and a restore would find no backup of its own), a directory, a pipe, a device.
enum class backup_state
{
    missing,  // nothing at all at the name, not even a dangling link
    file,
    other,
};

backup_state backup_state_of(const std::string& path, const char** out_what = nullptr)
{
    const char* what = nullptr;
    backup_state state = backup_state::other;
    switch (platform::kind_of_entry(path))
    {
    case platform::entry_kind::none:
        state = backup_state::missing;
        break;
    case platform::entry_kind::regular_file:
        state = backup_state::file;
        break;
    case platform::entry_kind::symbolic_link:
        what = "a symbolic link";
        break;
    case platform::entry_kind::directory:
        what = "a directory";
        break;
    case platform::entry_kind::other:
        what = "a pipe, device or socket";
        break;
    }
    if (out_what != nullptr)
        *out_what = what;
    return state;
}
}  // namespace

std::string game_file_target(const std::string& path)
{
    if (game_path_climbs_out(path))
    {
        log_message("WARNING: Refusing path outside the game data directory: %s\n", path.c_str());
        return std::string();
    }
    std::string found = find_game_file(path);
    if (!found.empty())
        return found;
    const std::string name = last_component(path);
    const std::string parent = parent_of(path);
    if (parent.empty())
        return path;
    const std::string real_parent = find_game_file(parent);
    if (real_parent.empty())
        return path;
    return real_parent == "/" ? "/" + name : real_parent + "/" + name;
}

namespace
{
// One replacement written to its temporary file and waiting to be made durable and renamed.
struct pending_replacement
{
    std::string temp;
    std::string target;
    std::size_t size = 0;
    bool existed = false;
};

// The batch of the outermost save on this thread, or null outside one.
thread_local replacement_batch* current_batch = nullptr;

// The directory whose entry a rename to `target` changes.
std::string directory_of(const std::string& target)
{
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : target.substr(0, slash);
}

// Writes the bytes to a new temporary file beside `path` (a link already resolved) and closes it,
// syncing it first when `sync_now`, else only starting its writeback: a batch waits for it at
// commit. False with errno set on failure (the temporary file removed); open_failed is told apart
// through `opened`.
bool write_temporary(const std::string& path, const std::uint8_t* data, std::size_t size, bool sync_now,
                     const platform::target_status& status, pending_replacement& out, bool& opened)
{
    out.target = path;
    out.size = size;
    const int error =
        platform::write_temporary_file(path, data, size, sync_now, out.temp, out.existed, opened, &status);
    if (error != 0)
    {
        errno = error;
        return false;
    }
    return true;
}

// The game data directory on disk, below which a save may sweep. A relative one named the game data
// directory from the program's directory, and that directory is the working directory by now, as it
// is for the tests that configure none.
std::string sweep_root()
{
    const std::string& root = game_data_root();
    return root.empty() || root.front() != '/' ? std::string(".") : root;
}

// Puts a written (and durable) temporary file in place; errno tells why it could not be.
bool finish_replacement(const pending_replacement& r)
{
    const int error = platform::put_in_place(r.temp, r.target);
    if (error != 0)
    {
        std::remove(r.temp.c_str());
        errno = error;
        return false;
    }
    if (!r.existed)
        note_game_file_created(r.target);
    return true;
}
}  // namespace

struct replacement_batch::state
{
    std::vector<pending_replacement> pending;
    // The file names written in each directory since the last commit, whose leftovers it sweeps, in
    // the order the directories were first written in; written_index finds a directory's place. Both
    // are hashed, so that noting a file costs the same however many share its directory.
    std::vector<std::pair<std::string, std::unordered_set<std::string>>> written_names;
    std::unordered_map<std::string, std::size_t> written_index;
};

replacement_batch::replacement_batch() : m_state(std::make_unique<state>()), m_previous(current_batch)
{
    current_batch = this;
}

replacement_batch::~replacement_batch()
{
    current_batch = m_previous;
    // Whatever was never committed is dropped: its targets stay as they were.
    for (const pending_replacement& r : m_state->pending)
        std::remove(r.temp.c_str());
}

std::vector<replacement_batch::failure> replacement_batch::commit()
{
    // The temporary files that an editor ended in the middle of a save left for these same files:
    // only the editor's own, for the files this save writes, and only those whose writer is gone.
    for (const auto& [dir, names] : m_state->written_names)
    {
        for (const std::string& stale : platform::remove_stale_temporary_files(dir, sweep_root(), names))
            log_message("Removed %s, left behind by an editor that was ended during a save\n", stale.c_str());
    }
    m_state->written_names.clear();
    m_state->written_index.clear();

    std::vector<pending_replacement> pending = std::move(m_state->pending);
    m_state->pending.clear();
    std::vector<failure> failures;
    if (pending.empty())
        return failures;

    enum class outcome
    {
        replaced,
        failed,   // could not be made durable or put in place; the target is unchanged
        blocked,  // left alone: its backup is not durably in place
    };
    std::vector<outcome> outcomes(pending.size(), outcome::replaced);
    const std::size_t suffix = std::strlen(backup_suffix);
    const auto is_backup = [suffix](const pending_replacement& r) {
        return r.target.size() > suffix && r.target.compare(r.target.size() - suffix, suffix, backup_suffix) == 0;
    };
    const auto drop = [&](std::size_t i, outcome why) {
        std::remove(pending[i].temp.c_str());
        outcomes[i] = why;
    };

    // Every temporary file is durable before any of them is renamed; one that is not stays unused.
    std::vector<std::string> temps;
    temps.reserve(pending.size());
    for (const pending_replacement& r : pending)
        temps.push_back(r.temp);
    const std::vector<int> sync_errors = platform::sync_files(temps);
    for (std::size_t i = 0; i < pending.size(); ++i)
    {
        if (sync_errors[i] != 0)
            drop(i, outcome::failed);
    }

    // Backups go in place first and their directories are synced before any file they keep is
    // replaced, so a crash can never leave a saved file without its first state beside it.
    std::unordered_set<std::string> blocked;  // targets whose backup is not in place
    std::vector<std::string> directories;
    std::unordered_set<std::string> noted;  // those of `directories`
    const auto note_directory = [&directories, &noted](const std::string& target) {
        std::string dir = directory_of(target);
        if (noted.insert(dir).second)
            directories.push_back(std::move(dir));
    };
    for (std::size_t i = 0; i < pending.size(); ++i)
    {
        const pending_replacement& r = pending[i];
        if (!is_backup(r))
            continue;
        if (outcomes[i] == outcome::replaced && finish_replacement(r))
            note_directory(r.target);
        else
        {
            outcomes[i] = outcome::failed;
            blocked.insert(r.target.substr(0, r.target.size() - suffix));
        }
    }
    for (const std::string& dir : directories)
    {
        if (platform::sync_directory(dir) == 0)
            continue;
        for (std::size_t i = 0; i < pending.size(); ++i)
        {
            if (is_backup(pending[i]) && outcomes[i] == outcome::replaced && directory_of(pending[i].target) == dir)
            {
                outcomes[i] = outcome::failed;
                blocked.insert(pending[i].target.substr(0, pending[i].target.size() - suffix));
            }
        }
    }

    directories.clear();
    noted.clear();
    for (std::size_t i = 0; i < pending.size(); ++i)
    {
        const pending_replacement& r = pending[i];
        if (is_backup(r) || outcomes[i] != outcome::replaced)
            continue;
        if (blocked.count(r.target) != 0)
            drop(i, outcome::blocked);
        else if (finish_replacement(r))
            note_directory(r.target);
        else
            outcomes[i] = outcome::failed;
    }
    // The new contents are in place by now and a rename cannot be taken back; a directory that
    // cannot be synced leaves them to the file system's own writeback.
    for (const std::string& dir : directories)
        (void)platform::sync_directory(dir);

    for (std::size_t i = 0; i < pending.size(); ++i)
    {
        if (outcomes[i] != outcome::replaced)
            failures.push_back({pending[i].target, pending[i].size, outcomes[i] == outcome::failed});
    }
    return failures;
}

replace_result replace_file_contents(const std::string& link_or_path, const std::uint8_t* data, std::size_t size)
{
    // A rename over a symbolic link would replace the link by a regular file and leave the file it
    // points to stale; the file it leads to is replaced instead, and the link stays.
    std::string path;
    platform::target_status status;
    if (!platform::resolve_link(link_or_path, path, &status))
        return replace_result::open_failed;  // a dangling link or a loop: nothing to write through

    if (current_batch != nullptr)
    {
        replacement_batch::state& batch = *current_batch->m_state;
        const auto [at, added] = batch.written_index.try_emplace(directory_of(path), batch.written_names.size());
        if (added)
            batch.written_names.emplace_back(at->first, std::unordered_set<std::string>());
        batch.written_names[at->second].second.insert(last_component(path));
    }

    // Inside a batch the file is only written now; the batch syncs and renames it with the others.
    pending_replacement r;
    bool opened = false;
    if (!write_temporary(path, data, size, current_batch == nullptr, status, r, opened))
    {
        // What stands there is told apart before anything is created: a directory is a failed write
        // (no rename can go over it), anything else that is no regular file is not_a_file.
        if (opened || errno == EISDIR)
            return replace_result::write_failed;
        return errno == EINVAL ? replace_result::not_a_file : replace_result::open_failed;
    }
    if (current_batch != nullptr)
    {
        current_batch->m_state->pending.push_back(std::move(r));
        return replace_result::ok;
    }
    if (!finish_replacement(r))
        return replace_result::write_failed;
    (void)platform::sync_directory(directory_of(r.target));  // the content is durable and in place already
    return replace_result::ok;
}

bool write_saved_file(const std::string& path, const byte_stream& out)
{
    return write_saved_file(path, game_file_target(path), out);
}

bool write_saved_file(const std::string& path, const std::string& target, const byte_stream& out)
{
    switch (target.empty() ? replace_result::open_failed
                           : replace_file_contents(target, out.bytes.data(), out.bytes.size()))
    {
    case replace_result::ok:
        return true;
    case replace_result::open_failed:
        log_message("Failed to modify %s\n", path.c_str());
        return false;
    case replace_result::write_failed:
        log_message("Failed to write %llu bytes to file %s\n", static_cast<unsigned long long>(out.bytes.size()),
                    path.c_str());
        return false;
    case replace_result::not_a_file:
        log_message("Failed to modify %s! It is a pipe, device or socket, not a regular file.\n", path.c_str());
        return false;
    }
    return false;
}

bool back_up_once(const std::string& path)
{
    return back_up_once(path, game_file_target(path));
}

bool back_up_once(const std::string& path, const std::string& target)
{
    // The editor writes a backup under exactly the target's name plus the suffix, so that name is
    // asked first; only when it is absent is a backup in other letter case looked for (that lookup
    // re-reads the directory when it misses). A refused path is not looked up again: the refusal
    // is logged once.
    std::string backup = target.empty() ? path + backup_suffix : target + backup_suffix;
    backup_state state = backup_state::missing;
    const char* what = nullptr;
    if (!target.empty())
    {
        state = backup_state_of(backup, &what);
        if (state == backup_state::missing)
        {
            const std::string found = find_game_file(path + backup_suffix);
            if (!found.empty())
            {
                backup = found;
                state = backup_state_of(backup, &what);
            }
        }
    }
    log_message("Saving backup file %s\n", backup.c_str());
    if (target.empty())
        return false;  // refused, and logged as such
    switch (state)
    {
    case backup_state::file:
        return true;
    case backup_state::other:
        // Counting it as a backup would let every save overwrite the file with no copy kept.
        log_message("Failed to back up file %s! %s is %s, not a regular file. Not saving changes to this file.\n",
                    path.c_str(), backup.c_str(), what);
        return false;
    case backup_state::missing:
        break;
    }

    // Only a complete read is copied: a backup cut short (or empty, from a directory standing where
    // the file was) would be kept for ever, and a restore would later cut the real file down to it.
    std::vector<std::uint8_t> original;
    if (!platform::read_whole_file(target, original))
    {
        log_message("Failed to back up file %s! Not saving changes to this file.\n", path.c_str());
        return false;
    }
    switch (replace_file_contents(backup, original.data(), original.size()))
    {
    case replace_result::ok:
        return true;
    case replace_result::open_failed:
        log_message("Failed to open backup file %s for writing! Not saving changes to this file.\n", backup.c_str());
        return false;
    case replace_result::write_failed:
    case replace_result::not_a_file:
        log_message("Failed to write original data to back up file %s! Not saving changes to this file.\n",
                    backup.c_str());
        return false;
    }
    return false;
}

bool restore_backup_file(const std::string& backup_path)
{
    const std::size_t suffix_length = std::char_traits<char>::length(backup_suffix);
    const std::string target =
        backup_path.substr(0, backup_path.size() < suffix_length ? 0 : backup_path.size() - suffix_length);
    // What the save would not take for a backup is not restored from either, and said so: a link's
    // file, copied over the target, might be anything.
    const char* what = nullptr;
    if (backup_state_of(backup_path, &what) == backup_state::other)
    {
        log_message("WARNING: Not restoring %s: it is %s, not a backup file\n", backup_path.c_str(), what);
        return false;
    }
    std::vector<std::uint8_t> saved;
    if (!platform::read_whole_file(backup_path, saved) ||
        replace_file_contents(target, saved.data(), saved.size()) != replace_result::ok)
    {
        log_message("WARNING: Failed to restore backup file %s!\n", backup_path.c_str());
        return false;
    }
    return true;
}
