/*
 * Implements the small byte array, the single-cursor stream built on it, and little-endian
 * decoding. A byte_buffer keeps up to 16 bytes in place and moves to one malloc'd block past that;
 * whether it is on the heap is read from the capacity alone. The stream's readers either give 0xFF
 * for missing bytes (get_u8, read_string) or refuse and leave the cursor alone (read_bytes,
 * sub_stream, the get_ functions). Its writers overwrite and then append. Every multi-byte read
 * here goes through little_endian.
 */
#include "gamedata/byte_stream.h"

#include "kits/platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
// get_u8 returns this past the end, and from_file appends it after a file's bytes.
constexpr std::uint8_t end_byte = 0xFF;
}

// ---- byte_buffer ----

byte_buffer::byte_buffer(byte_buffer&& other) noexcept
{
    *this = std::move(other);
}

byte_buffer& byte_buffer::operator=(const byte_buffer& other)
{
    if (this != &other)
        assign(other.begin(), other.end());
    return *this;
}

byte_buffer& byte_buffer::operator=(byte_buffer&& other) noexcept
{
    if (this == &other)
        return *this;
    if (allocated())
        std::free(m_heap);
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    if (other.allocated())
        m_heap = other.m_heap;  // taken over
    else
        std::memcpy(m_inline, other.m_inline, inline_capacity);
    // Resetting the capacity to 16 makes `other` read as in-place storage, so its destructor
    // cannot free the block that is now owned here.
    other.m_size = 0;
    other.m_capacity = inline_capacity;
    return *this;
}

byte_buffer::~byte_buffer()
{
    if (allocated())
        std::free(m_heap);
}

void byte_buffer::grow(std::size_t n, std::size_t keep)
{
    if (n <= m_capacity)
        return;
    // More than the 32-bit size can count fails as an allocation does, not with a capacity cut short.
    if (n > UINT32_MAX)
        std::abort();
    auto* fresh = static_cast<std::uint8_t*>(std::malloc(n));
    if (fresh == nullptr)
        std::abort();  // as a vector would fail; nothing can go on without the bytes
    // data() still points at the old storage here, because m_capacity changes only afterwards; the
    // first `keep` bytes are copied from it before it is freed.
    if (keep > 0)
        std::memcpy(fresh, data(), keep);
    if (allocated())
        std::free(m_heap);
    m_heap = fresh;
    m_capacity = static_cast<std::uint32_t>(n);
}

void byte_buffer::reserve(std::size_t n)
{
    grow(n, m_size);
}

void byte_buffer::resize(std::size_t n, std::uint8_t value)
{
    if (n > m_size)
    {
        // Within the capacity nothing moves; past it the capacity at least doubles, as a vector's
        // does, so that growing a little at a time stays linear.
        if (n > m_capacity)
            grow(std::max(n, 2 * static_cast<std::size_t>(m_capacity)), m_size);
        // The bytes from the old size up to n get `value`. For example, at size 16 and capacity
        // 16, resize(17, 0) grows to max(17, 32) = 32 and zeroes byte 16.
        std::memset(data() + m_size, value, n - m_size);
    }
    // Shrinking only lowers the size; the capacity and any heap block are kept.
    m_size = static_cast<std::uint32_t>(n);
}

void byte_buffer::assign(std::size_t n, std::uint8_t value)
{
    m_size = 0;
    grow(n, 0);
    if (n > 0)
        std::memset(data(), value, n);
    m_size = static_cast<std::uint32_t>(n);
}

void byte_buffer::assign(const std::uint8_t* first, const std::uint8_t* last)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    // A fresh buffer is built when the storage is too small or the source lies inside it. Growing
    // in place would free the source before the copy, and memcpy within one buffer could overlap.
    if (n > m_capacity || (first >= begin() && first < end()))
    {
        byte_buffer fresh;
        fresh.grow(n, 0);
        if (n > 0)
            std::memcpy(fresh.data(), first, n);
        fresh.m_size = static_cast<std::uint32_t>(n);
        *this = std::move(fresh);
        return;
    }
    if (n > 0)
        std::memcpy(data(), first, n);
    m_size = static_cast<std::uint32_t>(n);
}

void byte_buffer::insert(const std::uint8_t* at, const std::uint8_t* first, const std::uint8_t* last)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n == 0)
        return;
    // The offset is taken before any growth, because growing moves the bytes and `at` would then
    // point into freed storage.
    const std::size_t offset = static_cast<std::size_t>(at - begin());
    if (first < end() && last > begin())
    {
        // The range lies in this buffer, which the insertion moves: insert a copy of it.
        const std::vector<std::uint8_t> copy(first, last);
        insert(begin() + offset, copy.data(), copy.data() + copy.size());
        return;
    }
    const std::size_t needed = m_size + n;
    if (needed > m_capacity)
        grow(std::max(needed, 2 * static_cast<std::size_t>(m_capacity)), m_size);
    std::uint8_t* p = data();
    // The tail shifts right by n and the gap is filled. For example, inserting {9,9} at offset 1
    // of {1,2,3} moves {2,3} to offsets 3 and 4, giving {1,9,9,2,3}.
    std::memmove(p + offset + n, p + offset, m_size - offset);
    std::memcpy(p + offset, first, n);
    m_size = static_cast<std::uint32_t>(needed);
}

bool operator==(const byte_buffer& a, const byte_buffer& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator==(const byte_buffer& a, const std::vector<std::uint8_t>& b)
{
    // memcmp is reached only for non-empty data, so the possibly null data pointer of an empty
    // vector is never passed to it.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// ---- byte_stream ----

std::uint8_t byte_stream::get_u8()
{
    // At or past the end this gives 0xFF without moving the cursor, so repeated reads there keep
    // giving 0xFF.
    if (static_cast<std::size_t>(pos) >= bytes.size())
        return end_byte;
    return bytes[static_cast<std::size_t>(pos++)];
}

bool byte_stream::read_bytes(std::size_t n, void* destination)
{
    if (n > remaining())
        return false;
    if (n > 0)
        std::memcpy(destination, bytes.data() + pos, n);
    pos += static_cast<std::int32_t>(n);
    return true;
}

std::string byte_stream::read_string(std::size_t count)
{
    std::string out;
    // Each character comes from get_u8, so characters past the end read as 0xFF and the string is
    // always `count` long.
    if (count > 0)
    {
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(static_cast<char>(get_u8()));
        return out;
    }
    const std::size_t size = bytes.size();
    if (static_cast<std::size_t>(pos) >= size)
        return out;
    // Characters up to the NUL; the last byte of the stream is consumed but never taken.
    const std::size_t start = static_cast<std::size_t>(pos);
    // The search stops one byte short of the end. For example, bytes 'A','B',0,0xFF from cursor 0
    // give "AB" with the cursor at 3; the next call searches zero bytes, returns an empty string
    // and moves the cursor to 4.
    const void* nul = std::memchr(bytes.data() + start, 0, size - 1 - start);
    if (nul != nullptr)
    {
        const std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes.data());
        out.assign(reinterpret_cast<const char*>(bytes.data() + start), end - start);
        pos = static_cast<std::int32_t>(end + 1);
        return out;
    }
    // With no NUL found, everything but the last byte is taken and the cursor goes to the very
    // end.
    out.assign(reinterpret_cast<const char*>(bytes.data() + start), size - 1 - start);
    pos = static_cast<std::int32_t>(size);
    return out;
}

std::unique_ptr<byte_stream> byte_stream::sub_stream(std::size_t n)
{
    if (n > remaining())
        return nullptr;
    // Unlike from_file, no end byte is appended to the new stream.
    auto out = std::make_unique<byte_stream>();
    if (n > 0)
        out->bytes.assign(bytes.begin() + pos, bytes.begin() + pos + static_cast<std::ptrdiff_t>(n));
    pos += static_cast<std::int32_t>(n);
    return out;
}

std::uint8_t* byte_stream::data()
{
    // With pos equal to the size, this points just past the last byte.
    return bytes.empty() ? nullptr : bytes.data() + pos;
}

const std::uint8_t* byte_stream::data() const
{
    return bytes.empty() ? nullptr : bytes.data() + pos;
}

void byte_stream::put_bytes(std::size_t n, const void* source)
{
    if (n == 0)
        return;
    const auto* src = static_cast<const std::uint8_t*>(source);
    const std::size_t at = static_cast<std::size_t>(pos);
    // The part that fits before the end overwrites; the rest is appended. For example, at size 4
    // and cursor 3, writing 2 bytes overwrites offset 3 and appends one, leaving size 5 and cursor
    // 5.
    const std::size_t overlap = std::min(n, bytes.size() - at);
    if (overlap > 0)
        std::memcpy(bytes.data() + at, src, overlap);
    bytes.insert(bytes.end(), src + overlap, src + n);
    pos += static_cast<std::int32_t>(n);
}

void byte_stream::put_u8(std::uint8_t value)
{
    put_bytes(1, &value);
}

void byte_stream::put_u16(std::uint16_t value)
{
    // The low byte comes first: 0x1234 is written as 0x34, 0x12.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
    put_bytes(2, b);
}

void byte_stream::put_u32(std::uint32_t value)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
                               static_cast<std::uint8_t>((value >> 16) & 0xFF), static_cast<std::uint8_t>(value >> 24)};
    put_bytes(4, b);
}

void byte_stream::put_f32(float value)
{
    std::uint32_t u = 0;
    std::memcpy(&u, &value, sizeof u);
    put_u32(u);
}

void byte_stream::put_string(const std::string& text)
{
    put_bytes(text.size(), text.data());
    // The NUL is what lets read_string(0) stop at the end of this text.
    put_u8(0);
}

std::uint32_t little_endian(const std::uint8_t* p, std::size_t width)
{
    std::uint32_t v = 0;
    // Byte i goes to bits 8*i and up, and the `i < 4` bound keeps a larger width from shifting
    // past 32 bits. For example, {0x01, 0x02} with width 2 gives 0x0201.
    for (std::size_t i = 0; i < width && i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

namespace
{
std::uint32_t little_endian_in(const std::uint8_t* bytes, std::size_t size, std::size_t offset, std::size_t width)
{
    // For example, with 6 bytes, offset 4 and width 4, only bytes 4 and 5 are read and the value's
    // upper two bytes are 0.
    if (offset >= size)
        return 0;
    return little_endian(bytes + offset, std::min(width, size - offset));
}
}  // namespace

std::uint32_t little_endian_at(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t width)
{
    return little_endian_in(bytes.data(), bytes.size(), offset, width);
}

std::uint32_t little_endian_at(const byte_buffer& bytes, std::size_t offset, std::size_t width)
{
    return little_endian_in(bytes.data(), bytes.size(), offset, width);
}

std::unique_ptr<byte_stream> byte_stream::from_file(std::FILE* file)
{
    auto out = std::make_unique<byte_stream>();
    if (!platform::read_rest_of_file(file, out->bytes))
        return nullptr;
    // The end byte is added only after a complete read; on failure the partly filled stream is
    // destroyed with `out`.
    out->bytes.push_back(end_byte);
    return out;
}

std::unique_ptr<byte_stream> byte_stream::from_file(const std::string& path, bool* out_opened)
{
    auto out = std::make_unique<byte_stream>();
    if (!platform::read_whole_file(path, out->bytes, out_opened))
        return nullptr;
    out->bytes.push_back(end_byte);
    return out;
}

// ---- decoding ----

std::uint16_t u16_at(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(little_endian(p, 2));
}

std::uint32_t u32_at(const std::uint8_t* p)
{
    return little_endian(p, 4);
}

std::int32_t i32_at(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(little_endian(p, 4));
}

float f32_at(const std::uint8_t* p)
{
    const std::uint32_t bits = little_endian(p, 4);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace
{
// The value `decode` makes of the next `width` bytes, when the stream holds them all.
template <typename T> bool take_value(byte_stream& stream, std::size_t width, T (*decode)(const std::uint8_t*), T& out_value)
{
    if (stream.remaining() < width)
        return false;
    out_value = decode(stream.bytes.data() + stream.pos);
    stream.pos += static_cast<std::int32_t>(width);
    return true;
}
}  // namespace

// Each width equals the bytes its decoder reads: 2 for u16_at, 4 for the 32-bit ones.
bool byte_stream::get_u16(std::uint16_t& out_value) { return take_value(*this, 2, u16_at, out_value); }
bool byte_stream::get_u32(std::uint32_t& out_value) { return take_value(*this, 4, u32_at, out_value); }
bool byte_stream::get_i32(std::int32_t& out_value) { return take_value(*this, 4, i32_at, out_value); }
bool byte_stream::get_f32(float& out_value) { return take_value(*this, 4, f32_at, out_value); }

