// PNG through libpng: any colour type and bit depth into 8-bit RGBA, as the rows alone. Nothing after
// the last row is read, so data that would inflate past the image is never inflated. No gamma
// transform is applied: pixels are taken as stored.
#include "image/texture_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace
{
// The most one ancillary chunk that is read (tRNS; the others are skipped) may take in memory, and
// the most ancillary chunks one file may hold: enough for any texture, far below a file's claims.
constexpr png_alloc_size_t chunk_memory_limit = 8u * 1024 * 1024;
constexpr png_uint_32 chunk_count_limit = 1000;

// What libpng reads from: the file's bytes, and how far it has read.
struct png_source
{
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at;
    char error[200];
};

// libpng's errors end in a jump back to read_rows' setjmp; these frames hold nothing to destroy.
void on_error(png_structp png, png_const_charp message)
{
    auto* source = static_cast<png_source*>(png_get_error_ptr(png));
    std::snprintf(source->error, sizeof source->error, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp)
{
    // Warnings (an ancillary chunk with a bad checksum, say) leave the pixels as they are.
}

void read_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<png_source*>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "the file ends inside a chunk");
    std::memcpy(data, source->bytes + source->at, length);
    source->at += length;
}

// Reads the header and the rows into `out`, which holds room for them on success. False on any
// libpng error, whose text is then in the source. Everything with a destructor lives in the caller.
bool read_rows(png_structp png, png_infop info, const texture_claim& claim, decoded_texture& out,
               std::vector<png_bytep>& rows, std::string& mismatch)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (static_cast<long long>(width) != claim.width || static_cast<long long>(height) != claim.height)
    {
        mismatch = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels where its header "
                   "claims " + std::to_string(claim.width) + " x " + std::to_string(claim.height);
        return false;
    }
    png_set_expand(png);  // palette to RGB, gray below 8 bits to 8, a tRNS chunk to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height ||
        png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
    {
        mismatch = "does not decode to 8-bit RGBA rows";
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    return true;
}

// Owns libpng's reader and its information.
struct png_reader
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~png_reader() { png_destroy_read_struct(&png, &info, nullptr); }
};
}  // namespace

bool decode_png(const std::uint8_t* bytes, std::size_t size, const texture_claim& claim, decoded_texture& out,
                std::string& out_why)
{
    out = decoded_texture{};
    png_source source{bytes, size, 0, {}};
    std::vector<png_bytep> rows;
    std::string mismatch;
    png_reader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
    if (reader.png != nullptr)
        reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr)
    {
        out_why = "cannot be decoded: libpng could not start";
        return false;
    }
    png_set_read_fn(reader.png, &source, read_bytes);
    // The judged claim is the largest image libpng may make; chunks beside it are held small.
    const auto side_limit = static_cast<png_uint_32>(claim.width > claim.height ? claim.width : claim.height);
    png_set_user_limits(reader.png, side_limit, side_limit);
    png_set_chunk_malloc_max(reader.png, chunk_memory_limit);
    // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND (text, profiles, gamma and the rest, which the
    // pixels taken as stored do not use) is skipped unread: libpng would take a text chunk's
    // claimed length in memory before reading it.
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(reader.png, chunk_count_limit);
    if (!read_rows(reader.png, reader.info, claim, out, rows, mismatch))
    {
        out_why = !mismatch.empty() ? mismatch : std::string("does not decode as a PNG image: ") + source.error;
        out = decoded_texture{};
        return false;
    }
    return true;
}
