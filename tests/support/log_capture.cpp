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
}  // namespace support
