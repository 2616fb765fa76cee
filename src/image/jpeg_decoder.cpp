// JPEG through libjpeg-turbo: grayscale, YCbCr and RGB files into 8-bit RGBA. CMYK and YCCK files
// are refused. The decoder's memory is bounded by the image's size and its scans by jpeg_scan_limit,
// so that neither a crafted table nor a file of thousands of progressive scans holds the editor.
#include "image/texture_file.h"

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace
{
// What libjpeg may allocate beyond a few bytes a pixel: its tables and buffers of a few rows.
constexpr long fixed_memory = 32l * 1024 * 1024;
// Of each pixel at most: the whole coefficient buffer of a progressive file (two bytes for each of
// up to four components, with the padding to whole blocks), and room for sampling factors.
constexpr long memory_per_pixel = 12;

struct jpeg_errors
{
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    bool too_many_scans;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's errors end in a jump back to read_pixels' setjmp; these frames hold nothing to destroy.
[[noreturn]] void on_error(j_common_ptr info)
{
    auto* errors = reinterpret_cast<jpeg_errors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void on_message(j_common_ptr, int)
{
    // Warnings (corrupt data, a premature end) leave the pixels libjpeg made; they are not logged.
}

void on_progress(j_common_ptr info)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > jpeg_scan_limit)
    {
        auto* errors = reinterpret_cast<jpeg_errors*>(info->err);
        errors->too_many_scans = true;
        std::longjmp(errors->jump, 1);
    }
}

enum class jpeg_outcome
{
    decoded,
    failed,
    size_mismatch,
    colour_space,
};

// Reads the header and the pixels into `out`. Everything with a destructor lives in the caller.
jpeg_outcome read_pixels(jpeg_decompress_struct& info, jpeg_errors& errors, jpeg_progress_mgr& progress,
                         const std::uint8_t* bytes, std::size_t size, const texture_claim& claim,
                         decoded_texture& out)
{
    if (setjmp(errors.jump))
        return jpeg_outcome::failed;
    jpeg_create_decompress(&info);
    progress.progress_monitor = on_progress;
    info.progress = &progress;
    const long pixels = static_cast<long>(claim.width) * static_cast<long>(claim.height);
    info.mem->max_memory_to_use = fixed_memory + memory_per_pixel * pixels;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (static_cast<long long>(info.image_width) != claim.width ||
        static_cast<long long>(info.image_height) != claim.height)
        return jpeg_outcome::size_mismatch;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        return jpeg_outcome::colour_space;
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_width != info.image_width || info.output_height != info.image_height ||
        info.output_components != 4)
        return jpeg_outcome::failed;
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    const std::size_t row_bytes = static_cast<std::size_t>(out.width) * 4;
    out.rgba.resize(row_bytes * static_cast<std::size_t>(out.height));
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = out.rgba.data() + row_bytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // The rest of the file (a trailer after the last scan) is not read.
    return jpeg_outcome::decoded;
}

// Owns libjpeg's decompressor once it exists.
struct jpeg_reader
{
    jpeg_decompress_struct info{};
    ~jpeg_reader() { jpeg_destroy_decompress(&info); }
};
}  // namespace

bool decode_jpeg(const std::uint8_t* bytes, std::size_t size, const texture_claim& claim, decoded_texture& out,
                 std::string& out_why)
{
    out = decoded_texture{};
    jpeg_errors errors{};
    jpeg_progress_mgr progress{};
    jpeg_reader reader;
    reader.info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    errors.manager.emit_message = on_message;
    const jpeg_outcome outcome = read_pixels(reader.info, errors, progress, bytes, size, claim, out);
    switch (outcome)
    {
    case jpeg_outcome::decoded: return true;
    case jpeg_outcome::failed:
        out_why = errors.too_many_scans
                      ? "is a JPEG image of more than " + std::to_string(jpeg_scan_limit) +
                            " scans, which the editor does not read"
                      : std::string("does not decode as a JPEG image: ") + errors.message;
        break;
    case jpeg_outcome::size_mismatch:
        out_why = "is " + std::to_string(reader.info.image_width) + " x " + std::to_string(reader.info.image_height) +
                  " pixels where its header claims " + std::to_string(claim.width) + " x " +
                  std::to_string(claim.height);
        break;
    case jpeg_outcome::colour_space:
        out_why = "is a CMYK JPEG image, which the editor does not read";
        break;
    }
    out = decoded_texture{};
    return false;
}
