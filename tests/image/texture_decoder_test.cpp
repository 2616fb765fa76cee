// The texture decoders into 8-bit RGBA, without GL: DDS blocks and masks of our own reader, PNG of
// every colour type through libpng, JPEG through libjpeg-turbo, and the files each refuses.
#include "image/texture_file.h"
#include "jpeg_encoder.h"
#include "scene/image_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using support::bytes;
using support::put_le;
using rgba = std::array<int, 4>;

bytes read_file(const std::string& name)
{
    std::ifstream in(std::string(ZV_IMAGE_FILES) + "/" + name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Claims, judges and decodes as the texture cache does.
bool decode(const bytes& file, decoded_texture& out, std::string& why)
{
    texture_claim claim;
    if (!read_texture_claim(file.data(), file.size(), claim))
    {
        why = "no claim";
        return false;
    }
    // Formats without a decoder have no sides to judge: decode_texture refuses them by name.
    if (texture_format_decoded(claim.format) && judge_texture_claim(claim, file.size(), 16384) != texture_verdict::decode)
    {
        why = "judged not to be decoded: claims " + std::to_string(claim.width) + " x " + std::to_string(claim.height) +
              " pixels in " + std::to_string(claim.bytes_needed) + " bytes, in a file of " + std::to_string(file.size());
        return false;
    }
    return decode_texture(file.data(), file.size(), claim, out, why);
}

rgba pixel(const decoded_texture& image, int x, int y)
{
    const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                                 static_cast<std::size_t>(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A DDS of `width` x `height` with four-character code `code` whose pixel bytes are `data`.
bytes dds_blocks(std::uint32_t width, std::uint32_t height, const char* code, const bytes& data)
{
    bytes out = support::dds_file(width, height, data.size(), true);
    std::memcpy(out.data() + 84, code, 4);
    std::copy(data.begin(), data.end(), out.begin() + 128);
    return out;
}

// An uncompressed DDS with pixel-format `flags`, `bits` a pixel and the masks given.
bytes dds_masked(std::uint32_t width, std::uint32_t height, std::uint32_t flags, std::uint32_t bits,
                 std::array<std::uint32_t, 4> masks, const bytes& data)
{
    bytes out = support::dds_file(width, height, data.size());
    put_le(out, 80, flags);
    put_le(out, 88, bits);
    for (std::size_t i = 0; i < 4; ++i)
        put_le(out, 92 + 4 * i, masks[i]);
    std::copy(data.begin(), data.end(), out.begin() + 128);
    return out;
}

// Colours red (0xF800) and blue (0x001F), or the other way round, and pixel i taking index i % 4.
bytes colour_block(std::uint16_t c0, std::uint16_t c1)
{
    return {static_cast<std::uint8_t>(c0), static_cast<std::uint8_t>(c0 >> 8), static_cast<std::uint8_t>(c1),
            static_cast<std::uint8_t>(c1 >> 8), 0xE4, 0xE4, 0xE4, 0xE4};
}

bytes joined(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}  // namespace

// Each block format's colours and alpha steps, as the editor shows them: 5-6-5 colours
// rounded to 8 bits, thirds (or a half and transparent black in DXT1's three-colour blocks), 4-bit
// alpha and DXT5's eight or six steps between two end points.
TEST(DdsDecoderTest, BlocksDecodeToTheirColoursAndAlphaSteps)
{
    const bytes dxt3_alpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};  // nibbles 0 ... 15
    // End points 255 and 0 (eight steps), pixel i taking index i % 8, in 3-bit fields.
    auto dxt5_alpha = [](std::uint8_t a0, std::uint8_t a1) {
        bytes out = {a0, a1};
        std::uint64_t indices = 0;
        for (int i = 0; i < 16; ++i)
            indices |= static_cast<std::uint64_t>(i % 8) << (3 * i);
        for (int i = 0; i < 6; ++i)
            out.push_back(static_cast<std::uint8_t>(indices >> (8 * i)));
        return out;
    };
    const struct
    {
        const char* what;
        bytes file;
        std::vector<rgba> first_pixels;  // pixels 0, 1, 2, ... of the top row, then the next rows
    } cases[] = {
        {"a four-colour DXT1 block", dds_blocks(4, 4, "DXT1", colour_block(0xF800, 0x001F)),
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"a three-colour DXT1 block", dds_blocks(4, 4, "DXT1", colour_block(0x001F, 0xF800)),
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"a DXT3 block", dds_blocks(4, 4, "DXT3", joined(dxt3_alpha, colour_block(0x001F, 0xF800))),
         {{0, 0, 255, 0}, {255, 0, 0, 17}, {85, 0, 170, 34}, {170, 0, 85, 51}, {0, 0, 255, 68}, {255, 0, 0, 85},
          {85, 0, 170, 102}, {170, 0, 85, 119}, {0, 0, 255, 136}, {255, 0, 0, 152}, {85, 0, 170, 169},
          {170, 0, 85, 186}, {0, 0, 255, 203}, {255, 0, 0, 220}, {85, 0, 170, 237}, {170, 0, 85, 254}}},
        {"a DXT5 block of eight steps", dds_blocks(4, 4, "DXT5", joined(dxt5_alpha(255, 0), colour_block(0x07E0, 0))),
         {{0, 255, 0, 255}, {0, 0, 0, 0}, {0, 170, 0, 218}, {0, 85, 0, 182}, {0, 255, 0, 145}, {0, 0, 0, 109},
          {0, 170, 0, 72}, {0, 85, 0, 36}}},
        {"a DXT5 block of six steps", dds_blocks(4, 4, "DXT5", joined(dxt5_alpha(0, 255), colour_block(0x07E0, 0))),
         {{0, 255, 0, 0}, {0, 0, 0, 255}, {0, 170, 0, 51}, {0, 85, 0, 102}, {0, 255, 0, 153}, {0, 0, 0, 204},
          {0, 170, 0, 0}, {0, 85, 0, 255}}},
        {"32-bit BGRA, as the sample data stores it",
         dds_masked(2, 1, 0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {50, 100, 200, 128, 1, 2, 3, 4}),
         {{200, 100, 50, 128}, {3, 2, 1, 4}}},
        {"32 bits without alpha", dds_masked(1, 1, 0x40, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {50, 100, 200, 0}),
         {{200, 100, 50, 255}}},
        {"24-bit BGR", dds_masked(2, 1, 0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {50, 100, 200, 1, 2, 3}),
         {{200, 100, 50, 255}, {3, 2, 1, 255}}},
        // The alpha mask lies beyond the pixel's 24 bits, so there is no alpha.
        {"24-bit BGR with an alpha mask above its bits",
         dds_masked(2, 1, 0x41, 24, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {50, 100, 200, 1, 2, 3}),
         {{200, 100, 50, 255}, {3, 2, 1, 255}}},
        {"32-bit RGBA", dds_masked(1, 1, 0x41, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {50, 100, 200, 7}),
         {{50, 100, 200, 7}}},
        {"16 bits of 8-bit channels off the byte boundaries",
         dds_masked(1, 1, 0x41, 16, {0x0FF0, 0, 0, 0xF000}, {0x34, 0x12}), {{0x23, 0, 0, 17}}},
        {"32-bit 10-10-10 without alpha", dds_masked(1, 1, 0x40, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0},
                                                     {0xFF, 0x03, 0x00, 0x20}),
         {{128, 0, 255, 255}}},
        {"16-bit 5-6-5", dds_masked(2, 1, 0x40, 16, {0xF800, 0x07E0, 0x001F, 0}, {0x1F, 0xF8, 0xE0, 0x07}),
         {{255, 0, 255, 255}, {0, 255, 0, 255}}},
        {"16-bit 4-4-4-4 with alpha", dds_masked(1, 1, 0x41, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x9F, 0x70}),
         {{0, 153, 255, 119}}},
        {"8-bit luminance", dds_masked(2, 1, 0x20000, 8, {0xFF, 0, 0, 0}, {0, 90}), {{0, 0, 0, 255}, {90, 90, 90, 255}}},
        {"8-bit alpha alone", dds_masked(1, 1, 0x2, 8, {0, 0, 0, 0xFF}, {77}), {{0, 0, 0, 77}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        decoded_texture image;
        std::string why;
        const bool decoded = decode(c.file, image, why);
        EXPECT_TRUE(decoded) << why;
        if (!decoded)
            continue;
        const auto width = static_cast<std::size_t>(image.width);
        for (std::size_t i = 0; i < c.first_pixels.size(); ++i)
            EXPECT_EQ(pixel(image, static_cast<int>(i % width), static_cast<int>(i / width)), c.first_pixels[i])
                << "pixel " << i;
    }
}

// Only the first face's first mip is read, and blocks at the edges of a side that is no multiple of
// four give only the image's own pixels.
TEST(DdsDecoderTest, FirstFaceOfAnyWidthIsRead)
{
    bytes cube = support::dds_file(4, 4, 6 * 64);
    put_le(cube, 112, 0x200 | 0xFC00);
    std::fill(cube.begin() + 128 + 64, cube.end(), 0x10);  // the later faces
    decoded_texture image;
    std::string why;
    ASSERT_TRUE(decode(cube, image, why)) << why;
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(pixel(image, 3, 3), (rgba{255, 255, 255, 255}));

    bytes blocks;
    for (int i = 0; i < 4; ++i)
        blocks = joined(blocks, colour_block(0xF800, 0x001F));
    ASSERT_TRUE(decode(dds_blocks(6, 5, "DXT1", blocks), image, why)) << why;
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.rgba.size(), 6u * 5 * 4);
    EXPECT_EQ(pixel(image, 4, 4), (rgba{255, 0, 0, 255}));  // pixel 0 of the last block
    EXPECT_EQ(pixel(image, 5, 4), (rgba{0, 0, 255, 255}));
}

// Pixels of one or two bytes are decoded through a table for each byte, wider ones channel by
// channel: every value of a short pixel gives the colour that it gives held in 32 bits.
TEST(DdsDecoderTest, ShortPixelsDecodeAsTheSameValuesInWidePixels)
{
    const struct
    {
        const char* what;
        std::uint32_t bits;
        std::array<std::uint32_t, 4> masks;
    } cases[] = {
        {"16-bit 4-4-4-4", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"16-bit 5-6-5, green across both bytes", 16, {0xF800, 0x07E0, 0x001F, 0}},
        {"16-bit 1-5-5-5", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}},
        {"16-bit luminance, across both bytes", 16, {0xFFFF, 0, 0, 0}},
        {"16-bit luminance and alpha", 16, {0x00FF, 0, 0, 0xFF00}},
        {"8-bit 3-3-2", 8, {0xE0, 0x1C, 0x03, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::uint32_t values = std::uint32_t{1} << c.bits;
        const std::size_t pixel_bytes = c.bits / 8;
        bytes narrow(values * pixel_bytes);
        bytes wide(values * 4, 0);
        for (std::uint32_t v = 0; v < values; ++v)
            for (std::size_t i = 0; i < pixel_bytes; ++i)
                narrow[v * pixel_bytes + i] = wide[v * 4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
        const bool luminance = c.masks[1] == 0 && c.masks[0] != 0;
        const std::uint32_t flags = (luminance ? 0x20000 : 0x40) | (c.masks[3] != 0 ? 0x1 : 0);
        const std::uint32_t side = c.bits == 16 ? 256 : 16;
        decoded_texture short_pixels;
        decoded_texture wide_pixels;
        std::string why;
        const bool decoded = decode(dds_masked(side, side, flags, c.bits, c.masks, narrow), short_pixels, why) &&
                             decode(dds_masked(side, side, flags, 32, c.masks, wide), wide_pixels, why);
        EXPECT_TRUE(decoded) << why;
        EXPECT_EQ(short_pixels.rgba.size(), wide_pixels.rgba.size());
        if (!decoded || short_pixels.rgba.size() != wide_pixels.rgba.size())
            continue;
        // The first value that differs is told alone, and the next case still runs.
        for (std::uint32_t v = 0; v < values; ++v)
        {
            const rgba short_pixel = pixel(short_pixels, static_cast<int>(v % side), static_cast<int>(v / side));
            const rgba wide_pixel = pixel(wide_pixels, static_cast<int>(v % side), static_cast<int>(v / side));
            EXPECT_EQ(short_pixel, wide_pixel) << "value " << v;
            if (short_pixel != wide_pixel)
                break;
        }
    }
}

// A channel of any width spans 0 ... 255: all its bits set is full (an opaque 1-bit alpha is 255),
// and every value comes out as the nearest of its share of 255.
TEST(DdsDecoderTest, ChannelsOfEveryWidthScaleToTheNearestOfTheWholeRange)
{
    for (unsigned bits : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u, 16u})
    {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const std::uint32_t largest = (std::uint32_t{1} << bits) - 1;
        const std::uint32_t values = std::min<std::uint32_t>(largest + 1, 1024);
        bytes pixels(values * 4, 0);
        for (std::uint32_t i = 0; i < values; ++i)
        {
            const std::uint32_t v = i == values - 1 ? largest : i;
            for (std::size_t b = 0; b < 4; ++b)
                pixels[i * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
        }
        // The channel as alpha, the other three absent.
        decoded_texture image;
        std::string why;
        const bool decoded =
            decode(dds_masked(static_cast<int>(values), 1, 0x41, 32, {0, 0, 0, largest}, pixels), image, why);
        EXPECT_TRUE(decoded) << why;
        if (!decoded)
            continue;
        // The first value off is told alone, and the next width still runs.
        for (std::uint32_t i = 0; i < values; ++i)
        {
            const std::uint32_t v = i == values - 1 ? largest : i;
            const double exact = 255.0 * v / largest;
            const int alpha = pixel(image, static_cast<int>(i), 0)[3];
            EXPECT_LE(std::abs(alpha - exact), 0.5) << "value " << v;
            if (std::abs(alpha - exact) > 0.5)
                break;
        }
        EXPECT_EQ(pixel(image, static_cast<int>(values - 1), 0)[3], 255);
    }
}

TEST(DdsDecoderTest, PixelFormatsWithoutAReaderAreRefusedByName)
{
    const struct
    {
        const char* what;
        bytes file;
        const char* why;
    } cases[] = {
        {"DX10", dds_blocks(4, 4, "DX10", bytes(16, 0)),
         "is a DDS image with the four-character code \"DX10\", which the editor does not read"},
        {"ATI2", dds_blocks(4, 4, "ATI2", bytes(16, 0)),
         "is a DDS image with the four-character code \"ATI2\", which the editor does not read"},
        // BC4 blocks are 8 bytes, as DXT1's are: a whole file is refused for its code, not as one cut
        // short; and a file of a code the editor does not read is refused for it, however short.
        {"ATI1, 64 x 48 in 192 blocks of 8 bytes", dds_blocks(64, 48, "ATI1", bytes(192 * 8, 0)),
         "is a DDS image with the four-character code \"ATI1\", which the editor does not read"},
        {"BC4U", dds_blocks(8, 8, "BC4U", bytes(4 * 8, 0)),
         "is a DDS image with the four-character code \"BC4U\", which the editor does not read"},
        {"BC4S", dds_blocks(8, 8, "BC4S", bytes(4 * 8, 0)),
         "is a DDS image with the four-character code \"BC4S\", which the editor does not read"},
        {"ATI2 of 8 x 8 in one block of its four", dds_blocks(8, 8, "ATI2", bytes(16, 0)),
         "is a DDS image with the four-character code \"ATI2\", which the editor does not read"},
        {"12 bits", dds_masked(2, 2, 0x40, 12, {0xF00, 0xF0, 0xF, 0}, bytes(8, 0)),
         "is a DDS image of 12 bits a pixel, which the editor does not read"},
        {"no channel flags", dds_masked(1, 1, 0x200, 32, {0, 0, 0, 0}, bytes(4, 0)),
         "is a DDS image of no pixel format the editor reads"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        decoded_texture image;
        std::string why;
        EXPECT_FALSE(decode(c.file, image, why));
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(image.rgba.empty());
    }
}

// Every PNG colour type and depth comes out as the same 8-bit RGBA, without a gamma transform
// (ImageMagick writes a gAMA chunk into each file).
TEST(PngDecoderTest, EveryColourTypeDecodesToTheSamePixels)
{
    const std::vector<rgba> reference = {
        {255, 0, 0, 255},    {0, 255, 0, 255},     {0, 0, 255, 255},   {255, 255, 0, 255}, {0, 255, 255, 255},
        {200, 100, 50, 255}, {10, 20, 30, 255},    {255, 255, 255, 255}, {0, 0, 0, 255},   {128, 64, 32, 255},
        {1, 2, 3, 255},      {250, 200, 150, 255}, {77, 88, 99, 255},  {255, 0, 255, 255}, {40, 80, 120, 255},
    };
    std::vector<rgba> transparent = reference;
    transparent[8] = {0, 0, 0, 0};
    std::vector<rgba> gray;
    for (int v : {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 150, 200, 250, 255})
        gray.push_back({v, v, v, 255});
    const struct
    {
        const char* name;
        const std::vector<rgba>& pixels;
        int width;
    } cases[] = {
        {"rgb8.png", reference, 5},       {"palette.png", reference, 5}, {"rgb16.png", reference, 5},
        {"interlaced.png", reference, 5}, {"gray8.png", gray, 5},        {"palette_transparent.png", transparent, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        decoded_texture image;
        std::string why;
        const bool decoded = decode(read_file(c.name), image, why);
        EXPECT_TRUE(decoded) << why;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, 3);
        if (!decoded || image.width != c.width || image.height != 3)
            continue;
        for (std::size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(pixel(image, static_cast<int>(i % 5), static_cast<int>(i / 5)), c.pixels[i]) << "pixel " << i;
    }
    decoded_texture image;
    std::string why;
    ASSERT_TRUE(decode(read_file("gray2.png"), image, why)) << why;
    ASSERT_EQ(image.width, 4);
    EXPECT_EQ(pixel(image, 1, 0), (rgba{85, 85, 85, 255}));
    EXPECT_EQ(pixel(image, 2, 0), (rgba{170, 170, 170, 255}));
}

TEST(PngDecoderTest, BrokenFilesAreRefusedWithLibpngsReason)
{
    const bytes whole = support::png_file(3, 2, true, {200, 100, 50});
    bytes bad_crc = whole;
    bad_crc[29] ^= 1;  // a byte of the IHDR chunk's checksum
    const struct
    {
        const char* what;
        bytes file;
    } cases[] = {
        {"cut inside its data", bytes(whole.begin(), whole.end() - 20)},
        {"a critical chunk's checksum wrong", bad_crc},
        {"no data at all", support::png_file(3, 2, false)},
    };
    decoded_texture image;
    std::string why;
    ASSERT_TRUE(decode(whole, image, why)) << why;
    EXPECT_EQ(pixel(image, 2, 1), (rgba{200, 100, 50, 255}));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode(c.file, image, why));
        EXPECT_EQ(why.rfind("does not decode as a PNG image: ", 0), 0u) << why;
        EXPECT_TRUE(image.rgba.empty());
    }
}

// JPEG decoders round differently, so a solid colour is compared within a small tolerance.
TEST(JpegDecoderTest, ColourGrayAndProgressiveFilesDecodeNearTheirColour)
{
    const struct
    {
        const char* name;
        rgba colour;
    } cases[] = {
        {"baseline.jpg", {200, 100, 50, 255}},
        {"progressive.jpg", {200, 100, 50, 255}},
        {"gray.jpg", {90, 90, 90, 255}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        decoded_texture image;
        std::string why;
        const bool decoded = decode(read_file(c.name), image, why);
        EXPECT_TRUE(decoded) << why;
        EXPECT_EQ(image.width, 16);
        EXPECT_EQ(image.height, 16);
        if (!decoded || image.width != 16 || image.height != 16)
            continue;
        for (int y = 0; y < 16; y += 5)
            for (int x = 0; x < 16; x += 5)
                for (std::size_t k = 0; k < 4; ++k)
                    EXPECT_NEAR(pixel(image, x, y)[k], c.colour[k], 3) << x << ", " << y << " channel " << k;
    }
}

TEST(JpegDecoderTest, CmykAndBrokenFilesAreRefused)
{
    decoded_texture image;
    std::string why;
    EXPECT_FALSE(decode(read_file("cmyk.jpg"), image, why));
    EXPECT_EQ(why, "is a CMYK JPEG image, which the editor does not read");
    // A frame header with no scan after it.
    EXPECT_FALSE(decode(support::jpeg_header(8, 8), image, why));
    EXPECT_EQ(why.rfind("does not decode as a JPEG image: ", 0), 0u) << why;
    EXPECT_TRUE(image.rgba.empty());
}

namespace
{
// A `width` x `height` JPEG of noise, of one component (gray) or three (RGB); a progressive one by
// libjpeg's own scans or by `scans` when given.
bytes jpeg_of_noise(int width, int height, int components, bool progressive,
                    const std::vector<jpeg_scan_info>& scans = {})
{
    std::uint32_t seed = 1;
    const auto noise = [&seed, width, components](int, std::uint8_t* row) {
        for (int i = 0; i < width * components; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            row[i] = static_cast<std::uint8_t>(seed >> 24);
        }
    };
    return support::jpeg_encoded(width, height, components, progressive, noise, scans);
}

// The scans of a gray progressive file: the DC scan, then coefficients 1 to `split` each in a first
// scan and a refining one, then the rest in one scan: 2 x `split` + 2 scans.
std::vector<jpeg_scan_info> gray_scans(int split)
{
    std::vector<jpeg_scan_info> scans = {{1, {0, 0, 0, 0}, 0, 0, 0, 0}};
    for (int k = 1; k <= split; ++k)
    {
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, 1});
        scans.push_back({1, {0, 0, 0, 0}, k, k, 1, 0});
    }
    scans.push_back({1, {0, 0, 0, 0}, split + 1, 63, 0, 0});
    return scans;
}

bytes cut(const bytes& file, std::size_t size)
{
    return bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
}

// Where the first marker `code` at or after `from` starts (its 0xFF). The files searched hold no such
// pair in their segments' bytes before it.
std::size_t marker_at(const bytes& file, std::uint8_t code, std::size_t from = 0)
{
    for (std::size_t at = from; at + 1 < file.size(); ++at)
        if (file[at] == 0xFF && file[at + 1] == code)
            return at;
    ADD_FAILURE() << "no marker " << static_cast<int>(code) << " after offset " << from;
    return file.size();
}

bytes with_stray_bytes(bytes file, std::size_t at, const bytes& stray)
{
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), stray.begin(), stray.end());
    return file;
}
}  // namespace

// libjpeg fills in what a file's data lacks, with a warning; such a file is refused instead.
TEST(JpegDecoderTest, CorruptOrCutShortDataIsRefused)
{
    const bytes baseline = jpeg_of_noise(64, 64, 3, false);
    const bytes progressive = jpeg_of_noise(64, 64, 3, true);
    decoded_texture image;
    std::string why;
    ASSERT_TRUE(decode(baseline, image, why)) << why;
    ASSERT_TRUE(decode(progressive, image, why)) << why;
    const struct
    {
        const char* what;
        bytes file;
    } cases[] = {
        {"a baseline file cut in half", cut(baseline, baseline.size() / 2)},
        {"a baseline file without its end marker", cut(baseline, baseline.size() - 2)},
        {"a progressive file cut in half", cut(progressive, progressive.size() / 2)},
        {"a progressive file of bad codes, cut short", support::jpeg_progressive_cut_short(256, 256, 1, 398)},
        // Once a scan has begun, nothing tells stray bytes before a marker from a scan's data beyond
        // its codes: libjpeg skips both with the one warning.
        {"a progressive file whose first scan's data runs 16 bytes past its codes",
         with_stray_bytes(progressive, marker_at(progressive, 0xC4, marker_at(progressive, 0xDA)), bytes(16, 0x55))},
        {"a progressive file with stray bytes before its second scan",
         with_stray_bytes(progressive, marker_at(progressive, 0xDA, marker_at(progressive, 0xDA) + 2), {0x12, 0x34})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode(c.file, image, why));
        EXPECT_EQ(why.rfind("does not decode as a JPEG image: ", 0), 0u) << why;
        EXPECT_TRUE(image.rgba.empty());
    }
}

// Stray bytes between the header's segments, before the first scan, are skipped as libjpeg skips
// them: the file decodes as it does without them.
TEST(JpegDecoderTest, StrayBytesBetweenHeaderSegmentsAreSkipped)
{
    const bytes baseline = jpeg_of_noise(64, 64, 3, false);
    const bytes progressive = jpeg_of_noise(64, 64, 3, true);
    const struct
    {
        const char* what;
        const bytes& clean;
        bytes file;
    } cases[] = {
        {"a baseline file with two bytes after its JFIF segment", baseline,
         with_stray_bytes(baseline, marker_at(baseline, 0xDB), {0x12, 0x34})},
        {"a progressive file with a stuffed zero before its first scan", progressive,
         with_stray_bytes(progressive, marker_at(progressive, 0xDA), {0xFF, 0x00})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        decoded_texture clean;
        decoded_texture image;
        std::string why;
        const bool decoded = decode(c.clean, clean, why) && decode(c.file, image, why);
        EXPECT_TRUE(decoded) << why;
        if (!decoded)
            continue;
        EXPECT_EQ(image.width, clean.width);
        EXPECT_EQ(image.height, clean.height);
        EXPECT_TRUE(image.rgba == clean.rgba);
    }
}

// A file of several scans holds every coefficient of the image beside its pixels: 128 bytes for
// each 8 x 8 block of each component. Together they are held to the budget before any is made.
TEST(JpegDecoderTest, MultiScanFilesAreHeldToTheBudgetWithTheirCoefficients)
{
    const std::string held = "is a JPEG image of 8192 x 8192 pixels in several scans, whose decoding holds " +
                             std::to_string(8192ull * 8192 * 4 + 3ull * 1024 * 1024 * 128) + " bytes, more than the " +
                             std::to_string(decoded_budget) + " a compressed image may take";
    for (const int scans : {1, 99})
    {
        SCOPED_TRACE(std::to_string(scans) + " scans");
        decoded_texture image;
        std::string why;
        EXPECT_FALSE(decode(support::jpeg_progressive_cut_short(8192, 8192, scans, 398), image, why));
        EXPECT_EQ(why, held);
    }
}

// A progressive file may hold any number of scans, each a pass over the whole image; past the
// limit the file is refused instead of decoded.
TEST(JpegDecoderTest, FilesOfTooManyScansAreRefused)
{
    decoded_texture image;
    std::string why;
    const bytes at_limit = jpeg_of_noise(16, 16, 1, true, gray_scans((jpeg_scan_limit - 2) / 2));
    EXPECT_TRUE(decode(at_limit, image, why)) << why;
    const bytes beyond = jpeg_of_noise(16, 16, 1, true, gray_scans((jpeg_scan_limit - 2) / 2 + 1));
    EXPECT_FALSE(decode(beyond, image, why));
    EXPECT_EQ(why, "is a JPEG image of more than " + std::to_string(jpeg_scan_limit) +
                       " scans, which the editor does not read");
}

TEST(TextureDecoderTest, FormatsWithoutADecoderAreRefusedByName)
{
    const struct
    {
        bytes file;
        const char* why;
    } cases[] = {
        {support::bmp_file(3, 2, 24, support::bmp_data_bytes(3, 2, 24)), "is a BMP image, which the editor does not read"},
        {support::tga_file(2, 2, 2, 16), "is a TGA image, which the editor does not read"},
        {support::psd_file(2, 2, 12), "is a PSD image, which the editor does not read"},
        {support::hdr_file(2, 2, true), "is an HDR image, which the editor does not read"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        decoded_texture image;
        std::string why;
        EXPECT_FALSE(decode(c.file, image, why));
        EXPECT_EQ(why, c.why);
    }
}
