#pragma once
// A growable byte buffer with one cursor that serves reading and writing: whole game files and block
// payloads. Reads past the end do not fail but give 0xFF; writes overwrite at the cursor or append
// at the end, so a stream never shrinks through writing.
//
// A stream filled from a file holds the file's bytes followed by one end byte 0xFF that belongs to
// no file: readers of whole files stop when only that byte is left, and a copy back to a file writes
// all bytes but that one (`file_size()`).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class byte_stream
{
public:
    std::int32_t pos = 0;             // next byte to read or write; between 0 and bytes.size()
    std::vector<std::uint8_t> bytes;  // the content

    byte_stream() = default;

    std::int32_t size() const { return static_cast<std::int32_t>(bytes.size()); }
    std::size_t remaining() const { return bytes.size() - static_cast<std::size_t>(pos); }
    // The length of the file a stream filled from a file holds: every byte but the end byte.
    std::size_t file_size() const { return bytes.empty() ? 0 : bytes.size() - 1; }

    // Reading. get_u8 and read_string never fail: positions past the end give 0xFF.
    std::uint8_t get_u8();
    [[nodiscard]] bool read_bytes(std::size_t n, void* destination);
    // count > 0: exactly count characters. count 0: up to the first NUL (consumed, not taken); the
    // stream's last byte is never taken, so a file stream's end byte never enters a string.
    std::string read_string(std::size_t count);
    // The next n bytes as a new stream (cursor 0), or null when fewer than n remain.
    std::unique_ptr<byte_stream> sub_stream(std::size_t n);
    // The byte at the cursor, or null when the stream has no bytes.
    std::uint8_t* data();
    const std::uint8_t* data() const;

    // The counterparts of the put_ functions: a little-endian value at the cursor. True with the
    // cursor past it when the stream holds all its bytes; otherwise false with the cursor and
    // `out_value` unchanged (unlike get_u8, no 0xFF stands in for missing bytes).
    [[nodiscard]] bool get_u16(std::uint16_t& out_value);
    [[nodiscard]] bool get_u32(std::uint32_t& out_value);
    [[nodiscard]] bool get_i32(std::int32_t& out_value);
    [[nodiscard]] bool get_f32(float& out_value);

    // Writing, byte by byte at the cursor: over the byte there, or appended at the end. A stream in
    // memory always accepts the bytes, so writes have no result. Integers are little-endian.
    void put_u8(std::uint8_t value);
    void put_u16(std::uint16_t value);
    void put_u32(std::uint32_t value);
    void put_f32(float value);
    void put_string(const std::string& text);  // every character, then a NUL
    void put_bytes(std::size_t n, const void* source);

    // Reads an opened binary file from its position to its end and appends the end byte. Null when
    // the read breaks off (an I/O error, or a directory opened as a file): a stream cut short would
    // pass for a shorter file. The reading is the platform layer's read_rest_of_file.
    static std::unique_ptr<byte_stream> from_file(std::FILE* file);
    // The whole file at the on-disk `path` (taken as it stands) with the end byte, read by the
    // platform layer's read_whole_file. Null when the file cannot be opened or the read breaks off:
    // `out_opened`, when given, tells the two apart, and errno holds the cause.
    static std::unique_ptr<byte_stream> from_file(const std::string& path, bool* out_opened = nullptr);
};

// The little-endian value of the `width` (at most 4) bytes at `p`, all of which the caller has.
std::uint32_t little_endian(const std::uint8_t* p, std::size_t width);

// The little-endian value of `width` (at most 4) bytes from `offset`; bytes past the end count as 0.
std::uint32_t little_endian_at(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t width);

// ---- decoding ----
// The values of the stream's get_ functions from bytes held elsewhere (mesh chunks, payloads edited
// in place, file headers). Every little-endian value the editor reads is assembled by little_endian
// above; a float is the 32 bits it gives, copied.

// The value at `p`, whose bytes the caller has in full.
std::uint16_t u16_at(const std::uint8_t* p);
std::uint32_t u32_at(const std::uint8_t* p);
std::int32_t i32_at(const std::uint8_t* p);
float f32_at(const std::uint8_t* p);

