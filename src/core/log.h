#pragma once
// The process-wide log. Every message is formatted printf-style, written to standard output and to
// "./log.txt" (opened with mode "w" in the working directory of the first message, flushed after
// every message) and, until `closed` is set at shutdown, kept in `lines` for the log panel: the 99
// most recent messages, oldest first. Any thread may log; a whole call holds `mutex`.
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

struct logger
{
    std::mutex mutex;                // guards every field below
    std::deque<std::string> lines;   // recent messages, oldest first; at most 99 between calls
    bool closed = false;             // once set, messages no longer reach `lines`
    char buffer[512] = {};           // a formatted message: at most 511 characters and its NUL
    std::FILE* file = nullptr;       // owned: "./log.txt", or none when it could not be opened
};

// Returns the one logger, creating it (and "./log.txt") on the first call. Never freed.
logger* get_logger();

// Formats and writes one message. A message longer than 511 characters is cut to its first 511.
void log_message(logger* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The same, through get_logger().
void log_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Stops `lines` from changing; messages still reach the console and the file.
void close_logger(logger* log);
