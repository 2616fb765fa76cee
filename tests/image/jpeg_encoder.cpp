/*
 * Encodes a JPEG in memory through libjpeg's compress API, asking the caller's fill for one row at
 * a time.
 */
#include "jpeg_encoder.h"

#include <cstdlib>

namespace support
{
std::vector<std::uint8_t> jpeg_encoded(int width, int height, int components, bool progressive,
                                       const std::function<void(int y, std::uint8_t* row)>& fill,
                                       const std::vector<jpeg_scan_info>& scans)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg's standard error manager exits the process on a fatal error, so bad arguments or
    // scans end the test run instead of returning.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer and grows it as the data is written; buffer and size hold the whole
    // file after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before it; RGB input
    // is then stored as YCbCr.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    // Given scans replace those of jpeg_simple_progression; scan_info points into the caller's
    // vector, which lives through the whole compression.
    if (!scans.empty())
    {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
    // next_scanline counts the rows written, so fill sees y from 0 to height - 1 in order and
    // refills the same row each time.
    while (info.next_scanline < info.image_height)
    {
        fill(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Copied out before libjpeg's malloc-allocated buffer is freed.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}
}  // namespace support
