#pragma once
// The textures that GPU meshes draw with, one per image path, each image file read once. A path
// whose image fails to load is remembered as none and never tried again.
//
// Ownership: the cache owns its textures. GPU meshes only point at them, so the cache must outlive
// every render object; clear() deletes the GL textures and must run while the OpenGL context
// exists (the owner calls it at shutdown, before the window goes). Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class texture;

// ---- what a texture file claims ----
// The image decoder trusts the size an image's header gives: it allocates for it and, on some
// formats, writes past what it allocated when the product does not fit. So every file's header is
// read first and its claim judged, and only a file that may be decoded is given to the decoder.

// The formats the decoder reads, told apart as the decoder tells them apart: by their first bytes,
// TGA (which has no signature) last.
enum class texture_format
{
    none,  // no header the decoder would take
    jpeg,
    png,
    bmp,
    dds,
    psd,
    hdr,
    tga,
};

struct texture_claim
{
    texture_format format = texture_format::none;
    long long width = 0;
    long long height = 0;  // as decoded: the six faces of a DDS cube map stacked one under the other
    // Run-length or otherwise compressed pixels (JPEG, PNG, HDR, run-length TGA and PSD), whose
    // decoded size is held to decoded_budget; all others are stored as they are (BMP, DDS, other
    // TGA and PSD) and need bytes_needed bytes in the file, header included.
    bool compressed = false;
    unsigned long long bytes_needed = 0;
    unsigned long long decoded_bytes_per_pixel = 4;  // what decoding takes a pixel at its peak
};

// The decoded bytes a compressed image may take: 64 M pixels of 8-bit RGBA.
constexpr unsigned long long decoded_budget = 64ull * 1024 * 1024 * 4;

// The claim of the image file whose bytes are `bytes` (`size` of them). False when they start with
// no header the decoder takes, or the header is cut short or contradicts itself.
[[nodiscard]] bool read_texture_claim(const std::uint8_t* bytes, std::size_t size, texture_claim& out);

enum class texture_verdict
{
    decode,
    beyond_driver,  // a side of 0 or beyond `largest_side`, or more RGBA bytes than an int counts
    beyond_file,    // more stored pixels than the file's bytes hold
    beyond_budget,  // compressed pixels that decode to more than decoded_budget
};

// Whether a file of `file_size` bytes that makes `claim` may be decoded into a texture when the
// driver takes sides up to `largest_side`.
texture_verdict judge_texture_claim(const texture_claim& claim, std::size_t file_size, long long largest_side);

class texture_cache
{
public:
    texture_cache() = default;
    ~texture_cache();
    texture_cache(const texture_cache&) = delete;
    texture_cache& operator=(const texture_cache&) = delete;

    // The texture for the resolved game path `path` (found on disk ignoring letter case), loaded on
    // first use as 8-bit RGBA with linear filtering; null when the file is missing, cannot be read or
    // does not decode, and (with one log line) when its header is of no format the decoder takes or
    // its claim is refused by judge_texture_claim.
    texture* get_texture(const std::string& path);

    // Deletes every texture and forgets every path, failed ones included.
    void clear();

    std::size_t size() const { return m_textures.size(); }
    // How many image files were read (or tried) since construction; for tests of the "once" rule.
    std::size_t load_attempts() const { return m_load_attempts; }

private:
    std::unordered_map<std::string, std::unique_ptr<texture>> m_textures;  // owned; null = failed
    std::size_t m_load_attempts = 0;
};
