#pragma once
// Processes, in the editor's own terms: start a program, see which programs run, wait a while.
//
//   int pid = 0;
//   std::string why;
//   if (!platform::start_process("/games/z/Zelvane.exe", "/games/z", pid, why))
//       report(why);
//   std::vector<std::string> names;
//   while (platform::list_process_names(names) && contains(names, "Zelvane.exe"))
//   {
//       (void)platform::reap_process(pid);
//       platform::sleep_milliseconds(100);
//   }
//
// Linux form: posix_spawn with the caller's environment, the names from /proc/<pid>/comm. The kernel
// keeps at most 15 characters of a name there, so a longer name never compares equal to its full
// text. A process that has ended but was not yet collected by its parent (a zombie) is not listed:
// it no longer runs.
#include <string>
#include <vector>

namespace platform
{
// Starts `executable` (argv[0] = the path itself) with the calling process's environment and
// `working_directory` as its working directory, and does not wait for it. It inherits standard
// input, output and error and no other open file. False, with the system's
// reason in out_error, when the program cannot be started (missing, not executable, bad directory).
[[nodiscard]] bool start_process(const std::string& executable, const std::string& working_directory, int& out_pid,
                                 std::string& out_error);

// Collects a process this one started once it has ended, so it leaves no zombie. True when it has
// ended (or is not a child of ours); never blocks.
bool reap_process(int pid);

// The executable names of the running processes, in no particular order. False (and out_names
// empty) when the list cannot be read.
[[nodiscard]] bool list_process_names(std::vector<std::string>& out_names);

void sleep_milliseconds(unsigned milliseconds);
}  // namespace platform
