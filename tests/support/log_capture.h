#pragma once
// Sees every message logged while it lives, from any thread, however many there are (the log itself
// keeps only the 99 most recent). Captures nest: the newest passes every message on to the one it
// replaced. Captures end in reverse order of their start.
#include "log/log.h"

#include <mutex>
#include <string>
#include <vector>

namespace support
{
class log_capture
{
public:
    log_capture();
    ~log_capture();
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    std::vector<std::string> messages() const;
    bool contains(const std::string& message) const;
    // Forgets what was captured so far.
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    logger::observer m_previous;
};

// How many of `lines` equal `line`, and how many begin with `prefix`.
std::size_t count_of(const std::vector<std::string>& lines, const std::string& line);
std::size_t lines_starting(const std::vector<std::string>& lines, const std::string& prefix);
}  // namespace support
