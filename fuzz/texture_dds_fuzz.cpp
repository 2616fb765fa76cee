// Feeds arbitrary bytes to the DDS texture decoder (fuzz_texture.h says how).
#include "fuzz_texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz_texture_decoder(data, size, texture_format::dds);
}
