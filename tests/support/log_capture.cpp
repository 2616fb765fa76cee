#include "support/log_capture.h"

#include "core/log.h"

#include <algorithm>
#include <mutex>

namespace support
{
log_capture::log_capture()
{
    clear();
}

void log_capture::clear()
{
    logger* log = get_logger();
    std::lock_guard<std::mutex> lock(log->mutex);
    log->lines.clear();
}

std::vector<std::string> log_capture::messages() const
{
    logger* log = get_logger();
    std::lock_guard<std::mutex> lock(log->mutex);
    return std::vector<std::string>(log->lines.begin(), log->lines.end());
}

bool log_capture::contains(const std::string& message) const
{
    const std::vector<std::string> all = messages();
    return std::find(all.begin(), all.end(), message) != all.end();
}
}  // namespace support
