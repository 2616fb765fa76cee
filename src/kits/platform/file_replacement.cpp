#include "kits/platform/file_replacement.h"

#include "kits/platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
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

// When this process started, on the clock the file system stamps files with, so that a file written
// by this process is never older than this. Read before main, as the umask.
const timespec session_start = [] {
    timespec now = {};
    (void)clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}();

constexpr const char* temporary_mark = ".zvtmp-";
constexpr std::size_t session_digits = 16;  // a 64-bit count, in hex
constexpr std::size_t unique_length = 6;    // mkstemp's XXXXXX
constexpr std::size_t pid_digits = 10;      // the most a positive pid_t has in decimal

// A session as names carry it: exactly session_digits lowercase hex digits.
std::string session_text(std::uint64_t value)
{
    char text[session_digits + 1];
    std::snprintf(text, sizeof text, "%0*" PRIx64, static_cast<int>(session_digits), value);
    return std::string(text);
}

// This process's session in the names of its temporary files: its start in nanoseconds.
// A later process given the same pid has another, so its leftovers are told from this one's files.
const std::string session_name = [] {
    timespec now = {};
    (void)clock_gettime(CLOCK_REALTIME, &now);
    return session_text(static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                        static_cast<std::uint64_t>(now.tv_nsec));
}();

// The temporary suffix of a writer up to mkstemp's part: ".zvtmp-<pid>.<session>-". The writer
// names its files with it, and the sweep takes a name for one of them only when its suffix is this
// exactly, rebuilt from the pid and session it reads, so the two always agree on the form.
std::string temporary_stem(pid_t pid, const std::string& session)
{
    return temporary_mark + std::to_string(pid) + "." + session + "-";
}

// The characters of the name's parts, in ASCII whatever the locale.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_hex_digit(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f');
}
bool is_letter_or_digit(char c)  // mkstemp's alphabet
{
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether text[from, to) is not empty and holds only characters of the kind.
bool all_of_span(const std::string& text, std::size_t from, std::size_t to, bool (*is_kind)(char))
{
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
    {
        if (!is_kind(text[i]))
            return false;
    }
    return true;
}

// Who wrote a temporary file, as its name tells.
struct temporary_writer
{
    pid_t pid = 0;
    std::string session;
};

// Whether `name` is one of `names` followed by a temporary suffix exactly as write_temporary_file
// makes it: ".zvtmp-", the pid in decimal, '.', the session, '-' and mkstemp's part. No other name
// is taken for one of ours: not a pid with leading zeros, nor a session of another length or case.
bool parse_temporary_name(const std::string& name, const std::unordered_set<std::string>& names,
                          temporary_writer& out)
{
    const std::size_t mark_length = std::strlen(temporary_mark);
    if (name.size() < unique_length + 1 ||
        !all_of_span(name, name.size() - unique_length, name.size(), is_letter_or_digit))
        return false;
    const std::size_t dash = name.size() - unique_length - 1;
    const std::size_t mark = name.rfind(temporary_mark, dash);
    if (mark == std::string::npos || mark == 0)
        return false;
    const std::size_t from = mark + mark_length;
    const std::size_t dot = name.find('.', from);
    if (dot == std::string::npos || dot > dash || dot - from > pid_digits || dash - dot - 1 > session_digits ||
        !all_of_span(name, from, dot, is_digit) || !all_of_span(name, dot + 1, dash, is_hex_digit))
        return false;
    const long long pid = std::strtoll(name.c_str() + from, nullptr, 10);
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    out.pid = static_cast<pid_t>(pid);
    out.session = session_text(std::strtoull(name.c_str() + dot + 1, nullptr, 16));
    if (name.compare(mark, dash + 1 - mark, temporary_stem(out.pid, out.session)) != 0)
        return false;
    return names.count(name.substr(0, mark)) != 0;
}

// Whether the writer named may still be at work on its file. kill with no signal only asks: EPERM
// means the process exists under another user.
bool writer_may_run(const temporary_writer& writer)
{
    if (writer.pid == getpid())
        return writer.session == session_name;
    return kill(writer.pid, 0) == 0 || errno != ESRCH;
}

// Whether the real path `inner` is `outer` or lies below it.
bool within(const std::string& inner, const std::string& outer)
{
    if (inner.compare(0, outer.size(), outer) != 0)
        return false;
    return inner.size() == outer.size() || outer == "/" || inner[outer.size()] == '/';
}

bool written_before_session(const struct stat& st)
{
    return st.st_mtim.tv_sec < session_start.tv_sec ||
           (st.st_mtim.tv_sec == session_start.tv_sec && st.st_mtim.tv_nsec < session_start.tv_nsec);
}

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
    out_temp.clear();
    out_target_existed = false;
    out_opened = false;

    // What stands at the target is asked before anything is created beside it: a write replaces only
    // a regular file (or makes a new one), never a directory, a pipe or a device, and leaves nothing
    // beside such a thing (a link into /dev would have the temporary file made there).
    target_status status;
    if (known != nullptr && known->known)
        status = *known;
    else
    {
        struct stat st;
        status.known = true;
        status.exists = stat(target.c_str(), &st) == 0;
        status.directory = status.exists && S_ISDIR(st.st_mode);
        status.regular = status.exists && S_ISREG(st.st_mode);
        status.mode = status.exists ? static_cast<unsigned>(st.st_mode & 07777) : 0;
    }
    out_target_existed = status.exists;
    if (status.directory)
        return EISDIR;  // nothing can be renamed over a directory
    if (status.exists && !status.regular)
        return EINVAL;

    out_temp = target + temporary_stem(getpid(), session_name) + "XXXXXX";
    const int fd = mkstemp(out_temp.data());
    if (fd < 0)
        return errno;
    out_opened = true;

    // Permissions are kept where the file system lets us; the content is what must not be lost.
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
            out_status->regular = exists && S_ISREG(link_st.st_mode);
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
entry_kind kind_of_entry(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return entry_kind::none;
    if (S_ISREG(st.st_mode))
        return entry_kind::regular_file;
    if (S_ISDIR(st.st_mode))
        return entry_kind::directory;
    if (S_ISLNK(st.st_mode))
        return entry_kind::symbolic_link;
    return entry_kind::other;
}

std::vector<std::string> remove_stale_temporary_files(const std::string& dir, const std::string& root,
                                                      const std::unordered_set<std::string>& names)
{
    std::vector<std::string> removed;
    const std::string listed = dir.empty() ? "." : dir;
    // A linked directory may lead anywhere, a user's folder outside the game data among them: only
    // the directories of the tree itself are swept.
    const std::string real_root = real_path(root);
    if (names.empty() || kind_of_entry(listed) != entry_kind::directory || real_root.empty() ||
        !within(real_path(listed), real_root))
        return removed;
    std::vector<directory_item> items;
    if (!list_directory(listed, items))
        return removed;
    const std::string prefix = dir.empty() ? std::string() : dir.back() == '/' ? dir : dir + "/";
    for (const directory_item& item : items)
    {
        temporary_writer writer;
        if (item.kind == item_kind::directory || !parse_temporary_name(item.name, names, writer))
            continue;
        const std::string path = prefix + item.name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !written_before_session(st) ||
            writer_may_run(writer))
            continue;
        if (unlink(path.c_str()) == 0)
            removed.push_back(path);
    }
    return removed;
}
}  // namespace platform
