#pragma once
// Backups and safe replacement of game files.
//
// Before the editor first overwrites a game file it keeps a byte-for-byte copy beside it under the
// file's name plus ".editorbak". The copy is written once and never replaced, so it always holds the
// file as it was before the editor ever saved it. Every replacement of a file's content (saves,
// backups, restores) goes through a temporary file beside the target that is renamed over it, so a
// crash or a full disk never leaves a half-written file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr const char* backup_suffix = ".editorbak";

// The path to write for a game path: the existing file that matches it ignoring letter case, else
// the matching existing directory followed by the path's last component. Empty when the path is
// refused (it climbs out of the game data directory).
std::string game_file_target(const std::string& path);

class byte_stream;

enum class replace_result
{
    ok,
    open_failed,   // the temporary file could not be created
    write_failed,  // not every byte reached the disk, or the rename failed; the target is unchanged
    not_a_file,    // a pipe, a device or a socket stands there (links followed): left as it is
};

// While one exists on a thread, replace_file_contents only writes each file to its temporary file
// (its writeback started at once); commit() then clears the directories written in of the
// temporary files of those same names that an editor ended in the middle of a save left there,
// waits until every one is on the disk, renames the backups into place and syncs their
// directories, renames the files over their targets and syncs each directory that changed once.
// Each file is still replaced whole or left as it was, and a file whose backup (written before it)
// is not durably in place is left as it was. The outermost save of a chain holds one. Batches nest;
// the innermost collects.
class replacement_batch
{
public:
    replacement_batch();
    ~replacement_batch();  // drops what was never committed: those targets stay as they were
    replacement_batch(const replacement_batch&) = delete;
    replacement_batch& operator=(const replacement_batch&) = delete;

    struct failure
    {
        std::string target;     // on-disk path
        std::size_t size = 0;   // bytes that were to be written
        bool attempted = true;  // false: left alone because its backup could not be put in place
    };
    // Syncs and renames everything written since the last commit; the targets that were not replaced,
    // in the order they were written.
    std::vector<failure> commit();

private:
    friend replace_result replace_file_contents(const std::string&, const std::uint8_t*, std::size_t);
    struct state;
    std::unique_ptr<state> m_state;
    replacement_batch* m_previous = nullptr;
};

// Replaces the file at `path` with `size` bytes, through a uniquely named temporary file beside it,
// flushed to the disk and renamed over it, so the file is either replaced whole or left as it was.
// An existing target keeps its permission bits. When `path` is a symbolic link, the file it leads to
// is replaced (the temporary file beside that one) and the link stays; a dangling link gives
// open_failed. Only a regular file, or nothing, is replaced: a directory gives write_failed (errno
// EISDIR), a pipe, a device or a socket not_a_file, and either is left as it is with nothing created
// beside it. On failure errno tells why.
replace_result replace_file_contents(const std::string& path, const std::uint8_t* data, std::size_t size);

// The last step of both savers: replaces the file the path names (found ignoring letter case) with
// the stream's bytes. Logs "Failed to modify" (with why, for what is no regular file) or "Failed to
// write ... bytes to file" with the path, and gives false.
[[nodiscard]] bool write_saved_file(const std::string& path, const byte_stream& out);
// The same for a save that has already found the path's target (game_file_target of `path`).
[[nodiscard]] bool write_saved_file(const std::string& path, const std::string& target, const byte_stream& out);

// The backup step of every save: true when a backup exists afterwards (already there, or written
// now). False means the caller must not write the file. Only a regular file at the backup name is a
// backup; anything else there (a link, even to a regular file, a directory, a pipe) fails the step
// with one line saying what stands there.
[[nodiscard]] bool back_up_once(const std::string& path);
// The same for a save that has already found the path's target (game_file_target of `path`, empty
// when it was refused).
[[nodiscard]] bool back_up_once(const std::string& path, const std::string& target);

// The restore of one backup, as the "restore_backups" task does it for every backup under "data":
// copies the file at `backup_path` over the file named by that path without its last ten characters
// (".editorbak" in whatever letter case). Only a complete read is copied, so a target is never cut
// down to part of its backup. False, with "WARNING: Failed to restore backup file <backup_path>!",
// when the backup cannot be read or the target cannot be replaced (the target is then as it was).
// What stands at `backup_path` is a backup only as a regular file itself, as the backup step takes
// it: a link (to whatever), a directory or a pipe is no backup and is not restored from; false, with
// "WARNING: Not restoring <backup_path>: it is <what it is>, not a backup file".
bool restore_backup_file(const std::string& backup_path);
