#pragma once
// The process-wide log. Every message is formatted printf-style, written to standard output and to
// "./log.txt" (created or emptied in the working directory of the first message, only as a regular
// file, flushed after every message) and, until shutdown stops the keeping, kept for the log panel:
// the 99 most recent messages, oldest first. Any thread may log; a whole call holds the log's mutex.
//
// The log depends on nothing else of the editor, so the game data and the renderer may call it.
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class logger
{
public:
    // Sees every message as it is written, also those no longer kept and those after stop_keeping.
    // It runs under the log's mutex, so it must not log itself.
    using observer = std::function<void(const std::string& message)>;

    logger(const logger&) = delete;
    logger& operator=(const logger&) = delete;

    bool has_file() const;

    // Formats and writes one message. A message longer than 511 characters is cut to its first 511.
    void write(const char* format, std::va_list args) __attribute__((format(printf, 2, 0)));

    // A copy of the kept messages, oldest first (at most 99).
    std::vector<std::string> recent_messages() const;
    // The same, with the number of messages kept since the log began, taken together: unlike the
    // copy's size it grows with every kept message, also once the oldest ones drop out.
    std::vector<std::string> recent_messages(std::size_t& out_kept_total) const;
    // That number alone: it changes whenever a message joins the kept ones, without copying them.
    std::size_t kept_total() const;

    // From now on messages no longer join the kept ones; they still reach the console and the file.
    // Shutdown calls it first, so the log panel shows the last messages before shutdown began.
    void stop_keeping();

    // Writes nothing more to "./log.txt" (closing it); for runs that log far too much to keep a
    // file, such as the fuzzers.
    void close_file();

    // Test hooks. set_observer replaces the observer (an empty one removes it) and returns the one
    // it replaces. restart_keeping forgets the kept messages and keeps messages again.
    observer set_observer(observer watch);
    void restart_keeping();

private:
    // Only get_logger creates the one log: a second would empty "./log.txt" again. It opens the file
    // in the current working directory; a log without a file writes to the console (and keeps
    // messages) only.
    logger();
    friend logger* get_logger();

    mutable std::mutex m_mutex;       // guards every field below; held through a whole write
    std::deque<std::string> m_lines;  // kept messages, oldest first; at most 99 between calls
    std::size_t m_kept_total = 0;     // messages that reached m_lines since the log began
    bool m_closed = false;            // once set, messages no longer reach m_lines
    char m_buffer[512] = {};          // a formatted message: at most 511 characters and its NUL
    std::FILE* m_file = nullptr;      // owned: "./log.txt", or none when it could not be opened
    observer m_observer;
};

// Opens the log's file at `path` as the log does: links followed, created, or emptied when it is a
// regular file. The open never waits (a pipe at the name would hold the editor before its window
// appears), and only a regular file is taken, as the opened file itself shows: null for anything
// else (a pipe, a device, a directory) or a file that cannot be opened, with why in out_why. The
// caller closes the file.
std::FILE* open_log_file(const char* path, std::string& out_why);

// Returns the one logger, creating it (and "./log.txt") on the first call. Never freed.
logger* get_logger();

// Formats and writes one message.
void log_message(logger* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The same, through get_logger().
void log_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
