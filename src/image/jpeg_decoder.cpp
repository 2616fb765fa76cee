// JPEG through libjpeg-turbo: grayscale, YCbCr and RGB files into 8-bit RGBA. CMYK and YCCK files
// are refused, and so is a file whose data libjpeg finds corrupt or ending early, which it would
// otherwise fill in; stray bytes between the header's segments are skipped, as the claim reader
// skips them. What a decode holds at once, the pixels and a multi-scan file's coefficients, is
// held to decoded_budget, and its scans to jpeg_scan_limit, so that neither a crafted table nor a
// file of thousands of progressive scans holds the editor.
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
// What libjpeg may allocate beside a multi-scan file's coefficients: its tables and buffers of a
// few rows.
constexpr long fixed_memory = 32l * 1024 * 1024;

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

// Warnings (level -1) of corrupt data or a premature end end the decode as errors do: libjpeg
// would fill in what is missing. Those about the header's metadata alone are let pass, and
// trace messages (levels 0 and up) are dropped.
//
// Stray bytes before a marker are let pass while no scan has begun (input_scan_number counts the
// start-of-scan markers read): there they lie between the header's segments, which libjpeg skips
// on its way to the next marker, and they hold no pixel. Once a scan has begun, the count of
// skipped bytes takes in what a scan's data holds beyond its codes, so the same warning tells of
// corrupt data and ends the decode.
void on_message(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level >= 0 || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM)
        return;
    if (code == JWRN_EXTRANEOUS_DATA && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number == 0)
        return;
    on_error(info);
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
    beyond_budget,
};

// What libjpeg holds of the whole image before the first row comes out: nothing for a file of one
// scan of all components, else every component's coefficients, a block of 64 two-byte values for
// each 8 x 8 pixels, its blocks rounded up to whole sampling units as libjpeg stores them.
unsigned long long coefficient_bytes(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components)
        return 0;
    unsigned long long total = 0;
    for (int c = 0; c < info.num_components; ++c)
    {
        const jpeg_component_info& component = info.comp_info[c];
        const auto round_up = [](unsigned long long n, unsigned long long unit) { return (n + unit - 1) / unit * unit; };
        total += round_up(component.width_in_blocks, static_cast<unsigned>(component.h_samp_factor)) *
                 round_up(component.height_in_blocks, static_cast<unsigned>(component.v_samp_factor)) * DCTSIZE2 *
                 sizeof(JCOEF);
    }
    return total;
}

// Reads the header and the pixels into `out`. Everything with a destructor lives in the caller.
jpeg_outcome read_pixels(jpeg_decompress_struct& info, jpeg_errors& errors, jpeg_progress_mgr& progress,
                         const std::uint8_t* bytes, std::size_t size, const texture_claim& claim,
                         decoded_texture& out, unsigned long long& out_held)
{
    if (setjmp(errors.jump))
        return jpeg_outcome::failed;
    jpeg_create_decompress(&info);
    progress.progress_monitor = on_progress;
    info.progress = &progress;
    info.mem->max_memory_to_use = fixed_memory;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (static_cast<long long>(info.image_width) != claim.width ||
        static_cast<long long>(info.image_height) != claim.height)
        return jpeg_outcome::size_mismatch;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        return jpeg_outcome::colour_space;
    // The sides are the judged ones, so the pixels and the coefficients count without overflow.
    const unsigned long long coefficients = coefficient_bytes(info);
    out_held = static_cast<unsigned long long>(claim.width) * static_cast<unsigned long long>(claim.height) * 4 +
               coefficients;
    if (out_held > decoded_budget)
        return jpeg_outcome::beyond_budget;
    info.mem->max_memory_to_use = fixed_memory + static_cast<long>(coefficients);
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
    unsigned long long held = 0;
    const jpeg_outcome outcome = read_pixels(reader.info, errors, progress, bytes, size, claim, out, held);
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
    case jpeg_outcome::beyond_budget:
        out_why = "is a JPEG image of " + std::to_string(claim.width) + " x " + std::to_string(claim.height) +
                  " pixels in several scans, whose decoding holds " + std::to_string(held) + " bytes, more than the " +
                  std::to_string(decoded_budget) + " a compressed image may take";
        break;
    }
    out = decoded_texture{};
    return false;
}
