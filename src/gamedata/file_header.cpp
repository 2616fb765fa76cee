/*
 * Loads the four-byte header of ATR and ATI files. read_block_file finds the file through
 * find_game_file, reads it whole into a byte_stream, and has read_file_header copy and check the
 * header. It then leaves the stream's cursor on the first block.
 */
#include "gamedata/file_header.h"

#include "log/log.h"
#include "gamedata/game_path.h"

#include <cstring>

bool read_file_header(const byte_stream& file, const char (&letters)[4], const file_header_messages& messages,
                      std::array<std::uint8_t, file_header_size>& out_header)
{
    if (file.bytes.size() < file_header_size)
    {
        log_message("%s", messages.too_short);
        return false;
    }
    // Copied before the letters are checked, so the caller gets the header even when the letters
    // are wrong.
    std::memcpy(out_header.data(), file.bytes.data(), file_header_size);
    // Only the first three letters are compared; the array's fourth character, the terminating
    // NUL, plays no part.
    if (std::memcmp(out_header.data() + 1, letters, 3) != 0)
    {
        log_message("%s", messages.wrong_letters);
        return false;
    }
    return true;
}

std::unique_ptr<byte_stream> read_block_file(const std::string& path, const char (&letters)[4],
                                             const block_file_messages& messages,
                                             std::array<std::uint8_t, file_header_size>& out_header)
{
    const std::string real = find_game_file(path);
    bool opened = false;
    // An empty real path, meaning not found or refused, leaves `opened` false, so the loader's
    // cannot-open message covers that case too.
    std::unique_ptr<byte_stream> file = real.empty() ? nullptr : byte_stream::from_file(real, &opened);
    if (!opened)
    {
        messages.log_cannot_open(path);
        return nullptr;
    }
    if (!file)
    {
        log_message("Unable to read file %s\n", path.c_str());
        return nullptr;
    }
    if (!read_file_header(*file, letters, messages.header, out_header))
        return nullptr;
    file->pos = file_header_size;
    return file;
}
