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
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The content of a stream: a growable array of bytes like std::vector<std::uint8_t>, but one that
// holds up to 16 bytes in place. Nearly every payload of a level (ids, positions, names, variable
// values) is that small, so a block's payload costs no allocation of its own.
class byte_buffer
{
public:
    using value_type = std::uint8_t;
    using size_type = std::size_t;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    byte_buffer() noexcept {}
    byte_buffer(std::size_t n, std::uint8_t value) { assign(n, value); }
    byte_buffer(std::initializer_list<std::uint8_t> values) { assign(values.begin(), values.end()); }
    byte_buffer(const std::vector<std::uint8_t>& values) { assign(values.data(), values.data() + values.size()); }
    byte_buffer(const std::uint8_t* first, const std::uint8_t* last) { assign(first, last); }
    byte_buffer(const byte_buffer& other) { assign(other.begin(), other.end()); }
    byte_buffer(byte_buffer&& other) noexcept;
    byte_buffer& operator=(const byte_buffer& other);
    byte_buffer& operator=(byte_buffer&& other) noexcept;
    ~byte_buffer();

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_capacity; }
    // Whether the bytes live in an allocation of their own rather than in place.
    bool allocated() const { return m_capacity > inline_capacity; }
    std::uint8_t* data() { return allocated() ? m_heap : m_inline; }
    const std::uint8_t* data() const { return allocated() ? m_heap : m_inline; }
    std::uint8_t* begin() { return data(); }
    std::uint8_t* end() { return data() + m_size; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + m_size; }
    std::uint8_t& operator[](std::size_t i) { return data()[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data()[i]; }
    std::uint8_t& front() { return data()[0]; }
    const std::uint8_t& front() const { return data()[0]; }
    std::uint8_t& back() { return data()[m_size - 1]; }
    const std::uint8_t& back() const { return data()[m_size - 1]; }

    void clear() { m_size = 0; }  // keeps the capacity, as a vector does
    void reserve(std::size_t n);
    void resize(std::size_t n, std::uint8_t value = 0);
    void push_back(std::uint8_t value) { insert(end(), &value, &value + 1); }
    void assign(std::size_t n, std::uint8_t value);
    void assign(const std::uint8_t* first, const std::uint8_t* last);
    template <typename It, typename = std::enable_if_t<!std::is_integral<It>::value>> void assign(It first, It last)
    {
        const std::vector<std::uint8_t> values(first, last);
        assign(values.data(), values.data() + values.size());
    }
    void assign(std::initializer_list<std::uint8_t> values) { assign(values.begin(), values.end()); }
    void assign(const byte_buffer& other) { *this = other; }
    // Inserts [first, last) before `at`; the range may lie in this buffer.
    void insert(const std::uint8_t* at, const std::uint8_t* first, const std::uint8_t* last);
    template <typename It, typename = std::enable_if_t<!std::is_integral<It>::value>>
    void insert(const std::uint8_t* at, It first, It last)
    {
        const std::vector<std::uint8_t> values(first, last);
        insert(at, values.data(), values.data() + values.size());
    }
    void insert(const std::uint8_t* at, std::initializer_list<std::uint8_t> values)
    {
        insert(at, values.begin(), values.end());
    }
    std::vector<std::uint8_t> to_vector() const { return std::vector<std::uint8_t>(begin(), end()); }

private:
    static constexpr std::uint32_t inline_capacity = 16;
    // Room for at least n bytes, the first `keep` of them kept.
    void grow(std::size_t n, std::size_t keep);

    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = inline_capacity;
    union
    {
        std::uint8_t m_inline[inline_capacity] = {};
        std::uint8_t* m_heap;
    };
};

bool operator==(const byte_buffer& a, const byte_buffer& b);
inline bool operator!=(const byte_buffer& a, const byte_buffer& b) { return !(a == b); }
bool operator==(const byte_buffer& a, const std::vector<std::uint8_t>& b);
inline bool operator==(const std::vector<std::uint8_t>& a, const byte_buffer& b) { return b == a; }
inline bool operator!=(const byte_buffer& a, const std::vector<std::uint8_t>& b) { return !(a == b); }
inline bool operator!=(const std::vector<std::uint8_t>& a, const byte_buffer& b) { return !(b == a); }

class byte_stream
{
public:
    std::int32_t pos = 0;  // next byte to read or write; between 0 and bytes.size()
    byte_buffer bytes;     // the content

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
    // pass for a shorter file. Null as well, with errno EFBIG, for a file too long for a stream (its
    // bytes and the end byte more than the cursor can count: the platform layer's largest_file_read).
    // The reading is the platform layer's read_rest_of_file.
    static std::unique_ptr<byte_stream> from_file(std::FILE* file);
    // The whole file at the on-disk `path` (links followed) with the end byte, read by the platform
    // layer's read_whole_file. Null when the file cannot be opened, is no regular file (a pipe, a
    // device, a directory) or the read breaks off: `out_opened`, when given, tells a file that cannot
    // be opened from the rest, and errno holds the cause.
    static std::unique_ptr<byte_stream> from_file(const std::string& path, bool* out_opened = nullptr);
};

// The little-endian value of the `width` (at most 4) bytes at `p`, all of which the caller has.
std::uint32_t little_endian(const std::uint8_t* p, std::size_t width);

// The little-endian value of `width` (at most 4) bytes from `offset`; bytes past the end count as 0.
std::uint32_t little_endian_at(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t width);
std::uint32_t little_endian_at(const byte_buffer& bytes, std::size_t offset, std::size_t width);

// ---- decoding ----
// The values of the stream's get_ functions from bytes held elsewhere (mesh chunks, payloads edited
// in place, file headers). Every little-endian value the editor reads is assembled by little_endian
// above; a float is the 32 bits it gives, copied.

// The value at `p`, whose bytes the caller has in full.
std::uint16_t u16_at(const std::uint8_t* p);
std::uint32_t u32_at(const std::uint8_t* p);
std::int32_t i32_at(const std::uint8_t* p);
float f32_at(const std::uint8_t* p);

