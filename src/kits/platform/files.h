#pragma once
// The file system, in the editor's own terms: read a file whole, list a directory, ask whether a
// path exists, the working directory and the running program's own path (replacing a file's content
// is file_replacement.h). Everything above this layer that looks at the disk beyond opening a file
// comes through here, so a port replaces this file's source and nothing else.
//
//   std::vector<platform::directory_item> items;
//   if (platform::list_directory("data/levels", items))
//       for (const platform::directory_item& item : items)
//           if (item.kind == platform::item_kind::directory && item.name != "." && item.name != "..")
//               walk("data/levels/" + item.name);
//
// Linux form: open (without blocking) and fstat, then fread; opendir/readdir (the kind from d_type, else lstat), stat,
// chdir/getcwd and /proc/self/exe. Failures that callers report come with the system's reason in out_error.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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
// nothing is left out or sorted. The directory is read twice: once to count its entries, which sizes
// the listing, and once to take them all. Every entry present from the start to the end is listed
// however busy the directory is; one added or removed meanwhile may or may not be. False (and
// out_items empty) when `path` cannot be opened as a directory.
[[nodiscard]] bool list_directory(const std::string& path, std::vector<directory_item>& out_items);

// The kind of an entry that readdir reported with `d_type`. Some file systems report every entry as
// DT_UNKNOWN; then the entry at `entry_path` is asked for its own status (links not followed, as
// readdir would report them), and only when that fails too is the kind unknown. POSIX only; the
// listing above uses it.
item_kind kind_from_dirent(unsigned char d_type, const std::string& entry_path);

// The most bytes the editor reads from one file: 2^31 - 2, so that a byte stream of a file and its
// end byte still fit the stream's signed 32-bit cursor. Every read below holds to it unless its
// caller asks for less; a read of more would only end in an allocation failure or a stream cut short.
constexpr std::size_t largest_file_read = 0x7FFFFFFF - 1;

// Opens `path` (links followed) for binary reading when it is a regular file. The open does not wait
// (a pipe with no writer would hold the thread in it for ever) and the kind is asked of the opened
// file itself, so nothing swapped in between can slip through. Null when it cannot be opened
// (`out_opened` false) or when what opened is no regular file (`out_opened` true, errno EISDIR for a
// directory, EINVAL for a pipe, device or socket). The caller closes the file.
std::FILE* open_regular_file(const std::string& path, bool& out_opened);

// How many bytes are left from an opened file's position to its end, when the file is a regular one
// whose size can be asked; false for a pipe or a file of no known size.
[[nodiscard]] bool rest_of_file_size(std::FILE* file, std::uint64_t& out_rest);

// The rest of an opened binary file, from its position to its end, in out_bytes (what it held is
// replaced), with room reserved for one byte more so that a caller can end it with a byte of its
// own without moving it. False when the read breaks off (an I/O error, or a directory opened as a
// file): bytes cut short would pass for a shorter file, and a copy written from them would lose the
// rest. Also false, with errno EFBIG, when the rest holds more than `largest` bytes; a file whose
// size says so is refused before any of it is read. `Bytes` is a contiguous byte container with
// clear, reserve, size, end and insert(end, first, last), such as std::vector<std::uint8_t>, so that
// each reader gets its bytes in its own container without a copy.
template <typename Bytes>
[[nodiscard]] bool read_rest_of_file(std::FILE* file, Bytes& out_bytes, std::size_t largest = largest_file_read)
{
    out_bytes.clear();
    // The whole file in one allocation when its size is known; the reading below still decides.
    std::uint64_t rest = 0;
    if (rest_of_file_size(file, rest))
    {
        if (rest > largest)
        {
            errno = EFBIG;
            return false;
        }
        out_bytes.reserve(static_cast<std::size_t>(rest) + 1);
    }
    std::uint8_t chunk[64 * 1024];
    for (;;)
    {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got > largest - out_bytes.size())
        {
            // Grown since its size was asked, or of no known size (a pipe).
            out_bytes.clear();
            errno = EFBIG;
            return false;
        }
        out_bytes.insert(out_bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk)
            break;  // end of file or a read error
    }
    if (std::ferror(file) != 0)
        return false;
    out_bytes.reserve(out_bytes.size() + 1);
    return true;
}

// The whole file at `path`, opened by open_regular_file and read as read_rest_of_file does; the one
// way the editor reads a file. False when the file cannot be opened, is no regular file or the read
// breaks off: `out_opened`, when given, tells a file that cannot be opened from the rest, and errno
// holds the cause.
template <typename Bytes>
[[nodiscard]] bool read_whole_file(const std::string& path, Bytes& out_bytes, bool* out_opened = nullptr,
                                   std::size_t largest = largest_file_read)
{
    out_bytes.clear();
    bool opened = false;
    std::FILE* f = open_regular_file(path, opened);
    if (out_opened != nullptr)
        *out_opened = opened;
    if (f == nullptr)
        return false;
    const bool read = read_rest_of_file(f, out_bytes, largest);
    // Closing may set errno; the caller asks it why the read broke off.
    const int error = errno;
    std::fclose(f);
    errno = error;
    return read;
}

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
