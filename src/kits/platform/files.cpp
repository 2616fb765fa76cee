#include "kits/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace platform
{
namespace
{
item_kind kind_from_mode(mode_t mode)
{
    if (S_ISREG(mode))
        return item_kind::file;
    if (S_ISDIR(mode))
        return item_kind::directory;
    return item_kind::other;
}
}  // namespace

item_kind kind_from_dirent(unsigned char d_type, const std::string& entry_path)
{
    switch (d_type)
    {
    case DT_REG:
        return item_kind::file;
    case DT_DIR:
        return item_kind::directory;
    case DT_UNKNOWN:
    {
        struct stat status;
        if (::lstat(entry_path.c_str(), &status) != 0)
            return item_kind::unknown;
        return kind_from_mode(status.st_mode);
    }
    default:
        return item_kind::other;
    }
}

bool list_directory(const std::string& path, std::vector<directory_item>& out_items)
{
    out_items.clear();
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return false;

    // The first pass sizes the listing. The second reads to the end even when the directory has
    // grown meanwhile: readdir returns an entry that stays throughout exactly once, but in an order
    // that new entries can push back, so stopping at the first count could drop one that was there
    // all along.
    std::size_t room = 0;
    while (::readdir(dir) != nullptr)
        ++room;
    ::rewinddir(dir);
    out_items.reserve(room);

    while (const dirent* item = ::readdir(dir))
    {
        directory_item entry;
        entry.name = item->d_name;
        entry.kind = kind_from_dirent(item->d_type, path + "/" + entry.name);
        out_items.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

std::FILE* open_regular_file(const std::string& path, bool& out_opened)
{
    out_opened = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    out_opened = true;
    struct stat status;
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    else
    {
        // Reads of a regular file never wait anyway; the flag goes so the stream reads as any other.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error == 0)
    {
        if (std::FILE* file = ::fdopen(fd, "rb"))
            return file;
        error = errno;
    }
    ::close(fd);
    errno = error;
    return nullptr;
}

bool rest_of_file_size(std::FILE* file, std::uint64_t& out_rest)
{
    struct stat st;
    const long at = std::ftell(file);
    if (at < 0 || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < at)
        return false;
    out_rest = static_cast<std::uint64_t>(st.st_size - at);
    return true;
}

bool path_exists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

bool is_regular_file(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool change_directory(const std::string& path, std::string& out_error)
{
    if (::chdir(path.c_str()) == 0)
        return true;
    out_error = std::strerror(errno);
    return false;
}

std::string current_directory()
{
    char buffer[PATH_MAX] = {};
    if (::getcwd(buffer, sizeof(buffer)) == nullptr)
        return std::string();
    return buffer;
}

std::string executable_path()
{
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return std::string();
    return std::string(path.data(), static_cast<std::size_t>(length));
}
}  // namespace platform
