// Crafted texture files that pass the header's judge and once crashed, overran or held the editor in
// the image decoder: each is loaded through a texture cache in a child process (zv_texture_probe),
// which must end by itself within a bound, normally, with no texture and one log line, and whose
// peak memory may exceed that of loading a valid 1 x 1 texture by no more than a small multiple of
// the image's claimed size (with a fixed slack for the sanitizers and the software renderer).
#include "image_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace
{
using support::append_png_chunk;
using support::append_text;
using support::bytes;
using support::put_le;

// A PNG whose IDAT chunk claims `claimed` bytes and holds a few.
bytes png_claiming_idat(std::uint32_t claimed)
{
    bytes out = support::png_file(1, 1, false);
    append_png_chunk(out, "IDAT", {0x78, 0x01, 0x63, 0x60, 0x00, 0x00}, claimed);
    return out;
}

// A 1 x 1 PNG ending in an ancillary chunk of `type` that claims 0x7FFFFFF0 bytes and holds `data`.
bytes png_claiming_chunk(const char* type, const bytes& data)
{
    bytes out = support::png_file(1, 1, false);
    append_png_chunk(out, type, data, 0x7FFFFFF0u);
    return out;
}

bytes joined(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bytes text_of(const std::string& text)
{
    bytes out;
    append_text(out, text);
    return out;
}

// A 1 x 1 PNG whose one data chunk inflates to `inflated` bytes of zeros.
bytes png_inflate_bomb(std::size_t inflated)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE), Z_OK);
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    bytes compressed(deflateBound(&z, static_cast<uLong>(inflated)) / 64 + (1 << 20));
    z.next_out = compressed.data();
    z.avail_out = static_cast<uInt>(compressed.size());
    for (std::size_t done = 0; done < inflated; done += zeros.size())
    {
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        EXPECT_EQ(deflate(&z, done + zeros.size() >= inflated ? Z_FINISH : Z_NO_FLUSH), done + zeros.size() >= inflated ? Z_STREAM_END : Z_OK);
    }
    compressed.resize(z.total_out);
    deflateEnd(&z);
    bytes out = support::png_file(1, 1, false);
    append_png_chunk(out, "IDAT", compressed);
    append_png_chunk(out, "IEND", {});
    return out;
}

// A 1 x 1 TGA of colour-map `type` (1 stored, 9 run-length) whose colour map starts at entry `first`
// and has `entries` entries of `entry_bits` bits, then `tail` bytes of 0xFF.
bytes tga_colour_mapped(std::uint8_t type, std::uint16_t first, std::uint16_t entries, std::uint8_t entry_bits,
                        std::size_t tail)
{
    bytes out(18, 0);
    out[1] = 1;
    out[2] = type;
    put_le(out, 3, first, 2);
    put_le(out, 5, entries, 2);
    out[7] = entry_bits;
    put_le(out, 12, 1, 2);
    put_le(out, 14, 1, 2);
    out[16] = 8;
    out.insert(out.end(), tail, 0xFF);
    return out;
}

// A JPEG whose one Huffman table gives each of the 16 code lengths 255 codes.
bytes jpeg_overfull_huffman_table()
{
    bytes out = {0xFF, 0xD8};
    const std::size_t length = 2 + 1 + 16 + 16 * 255;
    out.insert(out.end(), {0xFF, 0xC4, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0x00});
    out.insert(out.end(), 16, 255);
    for (int i = 0; i < 16 * 255; ++i)
        out.push_back(static_cast<std::uint8_t>(i));
    out.insert(out.end(), {0xFF, 0xC0, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0});
    out.insert(out.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0, 0x12, 0x34, 0xFF, 0xD9});
    return out;
}

// An uncompressed 32-bit DDS of `side` x `side` claiming `mips` mipmaps and holding only the first.
bytes dds_with_mips(std::uint32_t side, std::uint32_t mips)
{
    bytes out = support::dds_file(side, side, std::size_t{side} * side * 4);
    put_le(out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);  // mipmap count given
    put_le(out, 28, mips);
    put_le(out, 108, 0x1000 | 0x8 | 0x400000);  // a complex texture with mipmaps
    return out;
}

// The same as a cube map holding the six full-size faces and nothing else.
bytes dds_cube_map(std::uint32_t side, std::uint32_t mips)
{
    bytes out = dds_with_mips(side, mips);
    out.resize(128 + 6u * side * side * 4, 0xFF);
    put_le(out, 112, 0x200 | 0xFC00);  // a cube map with all six faces
    return out;
}

bytes hdr_claiming(std::uint32_t width, std::uint32_t height, const bytes& pixels)
{
    bytes out;
    append_text(out, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                         std::to_string(width) + "\n");
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A run-length PSD of three channels whose row lengths claim more bytes than any row holds.
bytes psd_run_length()
{
    bytes out = support::psd_file(16, 16, 0);
    out.back() = 1;  // run-length rows
    for (int row = 0; row < 3 * 16; ++row)
        out.insert(out.end(), {0x7F, 0xFF});
    for (int i = 0; i < 64; ++i)
        out.insert(out.end(), {0x81, 0xAA});  // a run of 128 bytes, again and again
    return out;
}

struct probe_run
{
    bool ended = false;  // by itself within the bound
    int status = 0;
    long peak_kib = 0;
    std::string output;
};

// Runs the probe on `file` and waits for it at most `bound_seconds`, polling; a probe still running
// then is killed.
probe_run run_probe(const std::filesystem::path& file, int bound_seconds)
{
    probe_run run;
    const std::string output_path = file.string() + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = ZV_TEXTURE_PROBE;
    std::string argument = file.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    rusage usage{};
    int status = 0;
    for (;;)
    {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
        {
            run.ended = true;
            break;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= bound_seconds)
        {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    run.status = status;
    run.peak_kib = usage.ru_maxrss;
    std::ifstream in(output_path);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

void write_file(const std::filesystem::path& path, const bytes& file)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// Wall time a probe may take: ASan and the software renderer start slowly; a hang is far beyond it.
constexpr int bound_seconds = 60;
constexpr long slack_kib = 64 * 1024;
}  // namespace

TEST(CraftedTextureTest, CraftedFilesEndTheirLoadCleanlyWithinTimeAndMemory)
{
    const std::filesystem::path dir = std::filesystem::current_path() / "crafted";
    std::filesystem::create_directories(dir);
    write_file(dir / "valid.dds", support::dds_file(1, 1, 4));
    const probe_run baseline = run_probe(dir / "valid.dds", bound_seconds);
    ASSERT_TRUE(baseline.ended);
    ASSERT_TRUE(WIFEXITED(baseline.status) && WEXITSTATUS(baseline.status) == 0) << baseline.output;
    ASSERT_NE(baseline.output.find("texture 1 x 1\n"), std::string::npos) << baseline.output;

    bytes hdr_run_length;
    for (int i = 0; i < 16; ++i)
        hdr_run_length.insert(hdr_run_length.end(), {2, 2, 0x7F, 0xFF, 0xFF, 0x00});  // rows claiming 32767 pixels
    const struct
    {
        const char* what;
        const char* name;
        bytes file;
        unsigned long long image_bytes;  // the claimed image's RGBA bytes, of which the load may hold twice
        const char* loaded = nullptr;    // what a file whose first pixels are whole gives; else none and one line
    } cases[] = {
        // Each as long as its colour map (entries x bits / 8 bytes) and its one pixel.
        {"a TGA whose colour map entries claim 255 bits, in 50 bytes", "palette255.tga",
         tga_colour_mapped(1, 0, 1, 255, 31 + 1), 4},
        {"a TGA whose colour map starts at entry 65535", "palette_first.tga", tga_colour_mapped(1, 65535, 1, 24, 3 + 1),
         4},
        {"a run-length TGA whose colour map entries claim 255 bits", "palette255_rle.tga",
         tga_colour_mapped(9, 0, 2, 255, 63 + 2), 4},
        {"a JPEG whose Huffman table holds 16 x 255 codes", "huffman.jpg", jpeg_overfull_huffman_table(), 8 * 8 * 4},
        {"a PNG whose data chunk claims 1 GiB", "idat_1gib.png", png_claiming_idat(0x40000000u), 4},
        {"a PNG whose chunk length is 0x80000000", "idat_sign.png", png_claiming_idat(0x80000000u), 4},
        {"a DDS cube map with mipmaps, as long as its six faces", "cube_mips.dds", dds_cube_map(64, 7),
         64 * 64 * 4, "texture 64 x 64"},
        {"a DDS cube map claiming 0xFFFFFFFF mipmaps", "cube_many_mips.dds", dds_cube_map(64, 0xFFFFFFFFu),
         64 * 64 * 4, "texture 64 x 64"},
        {"a 192-byte DDS claiming 0xFFFFFFFF mipmaps", "many_mips.dds", dds_with_mips(4, 0xFFFFFFFFu), 4 * 4 * 4,
         "texture 4 x 4"},
        {"an HDR claiming 16000 x 800 in 55 bytes", "wide.hdr", hdr_claiming(16000, 800, {}), 16000ull * 800 * 4},
        {"a run-length HDR", "run_length.hdr", hdr_claiming(64, 16, hdr_run_length), 64 * 16 * 4},
        {"a run-length PSD", "run_length.psd", psd_run_length(), 16 * 16 * 4},
        // Refused before anything of their claimed size is made: the slack alone.
        {"a 524-byte progressive JPEG of 8192 x 8192 whose bad codes end early", "progressive_cut.jpg",
         support::jpeg_progressive_cut_short(8192, 8192, 1, 398), 0},
        {"the same in 99 scans, in 1.5 KB", "progressive_99.jpg", support::jpeg_progressive_cut_short(8192, 8192, 99, 0),
         0},
        {"an 86-byte PNG whose tEXt chunk claims 2 GB", "text.png",
         png_claiming_chunk("tEXt", text_of(std::string("Comment") + '\0' + "a texture of the game's own files")), 0},
        {"a 60-byte PNG whose zTXt chunk claims 2 GB", "ztext.png",
         png_claiming_chunk("zTXt", joined(text_of(std::string("Comment") + '\0' + '\0'), {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00})), 0},
        {"a 1 x 1 PNG whose data inflates past 1 GiB", "bomb.png", png_inflate_bomb(std::size_t{1} << 30), 4,
         "texture 1 x 1"},
    };
    for (const auto& c : cases)
        write_file(dir / c.name, c.file);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const probe_run run = run_probe(dir / c.name, bound_seconds);
        if (!run.ended || !WIFEXITED(run.status))
        {
            ADD_FAILURE() << (run.ended ? "ended by signal " + std::to_string(WTERMSIG(run.status))
                                        : "still loading after " + std::to_string(bound_seconds) + " s")
                          << "\n" << run.output;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        EXPECT_LE(run.peak_kib, baseline.peak_kib + slack_kib + static_cast<long>(2 * c.image_bytes / 1024))
            << "baseline " << baseline.peak_kib << " KiB";
        if (c.loaded != nullptr)
        {
            EXPECT_EQ(run.output, std::string(c.loaded) + "\n");
            continue;
        }
        const std::string warning = "WARNING: Texture " + (dir / c.name).string() + " ";
        EXPECT_EQ(run.output.rfind(warning, 0), 0u) << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - std::strlen("no texture\n") - 1) << run.output;  // one line
        EXPECT_NE(run.output.find("\nno texture\n"), std::string::npos) << run.output;
    }
}
