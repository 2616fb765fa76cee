#include "image/texture_file.h"

#include "gamedata/byte_stream.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace
{
// ---- arithmetic on claimed sizes, which may be anything a header holds ----

unsigned long long times(unsigned long long a, unsigned long long b)
{
    return a != 0 && b > ULLONG_MAX / a ? ULLONG_MAX : a * b;
}

unsigned long long plus(unsigned long long a, unsigned long long b)
{
    return b > ULLONG_MAX - a ? ULLONG_MAX : a + b;
}

std::uint32_t u16_be(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

std::uint32_t u32_be(const std::uint8_t* p)
{
    return u16_be(p) << 16 | u16_be(p + 2);
}

bool starts_with(const std::uint8_t* bytes, std::size_t size, const char* text)
{
    const std::size_t length = std::strlen(text);
    return size >= length && std::memcmp(bytes, text, length) == 0;
}

// ---- one reader per format ----
// Each is called once the file's first bytes have chosen its format, and says in the claim whether
// the bytes end before the header does. Of the formats the editor does not decode nothing is read
// beyond what names them, as their refusal says no more.

// JPEG: markers (0xFF, fill bytes 0xFF, a code) up to the frame header, which holds the size. libjpeg
// skips stray bytes between segments looking for the next marker, and so does this.
bool read_jpeg_claim(const std::uint8_t* b, std::size_t n, texture_claim& out)
{
    std::size_t at = 1;
    while (at < n && b[at] == 0xFF)
        ++at;
    ++at;  // the start-of-image code, which chose the format
    for (;;)
    {
        while (at < n && b[at] != 0xFF)
            ++at;
        while (at < n && b[at] == 0xFF)
            ++at;
        out.header_cut_short = at >= n;
        if (out.header_cut_short)
            return false;
        const std::uint8_t code = b[at++];
        out.header_cut_short = code == 0xD9;  // the image ends before its frame header
        if (code == 0xD9 || code == 0xDA)
            return false;  // or its data starts before it
        if ((code >= 0xD0 && code <= 0xD7) || code == 0x01 || code == 0x00)
            continue;  // markers without a length (0x00 is a stuffed byte, no marker)
        out.header_cut_short = at + 2 > n;
        if (out.header_cut_short)
            return false;
        const std::size_t length = u16_be(b + at);
        if (length < 2)
            return false;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame)
        {
            // length, precision, height, width
            out.header_cut_short = length >= 7 && at + 7 > n;
            if (length < 7 || at + 7 > n)
                return false;
            out.height = u16_be(b + at + 3);
            out.width = u16_be(b + at + 5);
            out.compressed = true;
            return out.width > 0 && out.height > 0;  // a height given later in the data is not decoded
        }
        at += length;
    }
}

// PNG: the signature, then the IHDR chunk: length, "IHDR", width, height (big-endian).
bool read_png_claim(const std::uint8_t* b, std::size_t n, texture_claim& out)
{
    out.header_cut_short = n < 24;
    if (out.header_cut_short || std::memcmp(b + 12, "IHDR", 4) != 0)
        return false;
    out.width = u32_be(b + 16);
    out.height = u32_be(b + 20);
    out.compressed = true;
    return true;
}

// BMP: the 14-byte file header, then an info header of the size at 14, of at least 12 bytes (the
// smallest one that holds the sides). Only read so far that a cut-short file is told as one.
bool read_bmp_claim(const std::uint8_t* b, std::size_t n, texture_claim& out)
{
    const std::uint32_t info_size = u32_at(b + 14);
    out.header_cut_short = info_size < 12 || n - 14 < info_size;
    return !out.header_cut_short;
}

// DDS: "DDS ", then a 124-byte header: height at 12, width at 16, the pixel format (32 bytes at 76)
// with its flags at 80 (0x4: a four-character code at 84) and its bits a pixel at 88. Only the first
// face's first mip is read, whatever mips and cube faces follow: 4 x 4 blocks of dds_block_bytes
// each, or rows of width x bits / 8 bytes, packed. A code the decoder does not read needs no blocks:
// it is refused by name whatever follows the header, where a guess at its blocks' size would take
// a whole file of smaller blocks (BC4's 8 bytes) for one cut short.
bool read_dds_claim(const std::uint8_t* b, std::size_t n, texture_claim& out)
{
    out.header_cut_short = n < 128;
    if (out.header_cut_short || u32_at(b + 4) != 124 || u32_at(b + 76) != 32)
        return false;
    const std::uint32_t format_flags = u32_at(b + 80);
    const unsigned long long width = u32_at(b + 16);
    const unsigned long long height = u32_at(b + 12);
    const bool blocks = (format_flags & 0x4u) != 0;
    const unsigned long long bits = u32_at(b + 88);
    const unsigned long long pixel_bytes = bits <= 8 ? 1 : (bits + 7) / 8;
    const unsigned long long image =
        blocks ? times(times((width + 3) / 4, (height + 3) / 4), dds_block_bytes(b + 84))
               : times(times(width, height), pixel_bytes);
    out.width = static_cast<long long>(width);
    out.height = static_cast<long long>(height);
    out.bytes_needed = plus(128, image);
    return true;
}

// TGA: no signature; a file is taken for one whose 18-byte header has a colour map type of 0 or 1,
// an image type of 1 to 3 (stored) or 9 to 11 (run-length), both sides at least 1 and 8, 16, 24 or 32
// bits a pixel.
bool is_tga(const std::uint8_t* b, std::size_t n)
{
    if (n < 18 || b[1] > 1)
        return false;
    const std::uint8_t type = b[2];
    const std::uint8_t bits = b[16];
    return (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) && u16_at(b + 12) >= 1 &&
           u16_at(b + 14) >= 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

}  // namespace

bool read_texture_claim(const std::uint8_t* bytes, std::size_t size, texture_claim& out)
{
    out = texture_claim{};
    const std::uint8_t* b = bytes;
    const std::size_t n = size;
    texture_format format = texture_format::none;
    std::size_t fill = 1;
    while (n > 0 && fill < n && b[fill] == 0xFF)
        ++fill;
    static const std::uint8_t png_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (n > 1 && b[0] == 0xFF && fill < n && b[fill] == 0xD8)
        format = texture_format::jpeg;
    else if (n >= 8 && std::memcmp(b, png_signature, 8) == 0)
        format = texture_format::png;
    else if (n >= 18 && b[0] == 'B' && b[1] == 'M')
        format = texture_format::bmp;
    else if (starts_with(b, n, "DDS "))
        format = texture_format::dds;
    else if (starts_with(b, n, "8BPS"))
        format = texture_format::psd;
    else if (starts_with(b, n, "#?RADIANCE\n"))
        format = texture_format::hdr;
    else if (is_tga(b, n))
        format = texture_format::tga;
    bool read = false;
    switch (format)
    {
    case texture_format::jpeg: read = read_jpeg_claim(b, n, out); break;
    case texture_format::png: read = read_png_claim(b, n, out); break;
    case texture_format::bmp: read = read_bmp_claim(b, n, out); break;
    case texture_format::dds: read = read_dds_claim(b, n, out); break;
    case texture_format::psd:
    case texture_format::hdr:
    case texture_format::tga: read = true; break;
    case texture_format::none: break;
    }
    if (!read)
    {
        const bool cut_short = out.header_cut_short;
        out = texture_claim{};
        out.header_cut_short = cut_short;
    }
    out.format = format;
    return read;
}

texture_verdict judge_texture_claim(const texture_claim& claim, std::size_t file_size, long long largest_side)
{
    // The RGBA bytes are counted in an int (the upload takes an int), which must not overflow.
    if (claim.width < 1 || claim.height < 1 || claim.width > largest_side || claim.height > largest_side)
        return texture_verdict::beyond_driver;
    const unsigned long long pixels =
        times(static_cast<unsigned long long>(claim.width), static_cast<unsigned long long>(claim.height));
    if (times(pixels, 4) > INT_MAX)
        return texture_verdict::beyond_driver;
    if (!claim.compressed)
        return file_size >= claim.bytes_needed ? texture_verdict::decode : texture_verdict::beyond_file;
    return times(pixels, decoded_bytes_per_pixel) <= decoded_budget ? texture_verdict::decode
                                                                          : texture_verdict::beyond_budget;
}

const char* texture_format_name(texture_format format)
{
    switch (format)
    {
    case texture_format::jpeg: return "JPEG";
    case texture_format::png: return "PNG";
    case texture_format::bmp: return "BMP";
    case texture_format::dds: return "DDS";
    case texture_format::psd: return "PSD";
    case texture_format::hdr: return "HDR";
    case texture_format::tga: return "TGA";
    case texture_format::none: break;
    }
    return "";
}

namespace
{
const char* article(texture_format format)
{
    return format == texture_format::hdr ? "an" : "a";
}
}  // namespace

bool texture_format_decoded(texture_format format)
{
    return format == texture_format::jpeg || format == texture_format::png || format == texture_format::dds;
}

std::string texture_header_refusal(const texture_claim& claim)
{
    if (claim.format == texture_format::none)
        return texture_format_refusal(claim.format);
    return std::string("is ") + article(claim.format) + " " + texture_format_name(claim.format) + " image " +
           (claim.header_cut_short ? "cut short inside its header" : "whose header contradicts itself");
}

std::string texture_format_refusal(texture_format format)
{
    if (format == texture_format::none)
        return "does not start with an image header of a format the editor reads";
    return std::string("is ") + article(format) + " " + texture_format_name(format) +
           " image, which the editor does not read";
}

bool decode_texture(const std::uint8_t* bytes, std::size_t size, const texture_claim& claim, decoded_texture& out,
                    std::string& out_why)
{
    out = decoded_texture{};
    bool decoded = false;
    switch (claim.format)
    {
    case texture_format::png: decoded = decode_png(bytes, size, claim, out, out_why); break;
    case texture_format::jpeg: decoded = decode_jpeg(bytes, size, claim, out, out_why); break;
    case texture_format::dds: decoded = decode_dds(bytes, size, claim, out, out_why); break;
    default:
        out_why = texture_format_refusal(claim.format);
        break;
    }
    if (!decoded)
        out = decoded_texture{};
    return decoded;
}
