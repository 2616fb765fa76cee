/*
 * Makes per-test temporary directories that are deleted recursively on destruction, switches the
 * working directory for a scope, and forks a child that exits at once so its reaped id is one no
 * running process holds.
 */
#include "support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace support
{
temp_dir::temp_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zv_test_XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX of pattern's own buffer, so on success pattern is the
    // created path; on failure this throws before m_path is set.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

temp_dir::~temp_dir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

scoped_cwd::scoped_cwd(const std::filesystem::path& dir) : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

scoped_cwd::~scoped_cwd()
{
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}
int ended_process_id()
{
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0)
        _exit(0);
    int status = 0;
    // Retries only when a signal interrupts the wait, so the child is reaped before its id is
    // returned.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return static_cast<int>(child);
}
}  // namespace support
