#include "core/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace
{
bool path_exists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

std::int32_t type_from_mode(mode_t mode)
{
    if (S_ISREG(mode))
        return dir_entry_file;
    if (S_ISDIR(mode))
        return dir_entry_directory;
    return dir_entry_other;
}
}  // namespace

std::int32_t resolve_entry_type(unsigned char d_type, const std::string& entry_path)
{
    switch (d_type)
    {
    case DT_REG:
        return dir_entry_file;
    case DT_DIR:
        return dir_entry_directory;
    case DT_UNKNOWN:
    {
        struct stat status;
        if (::lstat(entry_path.c_str(), &status) != 0)
            return dir_entry_unknown;
        return type_from_mode(status.st_mode);
    }
    default:
        return dir_entry_other;
    }
}

void directory::read(const std::string& path)
{
    entries.clear();
    count = 0;

    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return;

    // The first pass sizes the listing; entries that appear between the passes are not listed.
    std::size_t room = 0;
    while (::readdir(dir) != nullptr)
        ++room;
    ::rewinddir(dir);
    entries.reserve(room);

    while (entries.size() < room)
    {
        const dirent* item = ::readdir(dir);
        if (item == nullptr)
            break;
        const std::string name(item->d_name);
        if (name.empty() || name == ".DS_Store")
            continue;

        dir_entry entry;
        entry.type = resolve_entry_type(item->d_type, path + "/" + name);
        entry.name = name;
        if (entry.type == dir_entry_file)
        {
            const std::size_t dot = name.rfind('.');
            if (dot != std::string::npos)
                entry.extension = name.substr(dot + 1);
        }
        entries.push_back(std::move(entry));
    }
    count = static_cast<std::int32_t>(entries.size());
    ::closedir(dir);
}

std::unique_ptr<directory> filesystem::open_directory(const std::string& path)
{
    if (!path_exists(path))
    {
        std::fprintf(stderr, "Unable to parse directory (%s): Directory does not exist\n", path.c_str());
        return nullptr;
    }
    auto listing = std::make_unique<directory>();
    listing->read(path);
    return listing;
}

void filesystem::set_working_directory(const std::string& path)
{
    if (!path_exists(path))
    {
        std::fprintf(stderr, "Unable to set current working directory (%s): Directory does not exist\n",
                     path.c_str());
        return;
    }
    // Callers learn nothing of a failed change: the catalogue goes on in the old directory.
    const int ignored = ::chdir(path.c_str());
    (void)ignored;
}
