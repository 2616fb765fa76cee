#pragma once
// The four bytes that open ATR and ATI files: one byte of any value (kept and written back
// unchanged), then the three letters "atr" or "ati". The block tree follows at offset 4.
#include "gamedata/byte_stream.h"

#include <array>
#include <cstdint>

constexpr std::size_t file_header_size = 4;

// What each loader says when its file's header is missing or wrong.
struct file_header_messages
{
    const char* too_short;
    const char* wrong_letters;
};

// Takes the header of a stream filled from a file into `out_header` and checks its three letters;
// false with the matching message logged when the stream is too short or the letters differ. The
// size check counts the stream's end byte, so a file of three bytes fails on its letters.
[[nodiscard]] bool read_file_header(const byte_stream& file, const char (&letters)[4],
                                    const file_header_messages& messages,
                                    std::array<std::uint8_t, file_header_size>& out_header);
