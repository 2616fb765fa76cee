#pragma once
// JPEG files encoded by libjpeg in memory, for the decoder's tests and benchmark: whole files of any
// size and scans, which the byte-by-byte files of tests/scene/image_files.h cannot be.
#include <cstddef>
#include <cstdint>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <functional>
#include <vector>

namespace support
{
// A `width` x `height` JPEG of quality 90 of one component (gray) or three (RGB, stored as YCbCr
// 4:2:0), whose row y `fill` writes (width x components bytes); a progressive one by libjpeg's own
// scans, or by `scans` when given.
std::vector<std::uint8_t> jpeg_encoded(int width, int height, int components, bool progressive,
                                       const std::function<void(int y, std::uint8_t* row)>& fill,
                                       const std::vector<jpeg_scan_info>& scans = {});
}  // namespace support
