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

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Reads a whole file as byte_stream::from_file does; null when it cannot be opened.
std::unique_ptr<byte_stream> read_whole_file(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return nullptr;
    std::unique_ptr<byte_stream> stream = byte_stream::from_file(f);
    std::fclose(f);
    return stream;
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

replace_result replace_file_contents(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::string temp = path + ".zvtmp-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return replace_result::open_failed;

    // Permissions are kept where the file system lets us; the content is what must not be lost.
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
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
    if (!target.empty() && !exists(backup))
    {
        const std::string found = find_game_file(path + backup_suffix);
        if (!found.empty())
            backup = found;
    }
    log_message("Saving backup file %s\n", backup.c_str());
    if (target.empty())
        return false;  // refused, and logged as such
    if (exists(backup))
        return true;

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
