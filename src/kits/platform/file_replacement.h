#pragma once
// Replacing a file's content safely, in the steps the savers put together: write the new bytes to a
// temporary file beside the target, make it durable, rename it over the target, make the rename
// durable. Each step is its own call so that a caller can write many files first and sync and rename
// them together; each gives 0 or the system's error number (the callers keep errno for their log).
//
//   std::string temp;
//   bool existed = false, opened = false;
//   if (platform::write_temporary_file("data/a.lvl", bytes, size, true, temp, existed, opened) == 0 &&
//       platform::put_in_place(temp, "data/a.lvl") == 0)
//       (void)platform::sync_directory("data");
//
// Linux form: mkstemp, fchmod, write, fdatasync (or sync_file_range to start the writeback early),
// rename, and fsync of the directory; lstat, kill(pid, 0) and unlink for the temporary files that an
// editor ended in the middle of a save left behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform
{
// What one status query found at a target, so that the next step need not ask again.
struct target_status
{
    bool known = false;   // false: nothing was asked yet
    bool exists = false;
    bool directory = false;
    bool regular = false; // a regular file: the one kind, besides nothing, a write may replace
    unsigned mode = 0;    // the permission bits, when it exists
};

// Writes `size` bytes to a new, uniquely named file beside `target` (its name plus a temporary
// suffix that names this process: ".zvtmp-<pid>.<session>-XXXXXX", the pid in decimal, the session
// 16 lowercase hex digits, XXXXXX mkstemp's letters and digits), named in out_temp, and closes it.
// A write goes ahead only where `target` (its links followed) is a regular file or nothing yet:
// anything else there is left as it is and nothing is created beside it, EISDIR for a directory,
// EINVAL for a pipe, a device or a socket (out_opened false). The new file takes the target's
// permission bits when the target exists, else those a new file gets. With `sync_now` it is on the
// disk before this returns; else its writeback is only started, and sync_file must wait for it
// before it is put in place. out_target_existed tells whether anything stood at `target`; out_opened
// whether the temporary file was created. 0, or the error of the first step that failed; on failure
// nothing is left behind. `known`, when given and known, is what stands at `target` (from
// resolve_link), which is then not asked again.
int write_temporary_file(const std::string& target, const std::uint8_t* data, std::size_t size, bool sync_now,
                         std::string& out_temp, bool& out_target_existed, bool& out_opened,
                         const target_status* known = nullptr);

// Waits until the content of the file at `path` is on the disk. 0 or the error.
int sync_file(const std::string& path);

// sync_file for every path, the error of each in its place. A file system commits the waits that
// arrive together in one go, so a few threads wait at once instead of one file after another.
std::vector<int> sync_files(const std::vector<std::string>& paths);

// Renames `temp` over `target` in one step: afterwards the name holds either the old or the new
// content, never a mix. 0 or the error (`temp` is then left where it is).
int put_in_place(const std::string& temp, const std::string& target);

// Makes the renames in the directory `dir` ("" is the working directory) durable. 0 or the error.
int sync_directory(const std::string& dir);

// The file a symbolic link at `path` leads to, as an absolute path with every link resolved, in
// out_path; out_path is `path` itself when it is no link. False when the link leads nowhere (dangling,
// or a loop). When `path` is no link, out_status (if given) tells what stands there; for a link it is
// left unknown.
[[nodiscard]] bool resolve_link(const std::string& path, std::string& out_path, target_status* out_status = nullptr);

// The device and inode of the file at `path`, links followed: two paths reach one file exactly when
// these agree. False when nothing is there.
struct file_identity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;  // how many names (hard links) the file has
};
[[nodiscard]] bool identify_file(const std::string& path, file_identity& out);

// `path` absolute, with every link resolved; "" when it names nothing that exists.
std::string real_path(const std::string& path);

// Whether something stands at `path` when links are not followed: a dangling link counts.
bool entry_exists(const std::string& path);

// What stands at `path` itself, links not followed.
enum class entry_kind
{
    none,
    regular_file,
    directory,
    symbolic_link,  // whatever it leads to, or nothing
    other,          // a pipe, a device or a socket
};
entry_kind kind_of_entry(const std::string& path);

// Removes from the directory `dir` ("" is the working directory) the temporary files that
// write_temporary_file left there for one of `names` (file names in `dir`) in an editor that was ended
// before it could put them in place or remove them, and nothing else; the paths removed, in listing
// order. Nothing is swept when `dir` itself is a link or its real path is not `root` (a directory
// that exists) or below it. A file goes only when all of this holds: its name is one of `names`
// followed by the temporary suffix exactly as write_temporary_file makes it, it is a regular file
// itself (not a link), it was last written before this process started, and the process that wrote
// it is gone: no process has its pid, or the pid is this process's own and the name's session is an
// earlier one (a process before this one had the pid). One whose writer may still run is left,
// however old: a rename of it may still be coming.
std::vector<std::string> remove_stale_temporary_files(const std::string& dir, const std::string& root,
                                                      const std::unordered_set<std::string>& names);
}  // namespace platform
