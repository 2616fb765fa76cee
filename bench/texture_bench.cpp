// The texture decoders, each beside its floor, on square images of 256, 1024 and 2048 pixels a side
// (a smallest run: 64):
//   - uncompressed DDS of several layouts, beside the B,G,R,A -> R,G,B,A shuffle of the same pixels
//     into a new image of the same size, the least any of them can do;
//   - DXT1 and DXT5, beside a bare block decoder: per block its four colours (end points widened by
//     repeating their top bits, and their thirds) and, for DXT5, its eight alpha steps, then one
//     4-byte copy (and one alpha byte) a pixel into its place in a new image;
//   - PNG and JPEG, beside the library's own decode of the same file into RGBA (libpng's simplified
//     reader; libjpeg reading scanlines straight into the image), without the claim, the judge and
//     the limits that the editor's decoders add.
// Each decoder is called as the texture cache calls it: the claim read from the bytes and judged
// first. The images are a smooth gradient with a little noise, as game textures are.
//   texture_bench --benchmark_out=/dev/stderr --benchmark_out_format=console > /dev/null
#include "bench_support.h"
#include "image/jpeg_encoder.h"
#include "image/texture_file.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using bytes = std::vector<std::uint8_t>;

void put_u32_le(bytes& out, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void append_u32_be(bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The RGB of pixel (x, y): a gradient and a little noise.
std::array<std::uint8_t, 3> colour_at(int x, int y, int side)
{
    const auto noise = static_cast<int>((static_cast<std::uint32_t>(x) * 2654435761u ^
                                         static_cast<std::uint32_t>(y) * 40503u) >> 28);
    return {static_cast<std::uint8_t>(x * 255 / side + noise), static_cast<std::uint8_t>(y * 255 / side + noise),
            static_cast<std::uint8_t>((x + y) * 127 / side)};
}

// ---- uncompressed DDS ----

struct dds_layout
{
    std::uint32_t flags;  // pixel-format flags: 0x1 alpha pixels, 0x2 alpha, 0x40 RGB, 0x20000 luminance
    std::uint32_t bits;
    std::array<std::uint32_t, 4> masks;  // red, green, blue, alpha
};

const std::map<std::string, dds_layout>& dds_layouts()
{
    static const std::map<std::string, dds_layout> layouts = {
        {"A8R8G8B8", {0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}},
        {"X8R8G8B8", {0x40, 32, {0xFF0000, 0xFF00, 0xFF, 0}}},
        {"A8B8G8R8", {0x41, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}}},
        {"R8G8B8", {0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}}},
        {"R5G6B5", {0x40, 16, {0xF800, 0x07E0, 0x001F, 0}}},
        {"A1R5G5B5", {0x41, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}}},
        {"A4R4G4B4", {0x41, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}}},
        {"A2R10G10B10", {0x41, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}}},
        {"L8", {0x20000, 8, {0xFF, 0, 0, 0}}},
        {"A8", {0x2, 8, {0, 0, 0, 0xFF}}},
    };
    return layouts;
}

// A DDS header of side x side; `four_cc` for blocks, else the layout's pixel format.
bytes dds_header(int side, const char* four_cc, const dds_layout& layout)
{
    bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    put_u32_le(out, 4, 124);
    put_u32_le(out, 8, 0x1 | 0x2 | 0x4 | 0x1000);
    put_u32_le(out, 12, static_cast<std::uint32_t>(side));
    put_u32_le(out, 16, static_cast<std::uint32_t>(side));
    put_u32_le(out, 76, 32);
    if (four_cc != nullptr)
    {
        put_u32_le(out, 80, 0x4);
        std::memcpy(out.data() + 84, four_cc, 4);
        return out;
    }
    put_u32_le(out, 80, layout.flags);
    put_u32_le(out, 88, layout.bits);
    for (std::size_t i = 0; i < 4; ++i)
        put_u32_le(out, 92 + 4 * i, layout.masks[i]);
    return out;
}

// Pixel bytes whose every bit varies over the image, whatever the layout takes from them.
bytes dds_masked_file(int side, const dds_layout& layout)
{
    bytes out = dds_header(side, nullptr, layout);
    const std::size_t pixel_bytes = layout.bits / 8;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const auto c = colour_at(x, y, side);
            const std::uint8_t pixel[4] = {c[2], c[1], c[0], static_cast<std::uint8_t>(x ^ y)};
            out.insert(out.end(), pixel, pixel + pixel_bytes);
        }
    return out;
}

// Blocks of two end colours and varied indices (and for DXT5 two alpha end points and indices).
bytes dds_block_file(int side, bool dxt5)
{
    bytes out = dds_header(side, dxt5 ? "DXT5" : "DXT1", {});
    const int blocks = side / 4;
    for (int by = 0; by < blocks; ++by)
        for (int bx = 0; bx < blocks; ++bx)
        {
            const auto a = colour_at(bx * 4, by * 4, side);
            const auto b = colour_at(bx * 4 + 3, by * 4 + 3, side);
            const auto pack = [](const std::array<std::uint8_t, 3>& c) {
                return static_cast<std::uint16_t>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
            };
            if (dxt5)
                out.insert(out.end(), {static_cast<std::uint8_t>(200 + (bx & 31)), static_cast<std::uint8_t>(by & 63),
                                       0x49, 0x92, 0x24, 0x49, 0x92, 0x24});
            const std::uint16_t c0 = pack(a) | 0x8000;  // above c1: four colours
            const std::uint16_t c1 = pack(b) & 0x7FFF;
            out.insert(out.end(), {static_cast<std::uint8_t>(c0), static_cast<std::uint8_t>(c0 >> 8),
                                   static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c1 >> 8),
                                   static_cast<std::uint8_t>(bx * 37), static_cast<std::uint8_t>(by * 11), 0xE4, 0x1B});
        }
    return out;
}

// ---- PNG and JPEG files ----

void append_png_chunk(bytes& out, const char* type, const bytes& data)
{
    append_u32_be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    append_u32_be(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An 8-bit RGB PNG, its rows filtered by the difference to the row above, compressed by zlib.
bytes png_file(int side)
{
    bytes rows;
    bytes above(static_cast<std::size_t>(side) * 3, 0);
    for (int y = 0; y < side; ++y)
    {
        rows.push_back(2);  // up
        bytes row;
        for (int x = 0; x < side; ++x)
        {
            const auto c = colour_at(x, y, side);
            row.insert(row.end(), c.begin(), c.end());
        }
        for (std::size_t i = 0; i < row.size(); ++i)
            rows.push_back(static_cast<std::uint8_t>(row[i] - above[i]));
        above = row;
    }
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    bytes packed(packed_size);
    compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 6);
    packed.resize(packed_size);
    bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    bytes header;
    append_u32_be(header, static_cast<std::uint32_t>(side));
    append_u32_be(header, static_cast<std::uint32_t>(side));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    append_png_chunk(out, "IHDR", header);
    append_png_chunk(out, "IDAT", packed);
    append_png_chunk(out, "IEND", {});
    return out;
}

// A YCbCr JPEG of quality 90, 4:2:0, baseline or progressive by libjpeg's own scans.
bytes jpeg_file(int side, bool progressive)
{
    return support::jpeg_encoded(side, side, 3, progressive, [side](int y, std::uint8_t* row) {
        for (int x = 0; x < side; ++x)
        {
            const auto c = colour_at(x, y, side);
            std::memcpy(row + 3 * x, c.data(), 3);
        }
    });
}

// ---- the decoders, as the texture cache calls them ----

void decode(benchmark::State& state, const bytes& file)
{
    texture_claim claim;
    if (!read_texture_claim(file.data(), file.size(), claim) ||
        judge_texture_claim(claim, file.size(), 16384) != texture_verdict::decode)
    {
        state.SkipWithError("the file is refused before decoding");
        return;
    }
    for (auto _ : state)
    {
        decoded_texture image;
        std::string why;
        if (!decode_texture(file.data(), file.size(), claim, image, why))
        {
            state.SkipWithError(why.c_str());
            return;
        }
        benchmark::DoNotOptimize(image.rgba.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * state.range(0) * 4);
}

int side_of(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

void BM_DdsUncompressed(benchmark::State& state, const std::string& layout)
{
    decode(state, dds_masked_file(side_of(state), dds_layouts().at(layout)));
}

void BM_DdsUncompressedFloor(benchmark::State& state)
{
    const std::size_t pixels = static_cast<std::size_t>(side_of(state)) * static_cast<std::size_t>(side_of(state));
    const bytes file = dds_masked_file(side_of(state), dds_layouts().at("A8R8G8B8"));
    const bytes bgra(file.begin() + 128, file.end());
    for (auto _ : state)
    {
        std::vector<std::uint8_t> rgba(pixels * 4);
        const std::uint8_t* from = bgra.data();
        std::uint8_t* to = rgba.data();
        for (std::size_t i = 0; i < pixels; ++i, from += 4, to += 4)
        {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels * 4));
}

void BM_Dxt(benchmark::State& state, bool dxt5)
{
    decode(state, dds_block_file(side_of(state), dxt5));
}

// 5 or 6 bits widened by repeating their top bits.
std::uint8_t widen(std::uint32_t value, unsigned bits)
{
    return static_cast<std::uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
}

void BM_DxtFloor(benchmark::State& state, bool dxt5)
{
    const int side = side_of(state);
    const bytes file = dds_block_file(side, dxt5);
    const int blocks = side / 4;
    const std::size_t block_bytes = dxt5 ? 16 : 8;
    for (auto _ : state)
    {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
        const std::uint8_t* block = file.data() + 128;
        for (int by = 0; by < blocks; ++by)
            for (int bx = 0; bx < blocks; ++bx, block += block_bytes)
            {
                const std::uint8_t* colour = dxt5 ? block + 8 : block;
                const std::uint32_t c0 = colour[0] | colour[1] << 8;
                const std::uint32_t c1 = colour[2] | colour[3] << 8;
                std::uint8_t palette[4][4];
                const std::uint32_t ends[2] = {c0, c1};
                for (int e = 0; e < 2; ++e)
                {
                    palette[e][0] = widen(ends[e] >> 11, 5);
                    palette[e][1] = widen(ends[e] >> 5 & 63u, 6);
                    palette[e][2] = widen(ends[e] & 31u, 5);
                    palette[e][3] = 255;
                }
                for (int k = 0; k < 4; ++k)
                {
                    palette[2][k] = static_cast<std::uint8_t>((2 * palette[0][k] + palette[1][k]) / 3);
                    palette[3][k] = static_cast<std::uint8_t>((palette[0][k] + 2 * palette[1][k]) / 3);
                }
                const std::uint32_t indices = colour[4] | colour[5] << 8 | colour[6] << 16 |
                                              static_cast<std::uint32_t>(colour[7]) << 24;
                std::uint8_t* to = rgba.data() + (static_cast<std::size_t>(by) * 4 * static_cast<std::size_t>(side) +
                                                  static_cast<std::size_t>(bx) * 4) * 4;
                for (int i = 0; i < 16; ++i)
                    std::memcpy(to + (static_cast<std::size_t>(i / 4) * static_cast<std::size_t>(side) + i % 4) * 4,
                                palette[indices >> (2 * i) & 3u], 4);
                if (!dxt5)
                    continue;
                std::uint8_t alpha[8] = {block[0], block[1]};
                for (int i = 2; i < 8; ++i)
                    alpha[i] = static_cast<std::uint8_t>(((8 - i) * block[0] + (i - 1) * block[1]) / 7);
                std::uint64_t bits = 0;
                for (int i = 0; i < 6; ++i)
                    bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i)
                    to[(static_cast<std::size_t>(i / 4) * static_cast<std::size_t>(side) + i % 4) * 4 + 3] =
                        alpha[bits >> (3 * i) & 7u];
            }
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * side * side * 4);
}

void BM_Png(benchmark::State& state)
{
    decode(state, png_file(side_of(state)));
}

void BM_PngFloor(benchmark::State& state)
{
    const bytes file = png_file(side_of(state));
    for (auto _ : state)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
        {
            state.SkipWithError(image.message);
            return;
        }
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0)
        {
            state.SkipWithError(image.message);
            return;
        }
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * state.range(0) * 4);
}

void BM_Jpeg(benchmark::State& state, bool progressive)
{
    decode(state, jpeg_file(side_of(state), progressive));
}

void BM_JpegFloor(benchmark::State& state, bool progressive)
{
    const bytes file = jpeg_file(side_of(state), progressive);
    for (auto _ : state)
    {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        const std::size_t row_bytes = static_cast<std::size_t>(info.output_width) * 4;
        std::vector<std::uint8_t> rgba(row_bytes * info.output_height);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = rgba.data() + row_bytes * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * state.range(0) * 4);
}

void sides(benchmark::internal::Benchmark* b)
{
    bench::sizes(b, {{64}, {256}, {1024}, {2048}});
    b->Unit(benchmark::kMicrosecond);
}
}  // namespace

BENCHMARK(BM_DdsUncompressedFloor)->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, A8R8G8B8, std::string("A8R8G8B8"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, X8R8G8B8, std::string("X8R8G8B8"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, A8B8G8R8, std::string("A8B8G8R8"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, R8G8B8, std::string("R8G8B8"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, R5G6B5, std::string("R5G6B5"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, A1R5G5B5, std::string("A1R5G5B5"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, A4R4G4B4, std::string("A4R4G4B4"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, A2R10G10B10, std::string("A2R10G10B10"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, L8, std::string("L8"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DdsUncompressed, A8, std::string("A8"))->Apply(sides);
BENCHMARK_CAPTURE(BM_DxtFloor, DXT1, false)->Apply(sides);
BENCHMARK_CAPTURE(BM_Dxt, DXT1, false)->Apply(sides);
BENCHMARK_CAPTURE(BM_DxtFloor, DXT5, true)->Apply(sides);
BENCHMARK_CAPTURE(BM_Dxt, DXT5, true)->Apply(sides);
BENCHMARK(BM_PngFloor)->Apply(sides);
BENCHMARK(BM_Png)->Apply(sides);
BENCHMARK_CAPTURE(BM_JpegFloor, baseline, false)->Apply(sides);
BENCHMARK_CAPTURE(BM_Jpeg, baseline, false)->Apply(sides);
BENCHMARK_CAPTURE(BM_JpegFloor, progressive, true)->Apply(sides);
BENCHMARK_CAPTURE(BM_Jpeg, progressive, true)->Apply(sides);

int main(int argc, char** argv)
{
    return bench::run_in_temporary_directory(argc, argv);
}
