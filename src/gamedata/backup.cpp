#include "gamedata/backup.h"

#include "log/log.h"
#include "gamedata/byte_stream.h"
#include "gamedata/game_path.h"
#include "gamedata/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Read once before main, while the process has one thread: umask can only be read by setting it,
// and a worker thread creating a file meanwhile would get the wrong permissions.
const mode_t process_umask = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}();

enum class backup_state
{
    missing,  // nothing at all at the name, not even a dangling link
    file,     // a regular file, or a link that leads to one
    other,    // a directory, a dangling link, a device...: no backup, and none can be written there
};

backup_state backup_state_of(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? backup_state::file : backup_state::other;
    return lstat(path.c_str(), &st) == 0 ? backup_state::other : backup_state::missing;
}
}  // namespace

std::unique_ptr<byte_stream> read_whole_file(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return nullptr;
    std::unique_ptr<byte_stream> stream = byte_stream::from_file(f);
    std::fclose(f);
    return stream;
}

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

replace_result replace_file_contents(const std::string& link_or_path, const std::uint8_t* data, std::size_t size)
{
    // A rename over a symbolic link would replace the link by a regular file and leave the file it
    // points to stale; the file it leads to is replaced instead, and the link stays.
    std::string path = link_or_path;
    struct stat link_st;
    if (lstat(path.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode))
    {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            return replace_result::open_failed;  // a dangling link or a loop: nothing to write through
        path = resolved;
        std::free(resolved);
    }

    std::string temp = path + ".zvtmp-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return replace_result::open_failed;

    // Permissions are kept where the file system lets us; the content is what must not be lost.
    struct stat st;
    const bool existed = stat(path.c_str(), &st) == 0;
    if (existed)
        (void)fchmod(fd, st.st_mode & 07777);
    else
        (void)fchmod(fd, 0666 & ~process_umask);

    // The first failure's errno is what the caller sees, not what the clean-up leaves.
    int error = 0;
    std::size_t done = 0;
    while (error == 0 && done < size)
    {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            error = EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        std::remove(temp.c_str());
        errno = error;
        return replace_result::write_failed;
    }
    if (!existed)
        note_game_file_created(path);
    return replace_result::ok;
}

bool write_saved_file(const std::string& path, const byte_stream& out)
{
    const std::string target = game_file_target(path);
    switch (target.empty() ? replace_result::open_failed
                           : replace_file_contents(target, out.bytes.data(), out.bytes.size()))
    {
    case replace_result::ok:
        return true;
    case replace_result::open_failed:
        log_message("Failed to modify %s\n", path.c_str());
        return false;
    case replace_result::write_failed:
        log_message("Failed to write %llu bytes to file\n", static_cast<unsigned long long>(out.bytes.size()));
        return false;
    }
    return false;
}

bool back_up_once(const std::string& path)
{
    const std::string target = game_file_target(path);
    // The editor writes a backup under exactly the target's name plus the suffix, so that name is
    // asked first; only when it is absent is a backup in other letter case looked for (that lookup
    // re-reads the directory when it misses). A refused path is not looked up again: the refusal
    // is logged once.
    std::string backup = target.empty() ? path + backup_suffix : target + backup_suffix;
    if (!target.empty() && backup_state_of(backup) == backup_state::missing)
    {
        const std::string found = find_game_file(path + backup_suffix);
        if (!found.empty())
            backup = found;
    }
    log_message("Saving backup file %s\n", backup.c_str());
    if (target.empty())
        return false;  // refused, and logged as such
    switch (backup_state_of(backup))
    {
    case backup_state::file:
        return true;
    case backup_state::other:
        // Counting it as a backup would let every save overwrite the file with no copy kept.
        log_message("Failed to back up file %s! %s is not a regular file. Not saving changes to this file.\n",
                    path.c_str(), backup.c_str());
        return false;
    case backup_state::missing:
        break;
    }

    // Only a complete read is copied: a backup cut short (or empty, from a directory standing where
    // the file was) would be kept for ever, and a restore would later cut the real file down to it.
    std::unique_ptr<byte_stream> original = read_whole_file(target);
    if (!original)
    {
        log_message("Failed to back up file %s! Not saving changes to this file.\n", path.c_str());
        return false;
    }
    switch (replace_file_contents(backup, original->bytes.data(), original->file_size()))
    {
    case replace_result::ok:
        return true;
    case replace_result::open_failed:
        log_message("Failed to open backup file %s for writing! Not saving changes to this file.\n", backup.c_str());
        return false;
    case replace_result::write_failed:
        log_message("Failed to write original data to back up file %s! Not saving changes to this file.\n",
                    backup.c_str());
        return false;
    }
    return false;
}

bool restore_file_from_backup(const std::string& path)
{
    log_message("Restoring previous %s\n", path.c_str());
    const std::string target = game_file_target(path);
    const std::string backup = target.empty() ? std::string() : find_game_file(path + backup_suffix);
    std::unique_ptr<byte_stream> saved = backup.empty() ? nullptr : read_whole_file(backup);
    if (!saved || replace_file_contents(target, saved->bytes.data(), saved->file_size()) != replace_result::ok)
    {
        log_message("WARNING: Failed to restore backup file %s.editorbak!\n", path.c_str());
        return false;
    }
    return true;
}
