#include "kits/platform/process.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace platform
{
namespace
{
// Reads a small /proc file whole; false when it cannot be read (the process went away meanwhile).
bool read_small_file(const std::string& path, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[512];
    out.clear();
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return !out.empty();
}

// The state letter of /proc/<pid>/stat: "pid (name) S ...". The name may itself hold ')' and
// spaces, so the state is found after the last ')'.
char process_state(const std::string& stat)
{
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return '?';
    return stat[close + 2];
}

bool all_digits(const char* s)
{
    if (*s == '\0')
        return false;
    for (; *s != '\0'; ++s)
    {
        if (*s < '0' || *s > '9')
            return false;
    }
    return true;
}
}  // namespace

bool start_process(const std::string& executable, const std::string& working_directory, int& out_pid,
                   std::string& out_error)
{
    posix_spawn_file_actions_t actions;
    int error = posix_spawn_file_actions_init(&actions);
    if (error == 0 && !working_directory.empty())
        error = posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
    // The program gets none of our open files (the log, sockets of the window system): only the
    // standard three.
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    if (error == 0)
    {
        std::string argv0 = executable;
        char* argv[] = {argv0.data(), nullptr};
        // glibc reports a failed exec (missing file, no execute permission, bad directory) as the
        // result here, so the caller learns at once that nothing started.
        error = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
    {
        out_error = std::strerror(error);
        return false;
    }
    out_pid = static_cast<int>(pid);
    return true;
}

bool reap_process(int pid)
{
    int status = 0;
    for (;;)
    {
        const pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (r < 0 && errno == EINTR)
            continue;
        return r != 0;
    }
}

bool list_process_names(std::vector<std::string>& out_names)
{
    out_names.clear();
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return false;
    std::string comm;
    std::string stat;
    while (const dirent* entry = ::readdir(proc))
    {
        if (!all_digits(entry->d_name))
            continue;
        const std::string dir = std::string("/proc/") + entry->d_name;
        if (!read_small_file(dir + "/comm", comm))
            continue;
        if (read_small_file(dir + "/stat", stat))
        {
            const char state = process_state(stat);
            if (state == 'Z' || state == 'X')
                continue;
        }
        if (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        out_names.push_back(comm);
    }
    ::closedir(proc);
    return true;
}

void sleep_milliseconds(unsigned milliseconds)
{
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}
}  // namespace platform
