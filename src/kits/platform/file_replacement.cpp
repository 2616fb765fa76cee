#include "kits/platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform
{
namespace
{
// Read once before main, while the process has one thread: umask can only be read by setting it,
// and a worker thread creating a file meanwhile would get the wrong permissions.
const mode_t process_umask = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}();

int sync_descriptor(int fd)
{
    return fdatasync(fd) != 0 ? errno : 0;
}

// Only a hint: the disk works on the file while the caller goes on; sync_file still waits for it.
void start_writeback(int fd)
{
    (void)sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}
}  // namespace

int write_temporary_file(const std::string& target, const std::uint8_t* data, std::size_t size, bool sync_now,
                         std::string& out_temp, bool& out_target_existed, bool& out_opened,
                         const target_status* known)
{
    out_temp = target + ".zvtmp-XXXXXX";
    out_target_existed = false;
    out_opened = false;
    const int fd = mkstemp(out_temp.data());
    if (fd < 0)
        return errno;
    out_opened = true;

    // Permissions are kept where the file system lets us; the content is what must not be lost.
    target_status status;
    if (known != nullptr && known->known)
        status = *known;
    else
    {
        struct stat st;
        status.known = true;
        status.exists = stat(target.c_str(), &st) == 0;
        status.directory = status.exists && S_ISDIR(st.st_mode);
        status.mode = status.exists ? static_cast<unsigned>(st.st_mode & 07777) : 0;
    }
    out_target_existed = status.exists;
    if (status.directory)
    {
        // Nothing can be renamed over a directory; said now rather than after the whole chain.
        ::close(fd);
        std::remove(out_temp.c_str());
        return EISDIR;
    }
    if (status.exists)
        (void)fchmod(fd, static_cast<mode_t>(status.mode));
    else
        (void)fchmod(fd, 0666 & ~process_umask);

    // The first failure's error is what the caller sees, not what the clean-up leaves.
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
    if (error == 0 && sync_now)
        error = sync_descriptor(fd);
    else if (error == 0)
        start_writeback(fd);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        std::remove(out_temp.c_str());
    return error;
}

int sync_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = sync_descriptor(fd);
    ::close(fd);
    return error;
}

std::vector<int> sync_files(const std::vector<std::string>& paths)
{
    std::vector<int> errors(paths.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++)
            errors[i] = sync_file(paths[i]);
    };
    const std::size_t helpers = std::min<std::size_t>(7, paths.size() / 8);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    return errors;
}

int put_in_place(const std::string& temp, const std::string& target)
{
    return std::rename(temp.c_str(), target.c_str()) != 0 ? errno : 0;
}

int sync_directory(const std::string& dir)
{
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return error;
}

bool resolve_link(const std::string& path, std::string& out_path, target_status* out_status)
{
    struct stat link_st;
    const bool exists = lstat(path.c_str(), &link_st) == 0;
    if (!exists || !S_ISLNK(link_st.st_mode))
    {
        // What lstat saw of anything but a link is what stat would see.
        if (out_status != nullptr)
        {
            out_status->known = true;
            out_status->exists = exists;
            out_status->directory = exists && S_ISDIR(link_st.st_mode);
            out_status->mode = exists ? static_cast<unsigned>(link_st.st_mode & 07777) : 0;
        }
        out_path = path;
        return true;
    }
    if (out_status != nullptr)
        *out_status = target_status{};
    out_path = real_path(path);
    return !out_path.empty();
}

bool identify_file(const std::string& path, file_identity& out)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.links = static_cast<std::uint64_t>(st.st_nlink);
    return true;
}

std::string real_path(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool entry_exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
}  // namespace platform
