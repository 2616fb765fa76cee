#include "support/special_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace support
{
namespace
{
constexpr off_t gib = off_t{1} << 30;

void make_sparse(const std::filesystem::path& path, off_t length, const std::vector<std::uint8_t>& head)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path.string());
    const bool written = head.empty() || ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    const bool sized = ::ftruncate(fd, length) == 0;
    ::close(fd);
    if (!written || !sized)
        throw std::runtime_error("cannot fill " + path.string());
}
}  // namespace

const char* describe(special_file kind)
{
    switch (kind)
    {
    case special_file::fifo:
        return "a named pipe without a writer";
    case special_file::zero_device_link:
        return "a link to /dev/zero";
    case special_file::directory:
        return "a directory";
    case special_file::sparse_2_gib:
        return "a sparse file of 2 GiB";
    case special_file::sparse_3_gib:
        return "a sparse file of 3 GiB";
    }
    return "?";
}

void make_special_file(const std::filesystem::path& path, special_file kind, const std::vector<std::uint8_t>& head)
{
    switch (kind)
    {
    case special_file::fifo:
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed for " + path.string());
        return;
    case special_file::zero_device_link:
        std::filesystem::create_symlink("/dev/zero", path);
        return;
    case special_file::directory:
        std::filesystem::create_directory(path);
        return;
    case special_file::sparse_2_gib:
        make_sparse(path, 2 * gib, head);
        return;
    case special_file::sparse_3_gib:
        make_sparse(path, 3 * gib, head);
        return;
    }
}

bool finishes_unaided(const std::filesystem::path& path, const std::function<void()>& work)
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    // Far longer than any refusal takes; reached only by a reader that waits.
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
    {
        worker.join();
        done.get();
        return true;
    }
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
    {
        // A reader held in open() counts as the pipe's reader, so a writer opens without waiting;
        // give the reader a moment to get there when it has not yet.
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            if (done.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
                break;
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                ::close(fd);
                break;
            }
        }
    }
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
        worker.join();
    else
        worker.detach();  // stuck elsewhere: the test has failed, and the program must still end
    return false;
}
}  // namespace support
