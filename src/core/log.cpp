#include "core/log.h"

#include <cstdarg>
#include <cstring>

namespace
{
constexpr std::size_t kept_lines = 99;

void write_formatted(logger* log, const char* format, std::va_list args)
{
    std::lock_guard<std::mutex> lock(log->mutex);
    std::memset(log->buffer, 0, sizeof(log->buffer));
    std::vsnprintf(log->buffer, sizeof(log->buffer), format, args);
    const std::size_t length = std::strlen(log->buffer);

    std::fwrite(log->buffer, 1, length, stdout);
    if (log->file != nullptr)
    {
        std::fwrite(log->buffer, 1, length, log->file);
        std::fflush(log->file);
    }
    if (log->closed)
        return;

    log->lines.emplace_back(log->buffer, length);
    // Trimmed once the list reaches 100, so 99 remain between calls.
    if (log->lines.size() > kept_lines)
        log->lines.pop_front();
}
}  // namespace

logger* get_logger()
{
    // The first message normally comes from the main thread before any other exists; the static
    // initialisers make a racing first call safe all the same.
    static logger* const instance = [] {
        auto* log = new logger();
        log->file = std::fopen("./log.txt", "w");
        return log;
    }();
    static const bool reported = [] {
        if (instance->file == nullptr)
            log_message(instance, "Failed to open log file...\n");
        return true;
    }();
    (void)reported;
    return instance;
}

void log_message(logger* log, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    write_formatted(log, format, args);
    va_end(args);
}

void log_message(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    write_formatted(get_logger(), format, args);
    va_end(args);
}

void close_logger(logger* log)
{
    std::lock_guard<std::mutex> lock(log->mutex);
    log->closed = true;
}
