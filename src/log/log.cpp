#include "log/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace
{
constexpr std::size_t kept_lines = 99;
constexpr const char* log_file_name = "./log.txt";

const char* kind_of(mode_t mode)
{
    return S_ISDIR(mode) ? "a directory" : "a pipe, device or socket";
}
}  // namespace

std::FILE* open_log_file(const char* path, std::string& out_why)
{
    out_why.clear();
    // Asked first, so that nothing but a regular file is even opened (opening a device may act).
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
    {
        out_why = std::string("it is ") + kind_of(st.st_mode) + ", not a regular file";
        return nullptr;
    }
    // Without blocking: a pipe put there meanwhile with no reader fails at once (ENXIO) instead of
    // waiting for one; what did open is judged by its own status.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        out_why = std::strerror(errno);
        return nullptr;
    }
    const bool judged = fstat(fd, &st) == 0;
    if (!judged || !S_ISREG(st.st_mode))
    {
        out_why = !judged ? std::string(std::strerror(errno))
                          : std::string("it is ") + kind_of(st.st_mode) + ", not a regular file";
        ::close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (ftruncate(fd, 0) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        out_why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr)
    {
        out_why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

logger::logger()
{
    std::string why;
    m_file = open_log_file(log_file_name, why);
    // Said on standard error, as the log itself has no file to say it in; the console (standard
    // output) still gets every message.
    if (m_file == nullptr)
        std::fprintf(stderr, "Failed to open log file %s: %s; the log goes to the console only\n", log_file_name,
                     why.c_str());
}

bool logger::has_file() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

void logger::write(const char* format, std::va_list args)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::memset(m_buffer, 0, sizeof(m_buffer));
    std::vsnprintf(m_buffer, sizeof(m_buffer), format, args);
    const std::size_t length = std::strlen(m_buffer);

    std::fwrite(m_buffer, 1, length, stdout);
    if (m_file != nullptr)
    {
        std::fwrite(m_buffer, 1, length, m_file);
        std::fflush(m_file);
    }
    if (m_observer)
        m_observer(std::string(m_buffer, length));
    if (m_closed)
        return;

    m_lines.emplace_back(m_buffer, length);
    ++m_kept_total;
    // Trimmed once the list reaches 100, so 99 remain between calls.
    if (m_lines.size() > kept_lines)
        m_lines.pop_front();
}

std::vector<std::string> logger::recent_messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<std::string>(m_lines.begin(), m_lines.end());
}

std::vector<std::string> logger::recent_messages(std::size_t& out_kept_total) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    out_kept_total = m_kept_total;
    return std::vector<std::string>(m_lines.begin(), m_lines.end());
}

std::size_t logger::kept_total() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_kept_total;
}

void logger::stop_keeping()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
}

void logger::close_file()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

logger::observer logger::set_observer(observer watch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_observer, std::move(watch));
}

void logger::restart_keeping()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    m_closed = false;
}

logger* get_logger()
{
    // The first message normally comes from the main thread before any other exists; the static
    // initialisers make a racing first call safe all the same.
    static logger* const instance = new logger();
    static const bool reported = [] {
        if (!instance->has_file())
            log_message(instance, "Failed to open log file...\n");
        return true;
    }();
    (void)reported;  // only its initialiser matters: it runs once
    return instance;
}

void log_message(logger* log, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    log->write(format, args);
    va_end(args);
}

void log_message(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    get_logger()->write(format, args);
    va_end(args);
}
