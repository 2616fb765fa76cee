#pragma once
// One-level directory listings and the working-directory change, for the asset catalogue, in the
// catalogue's terms over the platform layer (kits/platform/files.h). This layer reports on standard
// error, not through the log. No state of its own; the working directory it changes is process-wide.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// dir_entry::type
constexpr std::int32_t dir_entry_file = 0;
constexpr std::int32_t dir_entry_directory = 1;
constexpr std::int32_t dir_entry_unknown = 2;  // the kind could not be found out
constexpr std::int32_t dir_entry_other = 3;    // links, devices, pipes, sockets

struct dir_entry
{
    std::int32_t type = dir_entry_other;
    std::string name;       // without any path
    std::string extension;  // regular files only: the text after the last '.', empty without one
};

struct directory
{
    // Replaces the listing with the entries of the directory at `path`, "." and ".." included, in the
    // order the system returns them. ".DS_Store" is left out. A path that cannot be opened as a
    // directory leaves the listing empty without a message.
    void read(const std::string& path);

    std::vector<dir_entry> entries;
    std::int32_t count = 0;  // entries.size()
};

class filesystem
{
public:
    // A listing of `path`, or null (with a message on standard error) when the path does not exist.
    // A path that exists but is no directory gives an empty listing.
    std::unique_ptr<directory> open_directory(const std::string& path);

    // Makes `path` the working directory. False, with a message on standard error, when the path
    // does not exist or the change fails (the working directory then stays as it was).
    [[nodiscard]] bool set_working_directory(const std::string& path);
};
