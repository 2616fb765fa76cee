// What a texture file's header claims, and which claims the texture cache refuses before decoding:
// every format told apart, sizes beyond the driver, beyond the file's bytes and beyond the decoding
// budget, and the formats the editor does not decode; and small whole images, which still load.
#include "scene/scene_fixture.h"

#include "gamedata/game_path.h"
#include "image_files.h"
#include "support/log_capture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

namespace
{
using support::bytes;
using support::rgb;

// Takes a copy and returns it with one byte changed, so a broken case can be derived from a
// builder's whole file.
bytes with(bytes file, std::size_t at, std::uint8_t value)
{
    file[at] = value;
    return file;
}

// Shrinks the copy to cut a header short; a larger size would pad it with zeros instead.
bytes cut(bytes file, std::size_t size)
{
    file.resize(size);
    return file;
}

bytes joined(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Verdicts are compared as names, so a mismatch prints readable text; "?" covers any value outside
// the four cases.
const char* name_of(texture_verdict v)
{
    switch (v)
    {
    case texture_verdict::decode: return "decode";
    case texture_verdict::beyond_driver: return "beyond_driver";
    case texture_verdict::beyond_file: return "beyond_file";
    case texture_verdict::beyond_budget: return "beyond_budget";
    }
    return "?";
}

void write_file(const std::filesystem::path& path, const bytes& file)
{
    // The stream is temporary and closes at the end of the statement, so the file is complete
    // before any lookup reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// A known colour, checked again in the decoded texel of the small PNG.
constexpr rgb colour{200, 100, 50};
}  // namespace

TEST(TextureClaimTest, HeadersOfEveryDecodedFormatAreReadAndJudgedBeforeDecoding)
{
    // The driver's side limit passed to the judge. With it, 16384 x 16384 and 8192 x 8193 pass the
    // side check but fail the budget, while 0x80000000, 0x10000 and 65535 fail the side check.
    constexpr long long largest = 16384;
    const bytes jpeg = support::jpeg_header(640, 480);
    // Drops the header's first two bytes and puts a seven-byte prefix in their place, so the
    // reader has to skip bytes that are not markers before it reaches the frame header it
    // measures.
    const bytes jpeg_padded = joined({0xFF, 0xFF, 0xD8, 0x00, 0x00, 0xFF, 0xFF}, bytes(jpeg.begin() + 2, jpeg.end()));
    const struct
    {
        const char* what;
        bytes file;
        texture_format format;
        long long width;
        long long height;
        texture_verdict verdict;
    } cases[] = {
        {"a PNG of 16384 x 16384", support::png_file(16384, 16384, false), texture_format::png, 16384, 16384,
         texture_verdict::beyond_budget},
        {"a PNG claiming 0x80000000 x 3", support::png_file(0x80000000u, 3, false), texture_format::png,
         0x80000000LL, 3, texture_verdict::beyond_driver},
        {"a PNG of width 0", support::png_file(0, 3, false), texture_format::png, 0, 3,
         texture_verdict::beyond_driver},
        {"a whole 3 x 2 PNG", support::png_file(3, 2, true, colour), texture_format::png, 3, 2,
         texture_verdict::decode},
        {"a DDS of 0x10000 x 0x10000", support::dds_file(0x10000, 0x10000, 64, true), texture_format::dds, 0x10000,
         0x10000, texture_verdict::beyond_driver},
        {"a 64 x 64 DDS in 192 bytes", support::dds_file(64, 64, 64), texture_format::dds, 64, 64,
         texture_verdict::beyond_file},
        {"a whole 8 x 4 DXT1 DDS", support::dds_file(8, 4, 16, true), texture_format::dds, 8, 4,
         texture_verdict::decode},
        {"a JPEG claiming 65535 x 65535", support::jpeg_header(65535, 65535), texture_format::jpeg, 65535, 65535,
         texture_verdict::beyond_driver},
        {"a JPEG of 8192 x 8193", support::jpeg_header(8192, 8193), texture_format::jpeg, 8192, 8193,
         texture_verdict::beyond_budget},
        {"a JPEG with fill bytes and stray bytes between its markers", jpeg_padded, texture_format::jpeg, 640, 480,
         texture_verdict::decode},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture_claim claim;
        // Every case yields a claim; only the verdict tells the cases apart, and it depends on
        // both the claimed sizes and the file's length.
        ASSERT_TRUE(read_texture_claim(c.file.data(), c.file.size(), claim));
        EXPECT_EQ(claim.format, c.format);
        EXPECT_EQ(claim.width, c.width);
        EXPECT_EQ(claim.height, c.height);
        EXPECT_STREQ(name_of(judge_texture_claim(claim, c.file.size(), largest)), name_of(c.verdict));
    }
}

// Formats without a decoder are told apart only to be named in their refusal.
TEST(TextureClaimTest, FormatsWithoutADecoderAreToldApart)
{
    // A TGA's first byte is the length of its identification, so one can start with 0xFF.
    bytes tga_named = support::tga_file(2, 2, 2, 0);
    // The first byte now makes the identification 255 bytes long. The 271 bytes appended cover it
    // and 16 more, so the header still parses past it.
    tga_named[0] = 0xFF;
    tga_named.insert(tga_named.end(), 255 + 16, 0x40);
    const struct
    {
        const char* what;
        bytes file;
        texture_format format;
    } cases[] = {
        {"a BMP", support::bmp_file(3, -2, 24, support::bmp_data_bytes(3, -2, 24)), texture_format::bmp},
        {"a TGA", support::tga_file(64, 64, 2, 64 * 64 * 4), texture_format::tga},
        {"a TGA named in 255 bytes", tga_named, texture_format::tga},
        {"a run-length TGA", support::tga_file(8192, 8193, 10, 5), texture_format::tga},
        {"a PSD", support::psd_file(2, 2, 12), texture_format::psd},
        {"an HDR", support::hdr_file(4096, 4096, false), texture_format::hdr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture_claim claim;
        // Only the format is checked here, since these claims are never judged for decoding.
        EXPECT_TRUE(read_texture_claim(c.file.data(), c.file.size(), claim));
        EXPECT_EQ(claim.format, c.format);
    }
}

// A header that is cut short or contradicts itself gives no claim, and its refusal names the
// format that the first bytes name.
TEST(TextureClaimTest, BrokenHeadersAreRefusedByTheirFormat)
{
    // A negative height, a top-down BMP, which the broken cases below derive from.
    const bytes bmp_3x2 = support::bmp_file(3, -2, 24, support::bmp_data_bytes(3, -2, 24));
    const struct
    {
        const char* what;
        bytes file;
        texture_format format;
        const char* why;
    } cases[] = {
        {"a DDS header cut short", cut(support::dds_file(4, 4, 64), 100), texture_format::dds,
         "is a DDS image cut short inside its header"},
        {"a DDS header of another size", with(support::dds_file(4, 4, 64), 4, 100), texture_format::dds,
         "is a DDS image whose header contradicts itself"},
        {"a BMP whose info header is too short to hold its sides", cut(with(bmp_3x2, 14, 6), 20),
         texture_format::bmp, "is a BMP image cut short inside its header"},
        {"a BMP cut inside its info header", cut(bmp_3x2, 40), texture_format::bmp,
         "is a BMP image cut short inside its header"},
        {"a PNG cut short in its IHDR", cut(support::png_file(2, 2, false), 20), texture_format::png,
         "is a PNG image cut short inside its header"},
        {"a JPEG that ends before its frame header", {0xFF, 0xD8, 0xFF, 0xD9}, texture_format::jpeg,
         "is a JPEG image cut short inside its header"},
        {"15 bits a pixel, which the decoder takes for no TGA", with(support::tga_file(2, 2, 2, 16), 16, 15),
         texture_format::none, "does not start with an image header of a format the editor reads"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, texture_format::none,
         "does not start with an image header of a format the editor reads"},
        {"an empty file", {}, texture_format::none, "does not start with an image header of a format the editor reads"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture_claim claim;
        // A refused header still records the format its first bytes name, and leaves the width at
        // zero; the refusal text is built from that format alone.
        EXPECT_FALSE(read_texture_claim(c.file.data(), c.file.size(), claim));
        EXPECT_EQ(claim.format, c.format);
        EXPECT_EQ(claim.width, 0);
        EXPECT_EQ(texture_header_refusal(claim), c.why);
    }
}

namespace
{
class TextureCacheTest : public support::scene_test
{
protected:
    void SetUp() override
    {
        support::scene_test::SetUp();
        if (HasFatalFailure())
            return;
        // The files go under the game data copy, where the texture cache looks them up.
        m_dir = m_game_dir->path() / "data/textures/formats";
        std::filesystem::create_directories(m_dir);
    }

    std::filesystem::path m_dir;
};

// The RGBA texel at (0, 0) of a texture.
std::array<std::uint8_t, 4> first_texel(const texture& t)
{
    // glGetTexImage reads a whole level, so the buffer holds every texel at four bytes each even
    // though only the first is returned.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(t.width()) * static_cast<std::size_t>(t.height()) * 4);
    t.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Unbinds afterwards so later GL calls in the test do not see this texture bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    return {texels[0], texels[1], texels[2], texels[3]};
}
}  // namespace

// A texture file whose header claims more than the driver takes, more than the file holds or more
// than the budget for decoding is refused with one line and never decoded, and so is a file of a
// format the editor does not decode; small whole PNG and DDS files load.
TEST_F(TextureCacheTest, EveryFormatIsJudgedByItsHeaderBeforeDecoding)
{
    const int largest = max_texture_size();
    ASSERT_GT(largest, 8192);  // a square of the largest side is more than the decoding budget
    const auto side = static_cast<std::uint32_t>(largest);
    bytes tga_rle = support::tga_file(2, 2, 10, 0);
    // A 2 x 2 image has four pixels, so this one run packet fills it.
    tga_rle.insert(tga_rle.end(), {0x83, colour.b, colour.g, colour.r, 255});  // one pixel four times
    const struct
    {
        const char* what;
        const char* name;
        bytes file;
        std::string reason;  // the part of the log line that says why
    } refused[] = {
        {"a PNG of the largest square side", "huge.png", support::png_file(side, side, false),
         "claims " + std::to_string(largest) + " x " + std::to_string(largest) + " pixels, which decode to "},
        {"a DDS of 0x10000 x 0x10000", "huge.dds", support::dds_file(0x10000, 0x10000, 4096, true),
         "is 65536 x 65536 pixels, more than the "},
        {"a JPEG claiming 65535 x 65535", "huge.jpg", support::jpeg_header(65535, 65535),
         "is 65535 x 65535 pixels, more than the "},
        // Formats without a maintained decoder are refused as such, whatever size they claim.
        {"a 32-bit BMP claiming 0x40000000 x -0x40000000", "huge32.bmp",
         support::bmp_file(0x40000000, -0x40000000, 32, 4096), "is a BMP image, which the editor does not read"},
        {"a 24-bit BMP", "small24.bmp", support::bmp_file(3, 2, 24, support::bmp_data_bytes(3, 2, 24), colour),
         "is a BMP image, which the editor does not read"},
        {"a TGA claiming 65535 x 65535", "huge.tga", support::tga_file(65535, 65535, 2, 4096),
         "is a TGA image, which the editor does not read"},
        {"a TGA", "small.tga", support::tga_file(2, 3, 2, 2 * 3 * 4, colour),
         "is a TGA image, which the editor does not read"},
        {"a run-length TGA", "small_rle.tga", tga_rle, "is a TGA image, which the editor does not read"},
        {"a PSD", "small.psd", support::psd_file(2, 2, 12, colour), "is a PSD image, which the editor does not read"},
        {"an HDR", "small.hdr", support::hdr_file(2, 2, true), "is an HDR image, which the editor does not read"},
        {"text", "text.dds", {'h', 'e', 'l', 'l', 'o', '\n'}, "does not start with an image header"},
        {"a DDS cut short", "short.dds", cut(support::dds_file(4, 4, 64), 100),
         "is a DDS image cut short inside its header; "},
    };
    const struct
    {
        const char* what;
        const char* name;
        bytes file;
        int width;
        int height;
        bool check_colour;
    } loaded[] = {
        {"a PNG", "small.png", support::png_file(3, 2, true, colour), 3, 2, true},
        {"a DDS", "small.dds", support::dds_file(4, 4, 64), 4, 4, false},
    };
    // Every file is in place before the first lookup lists the directory.
    for (const auto& c : refused)
        write_file(m_dir / c.name, c.file);
    for (const auto& c : loaded)
        write_file(m_dir / c.name, c.file);
    // Listings taken before these files were written would not contain them; dropping them makes
    // the first lookup list the directory as it is now.
    forget_game_file_listings();

    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        const std::string path = (m_dir / c.name).string();
        // A fresh capture for each file, so exactly one warning is expected per refusal.
        support::log_capture log;
        // A refused file yields no texture, and the warning line below names the default texture
        // as the substitute.
        EXPECT_EQ(m_textures->get_texture(path), nullptr);
        const std::vector<std::string> lines = log.messages();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("WARNING: Texture " + path + " ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("; the default texture is used instead\n"), std::string::npos) << lines[0];
    }
    for (const auto& c : loaded)
    {
        SCOPED_TRACE(c.what);
        support::log_capture log;
        const texture* t = m_textures->get_texture((m_dir / c.name).string());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width(), c.width);
        EXPECT_EQ(t->height(), c.height);
        // A file that loads logs nothing at all.
        EXPECT_TRUE(log.messages().empty());
        // The DDS is built without a colour, so only its size is checked.
        if (c.check_colour)
        {
            const std::array<std::uint8_t, 4> texel = first_texel(*t);
            // Only red, green and blue are compared; alpha is left unchecked.
            EXPECT_EQ(texel[0], colour.r);
            EXPECT_EQ(texel[1], colour.g);
            EXPECT_EQ(texel[2], colour.b);
        }
    }
}
