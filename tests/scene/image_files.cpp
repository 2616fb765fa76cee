/*
 * Builds image files byte by byte in memory for the texture-loader tests. Each format function
 * lays out a header claiming a width and height, then appends as many pixel bytes as the caller
 * asks for, so a file can be whole, cut short or claim any size. Shared helpers write
 * little-endian fields in place, and append big-endian words, text and PNG chunks with their
 * checksum. Only the PNG builder computes real checksums, a CRC-32 for each chunk and an Adler-32
 * over the pixel stream, so that a whole PNG passes a decoder's checks.
 */
#include "image_files.h"

#include <algorithm>
#include <string>

namespace support
{
namespace
{
// The bitwise CRC-32 that PNG chunks carry: start from all ones, shift right once per bit, fold in
// the polynomial when a 1 bit drops out, and invert the result; empty input gives 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, which masks the
        // polynomial in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
}  // namespace

// Overwrites bytes already there and never resizes, so out must hold at + width bytes; bits beyond
// width bytes are dropped: 0x12345678 at width 2 writes 78 56.
void put_le(bytes& out, std::size_t at, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Most significant byte first: 13 appends 00 00 00 0D.
void append_be32(bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void append_text(bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

void append_png_chunk(bytes& out, const char* type, const bytes& data)
{
    append_png_chunk(out, type, data, static_cast<std::uint32_t>(data.size()));
}

// The checksum covers type and data but not the length field, so typed_at is taken before the type
// goes in.
void append_png_chunk(bytes& out, const char* type, const bytes& data, std::uint32_t claimed)
{
    append_be32(out, claimed);
    const std::size_t typed_at = out.size();
    append_text(out, type);
    out.insert(out.end(), data.begin(), data.end());
    append_be32(out, crc32(out.data() + typed_at, out.size() - typed_at));
}

bytes dds_file(std::uint32_t width, std::uint32_t height, std::size_t data_bytes, bool dxt1)
{
    // The whole buffer starts as 0xFF so the pixel bytes come out white; only the 128 header bytes
    // are then cleared for the fields.
    bytes out(128 + data_bytes, 0xFF);
    std::fill(out.begin(), out.begin() + 128, 0);
    put_le(out, 0, 0x20534444, 4);                // "DDS "
    // The four-byte magic is not counted: 4 + 124 = 128.
    put_le(out, 4, 124, 4);                       // header size
    put_le(out, 8, 0x1 | 0x2 | 0x4 | 0x1000, 4);  // caps, height, width, pixel format
    put_le(out, 12, height, 4);
    put_le(out, 16, width, 4);
    put_le(out, 76, 32, 4);  // pixel format size
    if (dxt1)
    {
        put_le(out, 80, 0x4, 4);         // four-character code
        put_le(out, 84, 0x31545844, 4);  // "DXT1"
    }
    else
    {
        // The masks at 92 to 104 take red, green, blue and alpha from each little-endian 32-bit
        // pixel, so the bytes lie in memory as blue, green, red, alpha.
        put_le(out, 80, 0x40 | 0x1, 4);  // RGB with alpha
        put_le(out, 88, 32, 4);
        put_le(out, 92, 0x00FF0000, 4);
        put_le(out, 96, 0x0000FF00, 4);
        put_le(out, 100, 0x000000FF, 4);
        put_le(out, 104, 0xFF000000, 4);
    }
    put_le(out, 108, 0x1000, 4);  // a texture
    return out;
}

// Each row's bits are rounded up to a multiple of 32: width 3 at 24 bits is 72 bits, so 96 bits or
// 12 bytes a row, and height -2 gives 24 bytes.
std::size_t bmp_data_bytes(std::int32_t width, std::int32_t height, std::uint16_t bits)
{
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -static_cast<long long>(height) : height);
    return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4 * rows;
}

bytes bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bits, std::size_t data_bytes, rgb colour)
{
    bytes out(54, 0);
    out[0] = 'B';
    out[1] = 'M';
    // The size field counts header plus data_bytes, whether or not those bytes fill width x
    // height.
    put_le(out, 2, static_cast<std::uint32_t>(54 + data_bytes), 4);
    put_le(out, 10, 54, 4);  // the pixels' offset
    put_le(out, 14, 40, 4);  // info header size
    put_le(out, 18, static_cast<std::uint32_t>(width), 4);
    put_le(out, 22, static_cast<std::uint32_t>(height), 4);
    put_le(out, 26, 1, 2);  // planes
    put_le(out, 28, bits, 2);
    const std::uint8_t pixel[4] = {colour.b, colour.g, colour.r, 255};
    // The bytes cycle through bits / 8 entries, so 24 bits gives blue, green, red and 32 bits adds
    // 255.
    for (std::size_t i = 0; i < data_bytes; ++i)
        out.push_back(pixel[i % (bits / 8u)]);
    return out;
}

bytes tga_file(std::uint16_t width, std::uint16_t height, std::uint8_t type, std::size_t data_bytes, rgb colour)
{
    bytes out(18, 0);
    // Offsets left at zero mean no ID field and no colour map, so the pixels start right after the
    // 18 header bytes.
    out[2] = type;
    put_le(out, 12, width, 2);
    put_le(out, 14, height, 2);
    out[16] = 32;
    out[17] = 0x28;  // eight alpha bits, rows from the top
    const std::uint8_t pixel[4] = {colour.b, colour.g, colour.r, 255};
    for (std::size_t i = 0; i < data_bytes; ++i)
        out.push_back(pixel[i % 4]);
    return out;
}

bytes png_file(std::uint32_t width, std::uint32_t height, bool whole, rgb colour)
{
    bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    bytes header;
    append_be32(header, width);
    append_be32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, not interlaced
    append_png_chunk(out, "IHDR", header);
    if (!whole)
        return out;
    // Each row is a filter byte of 0 and width RGB triples: 2 x 2 gives 2 x (1 + 6) = 14 bytes.
    bytes raw;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        raw.push_back(0);  // no filter on this row
        for (std::uint32_t x = 0; x < width; ++x)
            raw.insert(raw.end(), {colour.r, colour.g, colour.b});
    }
    // One final stored deflate block (raw must stay below 64 KiB), then the Adler-32 of raw.
    bytes z = {0x78, 0x01, 0x01};
    // This cast keeps only 16 bits; the length and then its complement follow, each low byte
    // first.
    const auto length = static_cast<std::uint16_t>(raw.size());
    z.insert(z.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                       static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
    z.insert(z.end(), raw.begin(), raw.end());
    // a sums the bytes from 1 and b sums the running a, both modulo 65521; raw of one 0 byte gives
    // a = 1, b = 1, so 0x00010001.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    append_be32(z, b << 16 | a);
    append_png_chunk(out, "IDAT", z);
    // IEND has no data: length 0, checksum over the type alone.
    append_png_chunk(out, "IEND", {});
    return out;
}

bytes jpeg_header(std::uint16_t width, std::uint16_t height)
{
    bytes out = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    out.insert(out.end(), {0xFF, 0xC0, 0, 11, 8, static_cast<std::uint8_t>(height >> 8),
                           static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8),
                           static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
    return out;
}

bytes jpeg_progressive_cut_short(std::uint16_t width, std::uint16_t height, int scans, std::size_t data_bytes)
{
    bytes out = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};  // one quantization table, all ones
    out.insert(out.end(), 64, 1);
    // A progressive frame of three components, each sampled in full.
    out.insert(out.end(), {0xFF, 0xC2, 0, 17, 8, static_cast<std::uint8_t>(height >> 8),
                           static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8),
                           static_cast<std::uint8_t>(width), 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    // A DC table of the one code 0: every code starting with a 1 bit is bad.
    out.insert(out.end(), {0xFF, 0xC4, 0, 20, 0x00, 1});
    // With the count of 1 for length one these make the 16 code-length counts; the 0 that follows
    // is the table's only symbol.
    out.insert(out.end(), 15, 0);
    out.push_back(0);
    for (int scan = 0; scan < scans; ++scan)
    {
        // The DC scan of all three components.
        out.insert(out.end(), {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0});
        // Only the first scan gets data; 0xAA begins with a 1 bit, which the table has no code
        // for.
        out.insert(out.end(), scan == 0 ? data_bytes : 0, 0xAA);
    }
    return out;
}

bytes psd_file(std::uint32_t width, std::uint32_t height, std::size_t data_bytes, rgb colour)
{
    bytes out;
    append_text(out, "8BPS");
    out.insert(out.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 3});  // version 1, reserved, three channels
    append_be32(out, height);
    append_be32(out, width);
    out.insert(out.end(), {0, 8, 0, 3});  // 8 bits, RGB
    for (int section = 0; section < 3; ++section)
        append_be32(out, 0);  // no colour mode data, image resources or layers
    out.insert(out.end(), {0, 0});  // stored
    // Byte i falls in plane i / plane: for 2 x 2, bytes 0 to 3 are red, 4 to 7 green, 8 to 11
    // blue, and further bytes start the cycle again; a zero-size image gets red bytes instead of a
    // division by zero.
    const std::size_t plane = static_cast<std::size_t>(width) * height;
    const std::uint8_t channel[3] = {colour.r, colour.g, colour.b};
    for (std::size_t i = 0; i < data_bytes; ++i)
        out.push_back(channel[plane == 0 ? 0 : (i / plane) % 3]);
    return out;
}

bytes hdr_file(std::uint32_t width, std::uint32_t height, bool whole)
{
    bytes out;
    append_text(out, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                         std::to_string(width) + "\n");
    // The pixel count is formed in 64 bits so large claims do not wrap.
    if (whole)
        for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(width) * height; ++i)
            out.insert(out.end(), {128, 128, 128, 129});
    return out;
}
}  // namespace support
