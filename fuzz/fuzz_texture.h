#pragma once
// The body of the texture decoder fuzzers: arbitrary bytes go to one format's decoder as the texture
// cache gives them, the header's claim read and judged first, and only a file the judge lets
// through decoded.
#include "image/texture_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline int fuzz_texture_decoder(const std::uint8_t* data, std::size_t size, texture_format format)
{
    texture_claim claim;
    if (!read_texture_claim(data, size, claim) || claim.format != format)
        return 0;
    // A smaller largest side than a driver's keeps each run quick; the rules are the same.
    if (judge_texture_claim(claim, size, 2048) != texture_verdict::decode)
        return 0;
    decoded_texture image;
    std::string why;
    if (decode_texture(data, size, claim, image, why))
    {
        // Every pixel was written: reading them all lets the sanitizers see one that was not.
        unsigned sum = 0;
        for (const std::uint8_t byte : image.rgba)
            sum += byte;
        volatile unsigned keep = sum;
        (void)keep;
        if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
            __builtin_trap();
    }
    return 0;
}
