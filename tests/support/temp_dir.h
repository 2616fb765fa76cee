#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it when the
// object goes away.
#include <filesystem>
#include <string>

namespace support
{
class temp_dir
{
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Makes `dir` the working directory for the object's lifetime and restores the previous one after.
class scoped_cwd
{
public:
    explicit scoped_cwd(const std::filesystem::path& dir);
    ~scoped_cwd();
    scoped_cwd(const scoped_cwd&) = delete;
    scoped_cwd& operator=(const scoped_cwd&) = delete;

private:
    std::filesystem::path m_previous;
};

// The id of a process that has ended: a child that exited and was waited for. No process has it
// until the system hands out every other id once more.
int ended_process_id();
}  // namespace support
