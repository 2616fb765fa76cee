#pragma once
// Empties the log's list of recent messages so that a test sees exactly the messages logged after
// the capture began (at most 99 of them).
#include <string>
#include <vector>

namespace support
{
class log_capture
{
public:
    log_capture();
    std::vector<std::string> messages() const;
    bool contains(const std::string& message) const;
    void clear();
};
}  // namespace support
