#pragma once
// Texture files without GL: which format a file's first bytes name, what its header claims, whether
// that claim may be decoded, and the decoders into 8-bit RGBA. PNG is decoded by libpng, JPEG by
// libjpeg-turbo, and DDS, the game's own texture format, by the reader here (uncompressed pixels
// through their masks and DXT1, DXT3 and DXT5 blocks; the first face's first mip only). Every other
// format is told apart only to be named in the refusal.
//
// Every read is bounded by the bytes given; a decoder never trusts a size its file claims beyond the
// claim that judge_texture_claim let through. Thread-safe: no state is shared between calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- what a texture file claims ----
// Every file's header is read first and its claim judged, and only a file that may be decoded is
// given to a decoder.

// The formats told apart by their first bytes, TGA (which has no signature) last.
enum class texture_format
{
    none,  // no header of any format below
    jpeg,
    png,
    bmp,
    dds,
    psd,
    hdr,
    tga,
};

// The format's usual name ("PNG", "TGA", ...); "" for none.
const char* texture_format_name(texture_format format);

// Whether a decoder of the format is at hand: JPEG, PNG and DDS. No maintained decoder of BMP, TGA,
// PSD or HDR is, and the game itself stores DDS files under their ".tga" and ".bmp" names.
bool texture_format_decoded(texture_format format);
// Why a file of a format without a decoder (or of none at all) is not read, completing "Texture
// <path> ...": "is a TGA image, which the editor does not read".
std::string texture_format_refusal(texture_format format);

// What a file's header claims. Of BMP, PSD, HDR and TGA files only the format is told.
struct texture_claim
{
    texture_format format = texture_format::none;
    long long width = 0;
    long long height = 0;  // of a DDS file, its first face's first mip
    // Compressed pixels (JPEG, PNG), whose decoded size is held to decoded_budget; DDS pixels are
    // stored as they are and need bytes_needed bytes in the file, header included.
    bool compressed = false;
    unsigned long long bytes_needed = 0;
    bool header_cut_short = false;  // of a claim that could not be read: the bytes end inside the header
};

// What a decoded pixel takes: 8-bit RGBA.
constexpr unsigned long long decoded_bytes_per_pixel = 4;

// The bytes a decode of compressed pixels may hold at once: 64 M pixels of 8-bit RGBA, or fewer
// pixels and what the decoder keeps beside them (a progressive JPEG's coefficients).
constexpr unsigned long long decoded_budget = 64ull * 1024 * 1024 * 4;

// The claim of the image file whose bytes are `bytes` (`size` of them). False when they start with
// no header of a known format, or the header is cut short or contradicts itself; `out` then names
// only the format that the first bytes name (none when none), and whether the header is cut short.
[[nodiscard]] bool read_texture_claim(const std::uint8_t* bytes, std::size_t size, texture_claim& out);

// Why a file whose claim could not be read is not read, completing "Texture <path> ...": "is a DDS
// image cut short inside its header", or the refusal of a file of no format.
std::string texture_header_refusal(const texture_claim& claim);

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

// ---- decoding ----

struct decoded_texture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width x height pixels of 8-bit R, G, B, A, rows from the top
};

// Decodes the file whose bytes are `bytes` (`size` of them) and whose claim, read from these very
// bytes, judge_texture_claim let through. True with `out` holding the pixels, at the claimed size;
// false with `out_why` completing the sentence "Texture <path> ..." (for instance "is a TGA image,
// which the editor does not read"), and `out` empty.
[[nodiscard]] bool decode_texture(const std::uint8_t* bytes, std::size_t size, const texture_claim& claim,
                                  decoded_texture& out, std::string& out_why);

// The single decoders, for the tests; decode_texture picks one by the claim's format.
[[nodiscard]] bool decode_png(const std::uint8_t* bytes, std::size_t size, const texture_claim& claim,
                              decoded_texture& out, std::string& out_why);
[[nodiscard]] bool decode_jpeg(const std::uint8_t* bytes, std::size_t size, const texture_claim& claim,
                               decoded_texture& out, std::string& out_why);
[[nodiscard]] bool decode_dds(const std::uint8_t* bytes, std::size_t size, const texture_claim& claim,
                              decoded_texture& out, std::string& out_why);

// The bytes of one 4 x 4 block of a DDS file whose four-character code is the four bytes at `code`:
// 8 for DXT1, 16 for DXT3 and DXT5; 0 for any other code, which decode_dds refuses by name.
std::size_t dds_block_bytes(const std::uint8_t* code);

// The most scans a JPEG file may hold: a progressive file of many scans takes the decoder that many
// passes over the whole image.
constexpr int jpeg_scan_limit = 100;
