#pragma once
// The file system, in the editor's own terms: list a directory, ask whether a path exists, the
// working directory and the running program's own path. Everything above this layer that looks at
// the disk beyond opening and reading files comes through here, so a port replaces this file's
// source and nothing else.
//
//   std::vector<platform::directory_item> items;
//   if (platform::list_directory("data/levels", items))
//       for (const platform::directory_item& item : items)
//           if (item.kind == platform::item_kind::directory && item.name != "." && item.name != "..")
//               walk("data/levels/" + item.name);
//
// Linux form: opendir/readdir (the kind from d_type, else lstat), stat, chdir/getcwd and
// /proc/self/exe. Failures that callers report come with the system's reason in out_error.
#include <string>
#include <vector>

namespace platform
{
enum class item_kind
{
    file,       // a regular file
    directory,
    unknown,    // the system gave no kind and the entry could not be asked (gone meanwhile)
    other,      // links (not followed), devices, pipes, sockets
};

struct directory_item
{
    std::string name;  // without any path
    item_kind kind = item_kind::other;
};

// The entries of the directory at `path`, "." and ".." included, in the order the system returns them;
// nothing is left out or sorted. The directory is read twice: once to count its entries and once to
// take at most that many, so entries added meanwhile are not listed. False (and out_items empty)
// when `path` cannot be opened as a directory.
[[nodiscard]] bool list_directory(const std::string& path, std::vector<directory_item>& out_items);

// The kind of an entry that readdir reported with `d_type`. Some file systems report every entry as
// DT_UNKNOWN; then the entry at `entry_path` is asked for its own status (links not followed, as
// readdir would report them), and only when that fails too is the kind unknown. POSIX only; the
// listing above uses it.
item_kind kind_from_dirent(unsigned char d_type, const std::string& entry_path);

// Whether anything exists at `path` (links followed).
bool path_exists(const std::string& path);

// Whether `path` is a regular file (links followed).
bool is_regular_file(const std::string& path);

// Makes `path` the process's working directory. False, with the system's reason, when it cannot.
[[nodiscard]] bool change_directory(const std::string& path, std::string& out_error);

// The working directory as an absolute path; "" when it cannot be read (or is longer than the
// system's path limit).
std::string current_directory();

// The running program's path as the system names it (absolute, links resolved); "" when the system
// does not say.
std::string executable_path();
}  // namespace platform
