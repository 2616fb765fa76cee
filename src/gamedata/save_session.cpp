#include "gamedata/save_session.h"

#include "kits/platform/file_replacement.h"
#include "log/log.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{
// A chain is saved on one thread (the main thread), nested saves inside the outermost one.
struct session_state
{
    std::size_t depth = 0;
    std::size_t files = 0;
    std::vector<std::string> failed;                       // as the saves were given them, in order
    std::unordered_map<std::string, std::string> reached;  // on-disk target -> path the save was given
    // The files written, in the order their saves finished; the outermost save's commit puts them
    // in place (or names them among the failed).
    struct written_file
    {
        std::string path;    // as the save was given it
        std::string target;  // the file on disk it went to
        save_session::file_kind kind;
    };
    std::vector<written_file> written;
};
thread_local session_state current;

void note_failed(const std::string& path)
{
    if (std::find(current.failed.begin(), current.failed.end(), path) == current.failed.end())
        current.failed.push_back(path);
}

bool has_failed(const std::string& path)
{
    return std::find(current.failed.begin(), current.failed.end(), path) != current.failed.end();
}
// One key for one file on disk, as the definition cache tells files apart: a link and the file it
// leads to, or names of other letter case, are one file, while hard-linked names stay apart (the
// cache holds a definition for each, and each is saved). A file with one name is keyed by its device
// and inode, which costs one stat where resolving its path costs one per component; a key of that
// kind begins with a NUL, as no path does. A file with several names is keyed by its real path, and
// a file that does not exist yet by its path text.
std::string file_key(const std::string& on_disk)
{
    platform::file_identity id;
    if (!platform::identify_file(on_disk, id))
        return on_disk;
    if (id.links > 1)
    {
        const std::string real = platform::real_path(on_disk);
        return real.empty() ? on_disk : real;
    }
    std::string key(1, '\0');
    key += std::to_string(id.device);
    key += ':';
    key += std::to_string(id.inode);
    return key;
}
}  // namespace

save_session::save_session(file_kind kind) : m_outermost(current.depth == 0), m_kind(kind)
{
    if (m_outermost)
    {
        current = session_state{};
        m_batch = std::make_unique<replacement_batch>();
    }
    ++current.depth;
    m_failed_before = current.failed.size();
    m_written_before = current.written.size();
}

save_session::~save_session()
{
    --current.depth;
}

bool save_session::first_reach(const std::string& path)
{
    // A refused path names no file on disk; its save fails (and says so) on its own.
    if (game_path_climbs_out(path))
        return true;
    const std::string& found = target(path);
    if (found.empty())
        return true;
    return current.reached.emplace(file_key(found), path).second;
}

const std::string& save_session::target(const std::string& path)
{
    if (!m_target_known)
    {
        m_target = game_file_target(path);
        m_target_known = true;
    }
    return m_target;
}

bool save_session::finish(bool own_file_saved, const std::string& path, std::vector<std::string>* out_not_saved,
                          std::vector<std::string>* out_saved)
{
    ++current.files;
    if (own_file_saved)
        current.written.push_back({path, target(path), m_kind});
    else
        note_failed(path);
    if (m_outermost)
    {
        // The name the chain's save was given for a file on disk. Found by the file's key, or, when
        // what stands there now is another file (one put at its name since), by the target written.
        // The commit names a file by the one a link leads to, as the write went there: a target that
        // is a link is compared in that form, looked up only here, for a failure.
        const auto given_name = [](const std::string& target) -> std::string {
            const auto found = current.reached.find(file_key(target));
            if (found != current.reached.end())
                return found->second;
            const auto written = std::find_if(
                current.written.begin(), current.written.end(), [&target](const session_state::written_file& w) {
                    std::string resolved;
                    return w.target == target ||
                           (platform::resolve_link(w.target, resolved) && resolved == target);
                });
            return written != current.written.end() ? written->path : target;
        };
        // A file whose backup could not be put in place is not replaced either; both count as its own.
        const std::size_t suffix = std::strlen(backup_suffix);
        for (const replacement_batch::failure& f : m_batch->commit())
        {
            std::string target = f.target;
            const bool backup =
                target.size() > suffix && target.compare(target.size() - suffix, suffix, backup_suffix) == 0;
            if (backup)
            {
                target.resize(target.size() - suffix);
                log_message("Failed to write original data to back up file %s! Not saving changes to this file.\n",
                            f.target.c_str());
            }
            const std::string name = given_name(target);
            if (!backup && f.attempted)
                log_message("Failed to write %llu bytes to file %s\n", static_cast<unsigned long long>(f.size),
                            name.c_str());
            note_failed(name);
        }
        // Only now is each file that was written in place, or known not to be.
        for (const session_state::written_file& w : current.written)
        {
            if (has_failed(w.path))
                continue;
            if (w.kind == file_kind::definition)
                log_message("Successfully saved %s!\n", w.path.c_str());
            else
                log_message("Successfully saved %s\n", w.path.c_str());
        }
        if (!current.failed.empty())
        {
            log_message("WARNING: %zu of %zu files were not saved with %s\n", current.failed.size(), current.files,
                        path.c_str());
            for (const std::string& failed : current.failed)
                log_message("Not saved: %s\n", failed.c_str());
        }
    }
    if (out_not_saved != nullptr)
        out_not_saved->assign(current.failed.begin() + static_cast<std::ptrdiff_t>(m_failed_before), current.failed.end());
    if (out_saved != nullptr)
    {
        out_saved->clear();
        for (std::size_t i = m_written_before; i < current.written.size(); ++i)
        {
            if (!has_failed(current.written[i].path))
                out_saved->push_back(current.written[i].path);
        }
    }
    // The chain's paths are distinct (first_reach), so this save's path names only its own file.
    return std::find(current.failed.begin() + static_cast<std::ptrdiff_t>(m_failed_before), current.failed.end(),
                     path) == current.failed.end();
}
