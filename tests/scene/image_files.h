#pragma once
// Image files of every format the texture loader reads, written byte by byte for the texture tests:
// whole small images of one colour that decode, and headers that claim any size at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace support
{
using bytes = std::vector<std::uint8_t>;

// The pieces the files below are made of, for tests that build files of their own.
// `width` bytes of `value`, little-endian, over out[at] onwards.
void put_le(bytes& out, std::size_t at, std::uint32_t value, std::size_t width = 4);
void append_be32(bytes& out, std::uint32_t value);
void append_text(bytes& out, const std::string& text);
// A PNG chunk: its length, type, data and checksum. The length field says `claimed`, whatever the
// data holds, when given.
void append_png_chunk(bytes& out, const char* type, const bytes& data);
void append_png_chunk(bytes& out, const char* type, const bytes& data, std::uint32_t claimed);

struct rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// A DDS file: its 128-byte header claiming width x height, then `data_bytes` bytes of white. The
// pixels are uncompressed 32-bit with alpha, or DXT1 blocks when `dxt1`.
bytes dds_file(std::uint32_t width, std::uint32_t height, std::size_t data_bytes, bool dxt1 = false);

// A BMP file with a 40-byte info header claiming width x height (negative: rows from the top) at
// `bits` a pixel, then `data_bytes` bytes of `colour` (blue, green, red, and 255 for 32 bits).
bytes bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bits, std::size_t data_bytes, rgb colour = {});
// The bytes of a whole width x height BMP's pixels, its rows padded to four bytes.
std::size_t bmp_data_bytes(std::int32_t width, std::int32_t height, std::uint16_t bits);

// A TGA file of `type` (2 stored true colour, 10 run-length) at 32 bits a pixel claiming width x
// height, then `data_bytes` bytes of `colour` with alpha 255 (blue, green, red, alpha).
bytes tga_file(std::uint16_t width, std::uint16_t height, std::uint8_t type, std::size_t data_bytes,
               rgb colour = {});

// A PNG file of 8-bit RGB claiming width x height. With `whole`, its pixels of `colour` follow in
// one stored (uncompressed) zlib stream; else the file ends after the IHDR chunk.
bytes png_file(std::uint32_t width, std::uint32_t height, bool whole, rgb colour = {});

// The start of a baseline JPEG claiming width x height: SOI, an APP0 segment and the frame header.
bytes jpeg_header(std::uint16_t width, std::uint16_t height);

// A progressive JPEG of three full-size components claiming width x height, whose `scans` DC scans
// (the first of `data_bytes` bytes, the others of none) hold codes its Huffman table lacks, and which
// ends without its end marker.
bytes jpeg_progressive_cut_short(std::uint16_t width, std::uint16_t height, int scans, std::size_t data_bytes);

// A PSD file of three 8-bit channels claiming width x height, stored, then `data_bytes` bytes: the
// red plane, the green one, the blue one, as far as they go.
bytes psd_file(std::uint32_t width, std::uint32_t height, std::size_t data_bytes, rgb colour = {});

// A Radiance HDR file claiming width x height; with `whole` its flat RGBE pixels follow (each
// 128 128 128 129: mid grey at exponent 1).
bytes hdr_file(std::uint32_t width, std::uint32_t height, bool whole);
}  // namespace support
