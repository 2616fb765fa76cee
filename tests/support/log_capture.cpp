#include "support/log_capture.h"

#include <algorithm>
#include <utility>

namespace support
{
// A capture made while another lives (a fixture's and a test's own) passes every message on to it,
// so both see everything logged during their lifetimes.
log_capture::log_capture()
{
    logger::observer previous = get_logger()->set_observer([this](const std::string& message) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(message);
        if (m_previous)
            m_previous(message);
    });
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_previous = std::move(previous);
}

log_capture::~log_capture()
{
    logger::observer previous;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        previous = m_previous;
    }
    get_logger()->set_observer(std::move(previous));
}

void log_capture::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
}

std::vector<std::string> log_capture::messages() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

bool log_capture::contains(const std::string& message) const
{
    const std::vector<std::string> all = messages();
    return std::find(all.begin(), all.end(), message) != all.end();
}

std::size_t count_of(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

std::size_t lines_starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; }));
}
}  // namespace support
