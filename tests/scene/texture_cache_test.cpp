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

bytes with(bytes file, std::size_t at, std::uint8_t value)
{
    file[at] = value;
    return file;
}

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
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

constexpr rgb colour{200, 100, 50};
}  // namespace

TEST(TextureClaimTest, HeadersOfEveryFormatAreReadAndJudgedBeforeDecoding)
{
    constexpr long long largest = 16384;
    const bytes bmp_3x2 = support::bmp_file(3, -2, 24, support::bmp_data_bytes(3, -2, 24));
    const bytes tga_64 = support::tga_file(64, 64, 2, 64 * 64 * 4);
    // A TGA's first byte is the length of its identification, so one can start with 0xFF.
    const bytes tga_named = [] {
        bytes file = support::tga_file(2, 2, 2, 0);
        file[0] = 0xFF;
        file.insert(file.end(), 255 + 16, 0x40);
        return file;
    }();
    const bytes jpeg = support::jpeg_header(640, 480);
    const bytes jpeg_padded = joined({0xFF, 0xFF, 0xD8, 0x00, 0x00, 0xFF, 0xFF}, bytes(jpeg.begin() + 2, jpeg.end()));
    const struct
    {
        const char* what;
        bytes file;
        texture_format format;  // none: no claim at all
        long long width;
        long long height;
        texture_verdict verdict;
    } cases[] = {
        {"a 32-bit BMP claiming 0x40000000 x -0x40000000", support::bmp_file(0x40000000, -0x40000000, 32, 16),
         texture_format::bmp, 0x40000000, 0x40000000, texture_verdict::beyond_driver},
        {"a 24-bit BMP claiming 0x10000 x 0x10001", support::bmp_file(0x10000, 0x10001, 24, 16), texture_format::bmp,
         0x10000, 0x10001, texture_verdict::beyond_driver},
        {"a BMP of the most negative height", support::bmp_file(4, INT32_MIN, 24, 64), texture_format::bmp, 4,
         2147483648LL, texture_verdict::beyond_driver},
        {"a whole 3 x 2 BMP, rows from the top", bmp_3x2, texture_format::bmp, 3, 2, texture_verdict::decode},
        {"a BMP without its last row's padding", cut(bmp_3x2, bmp_3x2.size() - 3), texture_format::bmp, 3, 2,
         texture_verdict::decode},
        {"a BMP a byte short of its last row", cut(bmp_3x2, bmp_3x2.size() - 4), texture_format::bmp, 3, 2,
         texture_verdict::beyond_file},
        {"a BMP whose pixels start inside its headers", with(bmp_3x2, 10, 20), texture_format::none, 0, 0,
         texture_verdict::decode},
        {"a BMP info header of a size the decoder does not know", with(bmp_3x2, 14, 124), texture_format::none, 0, 0,
         texture_verdict::decode},
        {"a BMP whose info header is too short to hold its sides", cut(with(bmp_3x2, 14, 6), 20),
         texture_format::none, 0, 0, texture_verdict::decode},
        {"a TGA claiming 65535 x 65535", support::tga_file(65535, 65535, 2, 16), texture_format::tga, 65535, 65535,
         texture_verdict::beyond_driver},
        {"a whole 64 x 64 TGA", tga_64, texture_format::tga, 64, 64, texture_verdict::decode},
        {"a 64 x 64 TGA a byte short", cut(tga_64, tga_64.size() - 1), texture_format::tga, 64, 64,
         texture_verdict::beyond_file},
        {"a TGA named in 255 bytes", tga_named, texture_format::tga, 2, 2, texture_verdict::decode},
        {"a TGA a byte short of its name and pixels", cut(tga_named, tga_named.size() - 1), texture_format::tga, 2,
         2, texture_verdict::beyond_file},
        {"a run-length TGA of 8192 x 8193", support::tga_file(8192, 8193, 10, 5), texture_format::tga, 8192, 8193,
         texture_verdict::beyond_budget},
        {"a run-length TGA of 8192 x 8192", support::tga_file(8192, 8192, 10, 5), texture_format::tga, 8192, 8192,
         texture_verdict::decode},
        {"15 bits a pixel, which the decoder takes for no TGA", with(tga_64, 16, 15), texture_format::none, 0, 0,
         texture_verdict::decode},
        {"a PNG of 16384 x 16384", support::png_file(16384, 16384, false), texture_format::png, 16384, 16384,
         texture_verdict::beyond_budget},
        {"a PNG claiming 0x80000000 x 3", support::png_file(0x80000000u, 3, false), texture_format::png,
         0x80000000LL, 3, texture_verdict::beyond_driver},
        {"a PNG of width 0", support::png_file(0, 3, false), texture_format::png, 0, 3,
         texture_verdict::beyond_driver},
        {"a PNG cut short in its IHDR", cut(support::png_file(2, 2, false), 20), texture_format::none, 0, 0,
         texture_verdict::decode},
        {"a whole 3 x 2 PNG", support::png_file(3, 2, true, colour), texture_format::png, 3, 2,
         texture_verdict::decode},
        {"a DDS of 0x10000 x 0x10000", support::dds_file(0x10000, 0x10000, 64, true), texture_format::dds, 0x10000,
         0x10000, texture_verdict::beyond_driver},
        {"a 64 x 64 DDS in 192 bytes", support::dds_file(64, 64, 64), texture_format::dds, 64, 64,
         texture_verdict::beyond_file},
        {"a whole 8 x 4 DXT1 DDS", support::dds_file(8, 4, 16, true), texture_format::dds, 8, 4,
         texture_verdict::decode},
        {"a DDS header cut short", cut(support::dds_file(4, 4, 64), 100), texture_format::none, 0, 0,
         texture_verdict::decode},
        {"a JPEG claiming 65535 x 65535", support::jpeg_header(65535, 65535), texture_format::jpeg, 65535, 65535,
         texture_verdict::beyond_driver},
        {"a JPEG of 8192 x 8193", support::jpeg_header(8192, 8193), texture_format::jpeg, 8192, 8193,
         texture_verdict::beyond_budget},
        {"a JPEG with fill bytes and stray bytes between its markers", jpeg_padded, texture_format::jpeg, 640, 480,
         texture_verdict::decode},
        {"a JPEG that ends before its frame header", {0xFF, 0xD8, 0xFF, 0xD9}, texture_format::none, 0, 0,
         texture_verdict::decode},
        {"a whole 2 x 2 PSD", support::psd_file(2, 2, 12), texture_format::psd, 2, 2, texture_verdict::decode},
        {"a 2 x 2 PSD a byte short", support::psd_file(2, 2, 11), texture_format::psd, 2, 2,
         texture_verdict::beyond_file},
        {"a PSD claiming 0x10000 x 1", support::psd_file(0x10000, 1, 12), texture_format::psd, 0x10000, 1,
         texture_verdict::beyond_driver},
        {"a 2 x 2 HDR", support::hdr_file(2, 2, true), texture_format::hdr, 2, 2, texture_verdict::decode},
        // Its pixels decode to floats first: more than the budget where 8-bit RGBA would not be.
        {"a 4096 x 4096 HDR", support::hdr_file(4096, 4096, false), texture_format::hdr, 4096, 4096,
         texture_verdict::beyond_budget},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, texture_format::none, 0, 0, texture_verdict::decode},
        {"an empty file", {}, texture_format::none, 0, 0, texture_verdict::decode},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture_claim claim;
        const bool read = read_texture_claim(c.file.data(), c.file.size(), claim);
        ASSERT_EQ(read, c.format != texture_format::none);
        EXPECT_EQ(claim.format, c.format);
        if (!read)
            continue;
        EXPECT_EQ(claim.width, c.width);
        EXPECT_EQ(claim.height, c.height);
        EXPECT_STREQ(name_of(judge_texture_claim(claim, c.file.size(), largest)), name_of(c.verdict));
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
        m_dir = m_game_dir->path() / "data/textures/formats";
        std::filesystem::create_directories(m_dir);
    }

    std::filesystem::path m_dir;
};

// The RGBA texel at (0, 0) of a texture.
std::array<std::uint8_t, 4> first_texel(const texture& t)
{
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(t.width()) * static_cast<std::size_t>(t.height()) * 4);
    t.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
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
    forget_game_file_listings();

    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        const std::string path = (m_dir / c.name).string();
        support::log_capture log;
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
        EXPECT_TRUE(log.messages().empty());
        if (c.check_colour)
        {
            const std::array<std::uint8_t, 4> texel = first_texel(*t);
            EXPECT_EQ(texel[0], colour.r);
            EXPECT_EQ(texel[1], colour.g);
            EXPECT_EQ(texel[2], colour.b);
        }
    }
}
