/*
 * Turns the platform layer's directory items into the catalogue's listing entries, and wraps its
 * existence checks and working-directory change with messages on standard error. open_directory
 * checks that the path exists before read lists it, so a missing path gives null while an
 * unlistable one gives an empty listing.
 */
#include "core/directory.h"

#include "kits/platform/files.h"

#include <cstdio>
#include <utility>

namespace
{
// Any kind without its own case, other included, ends as dir_entry_other after the switch.
std::int32_t entry_type(platform::item_kind kind)
{
    switch (kind)
    {
    case platform::item_kind::file:
        return dir_entry_file;
    case platform::item_kind::directory:
        return dir_entry_directory;
    case platform::item_kind::unknown:
        return dir_entry_unknown;
    case platform::item_kind::other:
        break;
    }
    return dir_entry_other;
}
}  // namespace

void directory::read(const std::string& path)
{
    // Cleared first, so a failed listing leaves an empty listing with count 0 rather than the
    // previous one.
    entries.clear();
    count = 0;

    std::vector<platform::directory_item> items;
    if (!platform::list_directory(path, items))
        return;
    entries.reserve(items.size());
    for (platform::directory_item& item : items)
    {
        if (item.name.empty() || item.name == ".DS_Store")
            continue;

        dir_entry entry;
        entry.type = entry_type(item.kind);
        entry.name = std::move(item.name);
        if (entry.type == dir_entry_file)
        {
            // The last dot decides: "a.tar.atr" gives "atr", ".atr" gives "atr", "notes." gives an
            // empty extension; other kinds keep it empty.
            const std::size_t dot = entry.name.rfind('.');
            if (dot != std::string::npos)
                entry.extension = entry.name.substr(dot + 1);
        }
        entries.push_back(std::move(entry));
    }
    count = static_cast<std::int32_t>(entries.size());
}

std::unique_ptr<directory> filesystem::open_directory(const std::string& path)
{
    if (!platform::path_exists(path))
    {
        std::fprintf(stderr, "Unable to parse directory (%s): Directory does not exist\n", path.c_str());
        return nullptr;
    }
    auto listing = std::make_unique<directory>();
    listing->read(path);
    return listing;
}

bool filesystem::set_working_directory(const std::string& path)
{
    if (!platform::path_exists(path))
    {
        std::fprintf(stderr, "Unable to set current working directory (%s): Directory does not exist\n",
                     path.c_str());
        return false;
    }
    std::string why;
    if (!platform::change_directory(path, why))
    {
        std::fprintf(stderr, "Unable to set current working directory (%s): %s\n", path.c_str(), why.c_str());
        return false;
    }
    return true;
}
