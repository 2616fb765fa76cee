// DDS, the game's own texture format: the first face's first mip of a file of uncompressed pixels
// (RGB, luminance or alpha alone, 8 to 32 bits a pixel, each channel where its mask says) or of
// DXT1, DXT3 or DXT5 blocks. Later mips and cube faces are never read, so the file need hold no more
// than the claim's bytes_needed.
#include "image/texture_file.h"

#include "gamedata/byte_stream.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr std::uint32_t pf_alpha_pixels = 0x1;
constexpr std::uint32_t pf_alpha = 0x2;
constexpr std::uint32_t pf_four_cc = 0x4;
constexpr std::uint32_t pf_rgb = 0x40;
constexpr std::uint32_t pf_luminance = 0x20000;

// A value of `bits` bits (1 to 32) scaled to the nearest of 0 ... 255: all bits set is 255.
std::uint8_t to_8_bits(std::uint64_t value, unsigned bits)
{
    const std::uint64_t largest = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + largest / 2) / largest);
}

// A DXT end point's 5 or 6 bits, or a DXT3 alpha's 4, widened by one multiply and shift: the DXT
// decoders' own rounding, which the DXT tests hold pixel for pixel. It gives what to_8_bits gives but
// for a few values, one below it (15 of 4 bits gives 254).
std::uint8_t dxt_to_8_bits(std::uint32_t value, unsigned bits)
{
    const std::uint32_t scaled = (std::uint32_t{1} << (bits - 1)) + value * 255;
    return static_cast<std::uint8_t>((scaled + (scaled >> bits)) >> bits);
}

// One channel of a pixel: the bits under its mask scaled to 0 ... 255. Mask bits beyond the pixel's
// own bits are no part of it; a mask of none of the pixel's bits gives `absent`.
//
// A channel of 8 bits is its bits as they are (to_8_bits of 8 bits changes no value), taken by a
// shift; one of up to 16 bits is looked up in a table of to_8_bits; wider ones are scaled pixel by
// pixel.
class channel
{
public:
    channel(std::uint32_t mask, unsigned pixel_bits, std::uint8_t absent) : m_fixed(absent)
    {
        if (pixel_bits < 32)
            mask &= (std::uint32_t{1} << pixel_bits) - 1;
        if (mask == 0)
        {
            m_table.assign(1, absent);
            m_lookup = m_table.data();
            return;
        }
        m_fixed = 0;
        while ((mask & 1u) == 0)
        {
            mask >>= 1;
            ++m_shift;
        }
        m_mask = mask;
        while (mask != 0)
        {
            mask >>= 1;
            ++m_bits;
        }
        if (m_mask == 0xFF)
        {
            m_lookup = identity_table().data();  // to_8_bits of 8 bits changes no value
        }
        else if (m_bits <= 16)
        {
            // to_8_bits of each value in turn, carried from the one before without a division: a
            // table of 16 bits is filled for each decode. Every look-up masks its index, so a mask
            // with gaps reads only the entries of the values under it.
            m_table.resize(std::size_t{1} << m_bits);
            const std::uint32_t largest = static_cast<std::uint32_t>(m_table.size() - 1);
            std::uint32_t scaled = 0;
            std::uint32_t remainder = largest / 2;
            for (std::uint32_t value = 0;; ++value)
            {
                m_table[value] = static_cast<std::uint8_t>(scaled);
                if (value == largest)
                    break;
                remainder += 255;
                while (remainder >= largest)
                {
                    remainder -= largest;
                    ++scaled;
                }
            }
            m_lookup = m_table.data();
        }
    }
    channel(const channel&) = delete;
    channel& operator=(const channel&) = delete;

    // The channel's value is ((pixel >> shift()) & mask()) | fixed() when it is a byte of its own or
    // absent; table()[(pixel >> shift()) & mask()] when it has a table.
    bool byte_sized() const { return m_mask == 0 || m_mask == 0xFF; }
    // Absent, or one of the pixel's bytes: its value is the byte at shift() / 8.
    bool whole_byte() const { return m_mask == 0 || (m_mask == 0xFF && m_shift % 8 == 0); }
    const std::uint8_t* table() const { return m_lookup; }
    unsigned shift() const { return m_shift; }
    std::uint32_t mask() const { return m_mask; }
    std::uint32_t fixed() const { return m_fixed; }

    std::uint8_t of(std::uint32_t pixel) const
    {
        const std::uint32_t value = (pixel >> m_shift) & m_mask;
        return m_lookup == nullptr ? to_8_bits(value, m_bits) : m_lookup[value];
    }

private:
    std::uint32_t m_mask = 0;  // shifted down to bit 0
    unsigned m_shift = 0;
    unsigned m_bits = 0;  // from the lowest set bit of the mask to its highest
    std::uint8_t m_fixed;
    std::vector<std::uint8_t> m_table;
    const std::uint8_t* m_lookup = nullptr;  // m_table's, the shared one of 8 bits, or none (wider channels)

    static const std::array<std::uint8_t, 256>& identity_table()
    {
        static const std::array<std::uint8_t, 256> identity = [] {
            std::array<std::uint8_t, 256> values{};
            for (std::size_t v = 0; v < values.size(); ++v)
                values[v] = static_cast<std::uint8_t>(v);
            return values;
        }();
        return identity;
    }
};

// The pixel of `Bytes` bytes at `p`, little-endian: little_endian with its width known here, so that
// the loops below assemble each pixel in registers.
template <std::size_t Bytes>
std::uint32_t pixel_at(const std::uint8_t* p)
{
    std::uint32_t pixel = p[0];
    if constexpr (Bytes > 1)
        pixel |= static_cast<std::uint32_t>(p[1]) << 8;
    if constexpr (Bytes > 2)
        pixel |= static_cast<std::uint32_t>(p[2]) << 16;
    if constexpr (Bytes > 3)
        pixel |= static_cast<std::uint32_t>(p[3]) << 24;
    return pixel;
}

// The loops below keep every channel's shift, mask and table in locals of their own: the byte
// stores would otherwise have them read from memory again for every pixel. Each is a function of
// its own, never inlined, so that those locals keep to registers.

// Pixels whose four channels are each one of the pixel's bytes or absent: the bytes copied into
// place, as one word whose absent channels are masked out and set.
template <std::size_t Bytes>
[[gnu::noinline]] void copy_whole_bytes(const std::uint8_t* from, std::size_t count, const channel (&c)[4], std::uint8_t* to)
{
    std::size_t at[4];
    std::uint32_t keep = 0;
    std::uint32_t set = 0;
    for (int k = 0; k < 4; ++k)
    {
        at[k] = c[k].mask() == 0 ? 0 : c[k].shift() / 8;
        keep |= c[k].mask() << (8 * k);
        set |= c[k].fixed() << (8 * k);
    }
    const std::size_t a0 = at[0], a1 = at[1], a2 = at[2], a3 = at[3];
    for (std::size_t i = 0; i < count; ++i, from += Bytes, to += 4)
    {
        const std::uint32_t rgba = ((from[a0] | static_cast<std::uint32_t>(from[a1]) << 8 |
                                     static_cast<std::uint32_t>(from[a2]) << 16 |
                                     static_cast<std::uint32_t>(from[a3]) << 24) &
                                    keep) |
                                   set;
        to[0] = static_cast<std::uint8_t>(rgba);
        to[1] = static_cast<std::uint8_t>(rgba >> 8);
        to[2] = static_cast<std::uint8_t>(rgba >> 16);
        to[3] = static_cast<std::uint8_t>(rgba >> 24);
    }
}

// Pixels whose four channels are each a byte of their own or absent: shifts and masks alone.
template <std::size_t Bytes>
[[gnu::noinline]] void copy_byte_channels(const std::uint8_t* from, std::size_t count, const channel (&c)[4], std::uint8_t* to)
{
    const unsigned s0 = c[0].shift(), s1 = c[1].shift(), s2 = c[2].shift(), s3 = c[3].shift();
    const std::uint32_t m0 = c[0].mask(), m1 = c[1].mask(), m2 = c[2].mask(), m3 = c[3].mask();
    const std::uint32_t f0 = c[0].fixed(), f1 = c[1].fixed(), f2 = c[2].fixed(), f3 = c[3].fixed();
    for (std::size_t i = 0; i < count; ++i, from += Bytes, to += 4)
    {
        const std::uint32_t pixel = pixel_at<Bytes>(from);
        to[0] = static_cast<std::uint8_t>(((pixel >> s0) & m0) | f0);
        to[1] = static_cast<std::uint8_t>(((pixel >> s1) & m1) | f1);
        to[2] = static_cast<std::uint8_t>(((pixel >> s2) & m2) | f2);
        to[3] = static_cast<std::uint8_t>(((pixel >> s3) & m3) | f3);
    }
}

// Pixels whose four channels each have a table.
template <std::size_t Bytes>
[[gnu::noinline]] void look_up_channels(const std::uint8_t* from, std::size_t count, const channel (&c)[4], std::uint8_t* to)
{
    const unsigned s0 = c[0].shift(), s1 = c[1].shift(), s2 = c[2].shift(), s3 = c[3].shift();
    const std::uint32_t m0 = c[0].mask(), m1 = c[1].mask(), m2 = c[2].mask(), m3 = c[3].mask();
    const std::uint8_t *t0 = c[0].table(), *t1 = c[1].table(), *t2 = c[2].table(), *t3 = c[3].table();
    for (std::size_t i = 0; i < count; ++i, from += Bytes, to += 4)
    {
        const std::uint32_t pixel = pixel_at<Bytes>(from);
        to[0] = t0[(pixel >> s0) & m0];
        to[1] = t1[(pixel >> s1) & m1];
        to[2] = t2[(pixel >> s2) & m2];
        to[3] = t3[(pixel >> s3) & m3];
    }
}

// Pixels of one or two bytes whose channels, but for at most one, each lie within one byte: a
// table for each byte of the RGBA that its bits give (the absent channels' values in the first),
// or'ed together, and the one channel across both bytes looked up on its own.
template <std::size_t Bytes>
[[gnu::noinline]] bool look_up_bytes(const std::uint8_t* from, std::size_t count, const channel (&c)[4], std::uint8_t* to)
{
    static_assert(Bytes <= 2, "a table for each byte");
    int across = -1;
    for (int k = 0; k < 4; ++k)
    {
        const std::uint32_t mask = c[k].mask() << c[k].shift();
        if ((mask & 0xFFu) != 0 && (mask >> 8) != 0)
        {
            if (across >= 0)
                return false;
            across = k;
        }
    }
    std::uint32_t of_byte[Bytes][256] = {};
    for (int k = 0; k < 4; ++k)
    {
        if (k == across)
            continue;
        const std::size_t b = c[k].shift() / 8 < Bytes ? c[k].shift() / 8 : 0;
        for (std::uint32_t v = 0; v < 256; ++v)
            of_byte[b][v] |= static_cast<std::uint32_t>(c[k].table()[((v << (8 * b)) >> c[k].shift()) & c[k].mask()])
                             << (8 * k);
    }
    const std::uint32_t* low = of_byte[0];
    const std::uint32_t* high = of_byte[Bytes - 1];
    const std::uint8_t* across_table = c[across < 0 ? 0 : across].table();
    const unsigned across_shift = across < 0 ? 0 : c[across].shift();
    const std::uint32_t across_mask = across < 0 ? 0 : c[across].mask();
    const unsigned across_place = across < 0 ? 0 : 8 * static_cast<unsigned>(across);
    for (std::size_t i = 0; i < count; ++i, from += Bytes, to += 4)
    {
        std::uint32_t rgba = low[from[0]];
        if constexpr (Bytes == 2)
        {
            rgba |= high[from[1]];
            if (across >= 0)
                rgba |= static_cast<std::uint32_t>(across_table[(pixel_at<2>(from) >> across_shift) & across_mask])
                        << across_place;
        }
        to[0] = static_cast<std::uint8_t>(rgba);
        to[1] = static_cast<std::uint8_t>(rgba >> 8);
        to[2] = static_cast<std::uint8_t>(rgba >> 16);
        to[3] = static_cast<std::uint8_t>(rgba >> 24);
    }
    return true;
}

template <std::size_t Bytes>
[[gnu::noinline]] void scale_channels(const std::uint8_t* from, std::size_t count, const channel (&c)[4], std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i, from += Bytes, to += 4)
    {
        const std::uint32_t pixel = pixel_at<Bytes>(from);
        for (int k = 0; k < 4; ++k)
            to[k] = c[k].of(pixel);
    }
}

template <std::size_t Bytes>
void decode_masked(const std::uint8_t* from, std::size_t count, const channel (&c)[4], std::uint8_t* to)
{
    if (c[0].whole_byte() && c[1].whole_byte() && c[2].whole_byte() && c[3].whole_byte())
        copy_whole_bytes<Bytes>(from, count, c, to);
    else if (c[0].byte_sized() && c[1].byte_sized() && c[2].byte_sized() && c[3].byte_sized())
        copy_byte_channels<Bytes>(from, count, c, to);
    else if (c[0].table() && c[1].table() && c[2].table() && c[3].table())
    {
        if constexpr (Bytes <= 2)
        {
            if (look_up_bytes<Bytes>(from, count, c, to))
                return;
        }
        look_up_channels<Bytes>(from, count, c, to);
    }
    else
        scale_channels<Bytes>(from, count, c, to);
}

// 5-6-5 colour to 8 bits a channel.
void expand_565(std::uint32_t c, std::uint8_t* rgb)
{
    rgb[0] = dxt_to_8_bits((c >> 11) & 31u, 5);
    rgb[1] = dxt_to_8_bits((c >> 5) & 63u, 6);
    rgb[2] = dxt_to_8_bits(c & 31u, 5);
}

// The 16 RGBA pixels of an 8-byte colour block. DXT1 blocks whose first colour is not above the
// second have three colours and transparent black; DXT3 and DXT5 blocks always have four.
void colour_block(const std::uint8_t* block, bool dxt1, std::uint8_t* pixels)
{
    const std::uint32_t c0 = u16_at(block);
    const std::uint32_t c1 = u16_at(block + 2);
    std::uint8_t colours[4][4] = {};
    expand_565(c0, colours[0]);
    expand_565(c1, colours[1]);
    colours[0][3] = colours[1][3] = colours[2][3] = colours[3][3] = 255;
    for (int k = 0; k < 3; ++k)
    {
        const int a = colours[0][k];
        const int b = colours[1][k];
        if (!dxt1 || c0 > c1)
        {
            colours[2][k] = static_cast<std::uint8_t>((2 * a + b) / 3);
            colours[3][k] = static_cast<std::uint8_t>((a + 2 * b) / 3);
        }
        else
        {
            colours[2][k] = static_cast<std::uint8_t>((a + b) / 2);
            colours[3][k] = 0;
        }
    }
    if (dxt1 && c0 <= c1)
        colours[3][3] = 0;
    const std::uint32_t indices = u32_at(block + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(pixels + 4 * i, colours[(indices >> (2 * i)) & 3u], 4);
}

// DXT3 alpha: 4 bits a pixel.
void explicit_alpha_block(const std::uint8_t* block, std::uint8_t* pixels)
{
    for (int i = 0; i < 16; ++i)
        pixels[4 * i + 3] = dxt_to_8_bits((block[i / 2] >> (4 * (i % 2))) & 15u, 4);
}

// DXT5 alpha: two end points and 3-bit indices into eight steps between them, or six steps and 0
// and 255 when the first is not above the second.
void interpolated_alpha_block(const std::uint8_t* block, std::uint8_t* pixels)
{
    std::uint8_t alpha[8];
    const int a0 = alpha[0] = block[0];
    const int a1 = alpha[1] = block[1];
    if (a0 > a1)
    {
        for (int i = 2; i < 8; ++i)
            alpha[i] = static_cast<std::uint8_t>(((8 - i) * a0 + (i - 1) * a1) / 7);
    }
    else
    {
        for (int i = 2; i < 6; ++i)
            alpha[i] = static_cast<std::uint8_t>(((6 - i) * a0 + (i - 1) * a1) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
    }
    std::uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        pixels[4 * i + 3] = alpha[(indices >> (3 * i)) & 7u];
}

// The block codes read here, as the kind decode_blocks takes: 1, 3 or 5 for DXT1, DXT3 or DXT5; 0
// for any other code.
int block_kind(const std::uint8_t* code)
{
    if (std::memcmp(code, "DXT1", 4) == 0)
        return 1;
    if (std::memcmp(code, "DXT3", 4) == 0)
        return 3;
    if (std::memcmp(code, "DXT5", 4) == 0)
        return 5;
    return 0;
}

// DXT1 blocks are colours alone; DXT3 and DXT5 blocks put 8 bytes of alpha before them.
std::size_t block_bytes(int kind)
{
    return kind == 1 ? 8 : 16;
}

void decode_blocks(const std::uint8_t* data, int kind, decoded_texture& out)
{
    const std::size_t size = block_bytes(kind);
    const int across = (out.width + 3) / 4;
    const int down = (out.height + 3) / 4;
    std::uint8_t pixels[16 * 4];
    for (int by = 0; by < down; ++by)
    {
        for (int bx = 0; bx < across; ++bx)
        {
            const std::uint8_t* block =
                data + (static_cast<std::size_t>(by) * static_cast<std::size_t>(across) + static_cast<std::size_t>(bx)) *
                           size;
            colour_block(kind == 1 ? block : block + 8, kind == 1, pixels);
            if (kind == 3)
                explicit_alpha_block(block, pixels);
            else if (kind == 5)
                interpolated_alpha_block(block, pixels);
            // Blocks at the right and bottom edges reach past the image; only its own pixels are kept.
            for (int y = 0; y < 4 && by * 4 + y < out.height; ++y)
                for (int x = 0; x < 4 && bx * 4 + x < out.width; ++x)
                    std::memcpy(out.rgba.data() + (static_cast<std::size_t>(by * 4 + y) * static_cast<std::size_t>(out.width) +
                                                   static_cast<std::size_t>(bx * 4 + x)) *
                                                      4,
                                pixels + 4 * (4 * y + x), 4);
        }
    }
}
}  // namespace

std::size_t dds_block_bytes(const std::uint8_t* code)
{
    const int kind = block_kind(code);
    return kind == 0 ? 0 : block_bytes(kind);
}

bool decode_dds(const std::uint8_t* bytes, std::size_t size, const texture_claim& claim, decoded_texture& out,
                std::string& out_why)
{
    out = decoded_texture{};
    // The claim was read from these bytes and judged: the header is whole, the sides fit an int's
    // count of RGBA bytes and the file holds bytes_needed, the first mip included.
    if (claim.format != texture_format::dds || size < 128 || size < claim.bytes_needed || claim.width < 1 ||
        claim.height < 1)
    {
        out_why = "is no DDS image whose header was judged";
        return false;
    }
    const std::uint32_t flags = u32_at(bytes + 80);
    const std::uint8_t* data = bytes + 128;
    out.width = static_cast<int>(claim.width);
    out.height = static_cast<int>(claim.height);
    const std::size_t pixel_count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    if ((flags & pf_four_cc) != 0)
    {
        const std::uint8_t* code = bytes + 84;
        const int kind = block_kind(code);
        if (kind == 0)
        {
            std::string shown;
            for (int i = 0; i < 4; ++i)
                shown += code[i] >= 0x20 && code[i] < 0x7F ? static_cast<char>(code[i]) : '?';
            out_why = "is a DDS image with the four-character code \"" + shown + "\", which the editor does not read";
            out = decoded_texture{};
            return false;
        }
        out.rgba.resize(pixel_count * 4);
        decode_blocks(data, kind, out);
        return true;
    }
    const std::uint32_t bits = u32_at(bytes + 88);
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
    {
        out_why = "is a DDS image of " + std::to_string(bits) + " bits a pixel, which the editor does not read";
        out = decoded_texture{};
        return false;
    }
    const bool alpha_mask = (flags & (pf_alpha_pixels | pf_alpha)) != 0;
    std::uint32_t masks[4] = {0, 0, 0, alpha_mask ? u32_at(bytes + 104) : 0};
    if ((flags & pf_luminance) != 0)
        masks[0] = masks[1] = masks[2] = u32_at(bytes + 92);
    else if ((flags & pf_rgb) != 0)
    {
        masks[0] = u32_at(bytes + 92);
        masks[1] = u32_at(bytes + 96);
        masks[2] = u32_at(bytes + 100);
    }
    else if ((flags & pf_alpha) == 0)
    {
        out_why = "is a DDS image of no pixel format the editor reads";
        out = decoded_texture{};
        return false;
    }
    const channel channels[4] = {channel(masks[0], bits, 0), channel(masks[1], bits, 0), channel(masks[2], bits, 0),
                                 channel(masks[3], bits, 255)};
    // Rows are packed: a pitch in the header that says otherwise is not followed.
    out.rgba.resize(pixel_count * 4);
    std::uint8_t* to = out.rgba.data();
    switch (bits)
    {
    case 8: decode_masked<1>(data, pixel_count, channels, to); break;
    case 16: decode_masked<2>(data, pixel_count, channels, to); break;
    case 24: decode_masked<3>(data, pixel_count, channels, to); break;
    default: decode_masked<4>(data, pixel_count, channels, to); break;
    }
    return true;
}
