#pragma once
// The four bytes that open ATR and ATI files: one byte of any value (kept and written back
// unchanged), then the three letters "atr" or "ati". The block tree follows at offset 4.
#include "gamedata/byte_stream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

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

// What each loader says when its file cannot be opened or read.
struct block_file_messages
{
    void (*log_cannot_open)(const std::string& path);  // the loader's own text, with or without the path
    file_header_messages header;
};

// The load preamble of ATR and ATI files: finds the game file at `path` ignoring letter case, reads
// it whole and checks its header. The stream with its cursor on the first block, or null with one
// line logged; `out_header` is set whenever the file was long enough to hold a header.
std::unique_ptr<byte_stream> read_block_file(const std::string& path, const char (&letters)[4],
                                             const block_file_messages& messages,
                                             std::array<std::uint8_t, file_header_size>& out_header);
