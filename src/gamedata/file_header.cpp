#include "gamedata/file_header.h"

#include "log/log.h"

#include <cstring>

bool read_file_header(const byte_stream& file, const char (&letters)[4], const file_header_messages& messages,
                      std::array<std::uint8_t, file_header_size>& out_header)
{
    if (file.bytes.size() < file_header_size)
    {
        log_message("%s", messages.too_short);
        return false;
    }
    std::memcpy(out_header.data(), file.bytes.data(), file_header_size);
    if (std::memcmp(out_header.data() + 1, letters, 3) != 0)
    {
        log_message("%s", messages.wrong_letters);
        return false;
    }
    return true;
}
