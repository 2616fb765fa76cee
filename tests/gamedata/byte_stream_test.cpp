#include "gamedata/byte_stream.h"

#include "writer/game_file_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using support::bytes;

namespace
{
byte_stream make(const bytes& b, std::int32_t pos = 0)
{
    byte_stream s;
    s.bytes = b;
    s.pos = pos;
    return s;
}

std::unique_ptr<byte_stream> from_file_holding(const bytes& content)
{
    std::FILE* f = std::tmpfile();
    if (!content.empty())
        std::fwrite(content.data(), 1, content.size(), f);
    std::rewind(f);
    auto s = byte_stream::from_file(f);
    std::fclose(f);
    return s;
}
}  // namespace

TEST(ByteStreamTest, FromFileAppendsTheEndByte)
{
    auto abc = from_file_holding({0x61, 0x62, 0x63});
    EXPECT_EQ(abc->bytes, (bytes{0x61, 0x62, 0x63, 0xFF}));
    EXPECT_EQ(abc->pos, 0);
    EXPECT_EQ(abc->file_size(), 3u);
    auto empty = from_file_holding({});
    EXPECT_EQ(empty->bytes, (bytes{0xFF}));
    EXPECT_EQ(empty->file_size(), 0u);
    EXPECT_EQ(byte_stream().file_size(), 0u);
}

// A file whose reads give `good` bytes and then fail, as a disk error would.
struct failing_reader
{
    bytes good;
    std::size_t at = 0;
};

ssize_t read_then_fail(void* cookie, char* buffer, std::size_t size)
{
    auto* reader = static_cast<failing_reader*>(cookie);
    if (reader->at == reader->good.size())
    {
        errno = EIO;
        return -1;
    }
    const std::size_t n = std::min(size, reader->good.size() - reader->at);
    std::memcpy(buffer, reader->good.data() + reader->at, n);
    reader->at += n;
    return static_cast<ssize_t>(n);
}

TEST(ByteStreamTest, FromFileFailsWhenTheReadBreaksOff)
{
    {
        SCOPED_TRACE("an I/O error after some bytes");
        // More than one read's worth, so the error comes after bytes were already taken.
        failing_reader reader{bytes(100 * 1024, 0x61)};
        cookie_io_functions_t io{};
        io.read = read_then_fail;
        std::FILE* f = fopencookie(&reader, "rb", io);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(byte_stream::from_file(f), nullptr);
        std::fclose(f);
        EXPECT_EQ(reader.at, reader.good.size());
    }
    {
        SCOPED_TRACE("a directory, which opens like a file on Linux");
        const support::temp_dir dir;
        std::FILE* f = std::fopen(dir.str().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(byte_stream::from_file(f), nullptr);
        std::fclose(f);
    }
}

TEST(ByteStreamTest, GetU8AtTheEndGivesFFAndStays)
{
    byte_stream s = make({0xFF});
    EXPECT_EQ(s.get_u8(), 0xFF);
    EXPECT_EQ(s.pos, 1);
    EXPECT_EQ(s.get_u8(), 0xFF);
    EXPECT_EQ(s.pos, 1);
}

TEST(ByteStreamTest, ReadStringCases)
{
    struct
    {
        const char* what;
        bytes content;
        std::int32_t start;
        std::size_t count;
        std::string expected;
        std::int32_t end;
    } cases[] = {
        {"up to the NUL", {0x41, 0x42, 0x00, 0x43, 0x44}, 0, 0, "AB", 3},
        {"no NUL: the last byte is never taken", {0x41, 0x42, 0x43}, 0, 0, "AB", 3},
        {"file stream keeps every character", {0x41, 0x42, 0x43, 0xFF}, 0, 0, "ABC", 4},
        {"one byte", {0x41}, 0, 0, "", 1},
        {"at the end", {0x41, 0x00}, 2, 0, "", 2},
        {"empty string", {0x00, 0x41}, 0, 0, "", 1},
        {"counted past the end", {0x58, 0x59}, 1, 3, "Y\xFF\xFF", 2},
        {"counted takes NULs", {0x41, 0x00, 0x42}, 0, 3, std::string("A\0B", 3), 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        byte_stream s = make(c.content, c.start);
        EXPECT_EQ(s.read_string(c.count), c.expected);
        EXPECT_EQ(s.pos, c.end);
    }
}

TEST(ByteStreamTest, ReadBytesAndSubStreamFailWithoutMovingWhenTooFewRemain)
{
    byte_stream s = make({1, 2, 3, 4, 5}, 1);
    std::uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(s.read_bytes(5, out));
    EXPECT_EQ(s.pos, 1);
    EXPECT_EQ(out[0], 9);
    EXPECT_TRUE(s.read_bytes(0, out));
    EXPECT_EQ(s.sub_stream(5), nullptr);
    EXPECT_EQ(s.pos, 1);

    auto sub = s.sub_stream(4);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->bytes, (bytes{2, 3, 4, 5}));
    EXPECT_EQ(sub->pos, 0);
    EXPECT_EQ(s.pos, 5);
    auto none = s.sub_stream(0);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->bytes.empty());

    byte_stream t = make({7, 8, 9});
    EXPECT_TRUE(t.read_bytes(3, out));
    EXPECT_EQ(out[2], 9);
    EXPECT_EQ(t.pos, 3);
}

TEST(ByteStreamTest, WritesOverwriteAtTheCursorAndAppendAtTheEnd)
{
    byte_stream a;
    a.put_u16(0x1234);
    EXPECT_EQ(a.bytes, (bytes{0x34, 0x12}));
    byte_stream f;
    f.put_f32(1.0f);
    EXPECT_EQ(f.bytes, (bytes{0x00, 0x00, 0x80, 0x3F}));
    byte_stream u = make({0xAA, 0xBB, 0xCC}, 1);
    u.put_u32(0x12345678);
    EXPECT_EQ(u.bytes, (bytes{0xAA, 0x78, 0x56, 0x34, 0x12}));

    byte_stream over = make({0x77, 0x78, 0x79, 0x7A, 0x31, 0x32});
    over.put_string("ab");
    EXPECT_EQ(over.bytes, (bytes{0x61, 0x62, 0x00, 0x7A, 0x31, 0x32}));
    EXPECT_EQ(over.pos, 3);

    byte_stream tail = make({0x77, 0x78, 0x79, 0x7A, 0x31, 0x32}, 5);
    tail.put_string("ab");
    EXPECT_EQ(tail.bytes, (bytes{0x77, 0x78, 0x79, 0x7A, 0x31, 0x61, 0x62, 0x00}));
    EXPECT_EQ(tail.pos, 8);

    byte_stream nul;
    nul.put_string(std::string("a\0b", 3));
    EXPECT_EQ(nul.bytes, (bytes{0x61, 0x00, 0x62, 0x00}));
}

TEST(ByteStreamTest, DataPointsAtTheCursor)
{
    byte_stream empty;
    EXPECT_EQ(empty.data(), nullptr);
    byte_stream s = make({1, 2, 3}, 2);
    ASSERT_NE(s.data(), nullptr);
    EXPECT_EQ(*s.data(), 3);
}

// Content of up to 16 bytes lives in the stream itself, more in an allocation: every size on either
// side of that limit keeps its bytes through growing, inserting, copying and moving.
TEST(ByteStreamTest, ContentKeepsItsBytesOnBothSidesOfTheInPlaceLimit)
{
    for (const std::size_t size : {0u, 1u, 12u, 15u, 16u, 17u, 40u})
    {
        SCOPED_TRACE(size);
        bytes expected;
        byte_stream s;
        for (std::size_t i = 0; i < size; ++i)
        {
            s.put_u8(static_cast<std::uint8_t>(i + 1));
            expected.push_back(static_cast<std::uint8_t>(i + 1));
        }
        EXPECT_EQ(s.bytes, expected);

        // Appending the stream's own bytes to itself, which moves them as the content grows.
        s.put_bytes(s.bytes.size(), s.bytes.data());
        bytes doubled = support::cat({expected, expected});
        EXPECT_EQ(s.bytes, doubled);
        s.bytes.insert(s.bytes.begin(), {0xAA, 0xBB});
        doubled.insert(doubled.begin(), {0xAA, 0xBB});
        EXPECT_EQ(s.bytes, doubled);

        byte_buffer copy = s.bytes;
        copy[0] = 0x11;
        EXPECT_EQ(s.bytes, doubled) << "a copy is independent";
        byte_buffer moved = std::move(copy);
        doubled[0] = 0x11;
        EXPECT_EQ(moved, doubled);
        EXPECT_TRUE(copy.empty());  // a moved-from buffer is left empty
        s.bytes = byte_buffer();
        EXPECT_TRUE(s.bytes.empty());
    }
}

// Growing by resize works as a vector's does: within the capacity the bytes stay where they are
// (in place up to 16), and growing a little at a time keeps the capacity near the size.
TEST(ByteStreamTest, ResizeGrowsOnlyPastTheCapacity)
{
    byte_buffer b;
    const std::uint8_t* in_place = b.data();
    for (std::size_t n = 1; n <= 16; ++n)
    {
        b.resize(n, static_cast<std::uint8_t>(n));
        EXPECT_EQ(b.data(), in_place) << n;
        EXPECT_FALSE(b.allocated()) << n;
    }
    for (std::size_t n = 17; n <= 200; ++n)
    {
        b.resize(n, static_cast<std::uint8_t>(n));
        ASSERT_LE(b.capacity(), 2 * n) << n;
    }
    bytes expected;
    for (std::size_t n = 1; n <= 200; ++n)
        expected.push_back(static_cast<std::uint8_t>(n));
    EXPECT_EQ(b, expected);

    // Shrinking and growing again within the capacity moves nothing.
    const std::uint8_t* heap = b.data();
    b.resize(3);
    b.resize(150, 0xEE);
    EXPECT_EQ(b.data(), heap);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 0xEE);
}

TEST(ByteStreamTest, GetValuesAreLittleEndianAndNeedAllTheirBytes)
{
    byte_stream s = make({0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34});
    std::uint16_t u16 = 0;
    ASSERT_TRUE(s.get_u16(u16));
    EXPECT_EQ(u16, 0x1234);
    float f = 0.0f;
    ASSERT_TRUE(s.get_f32(f));
    EXPECT_EQ(f, 1.0f);
    std::int32_t i32 = 0;
    ASSERT_TRUE(s.get_i32(i32));
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(s.pos, 10);
    // Three bytes left: a 32-bit value is refused, the cursor and the value stay.
    std::uint32_t u32 = 7;
    EXPECT_FALSE(s.get_u32(u32));
    EXPECT_EQ(u32, 7u);
    EXPECT_EQ(s.pos, 10);
    ASSERT_TRUE(s.get_u16(u16));
    EXPECT_EQ(u16, 0x5678);
    EXPECT_FALSE(s.get_u16(u16));
    EXPECT_EQ(s.pos, 12);
}

TEST(ByteStreamTest, GetReadsBackWhatPutWrote)
{
    byte_stream s;
    s.put_u16(0xBEEF);
    s.put_u32(0xDEADBEEF);
    s.put_f32(-0.5f);
    s.pos = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    float f = 0.0f;
    ASSERT_TRUE(s.get_u16(u16));
    ASSERT_TRUE(s.get_u32(u32));
    ASSERT_TRUE(s.get_f32(f));
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(f, -0.5f);
    EXPECT_EQ(s.pos, s.size());
}

TEST(ByteStreamTest, FileByPathTellsMissingFromUnreadable)
{
    const support::temp_dir dir;
    const std::string file = dir.str() + "/abc.bin";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fclose(f);

    bool opened = false;
    const std::unique_ptr<byte_stream> abc = byte_stream::from_file(file, &opened);
    ASSERT_NE(abc, nullptr);
    EXPECT_TRUE(opened);
    EXPECT_EQ(abc->bytes, (bytes{0x61, 0x62, 0x63, 0xFF}));

    EXPECT_EQ(byte_stream::from_file(dir.str() + "/missing.bin", &opened), nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ(errno, ENOENT);

    // A directory opens like a file on Linux, and then its read breaks off.
    EXPECT_EQ(byte_stream::from_file(dir.str(), &opened), nullptr);
    EXPECT_TRUE(opened);
    EXPECT_EQ(errno, EISDIR);
}

// A stream's cursor is a signed 32-bit value, so a file of 2^31 bytes or more (here a sparse one)
// cannot become a stream: it is refused before it is read, rather than taken in part or cut short.
TEST(ByteStreamTest, FilesTooLongForAStreamAreRefused)
{
    const support::temp_dir dir;
    const std::string file = dir.str() + "/huge.atr";
    for (const off_t length : {off_t{0x7FFFFFFF}, off_t{0x100000010}})
    {
        SCOPED_TRACE(length);
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), length), 0);
        std::fclose(f);

        bool opened = false;
        errno = 0;
        EXPECT_EQ(byte_stream::from_file(file, &opened), nullptr);
        EXPECT_TRUE(opened);
        EXPECT_EQ(errno, EFBIG);

        f = std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(byte_stream::from_file(f), nullptr);
        std::fclose(f);
    }
}

// A buffer counts its bytes in 32 bits; asked for more room than that can count it fails as an
// allocation does, never with a capacity cut down to what fits.
TEST(ByteStreamDeathTest, RoomBeyondThirtyTwoBitsFailsLikeAnAllocation)
{
    EXPECT_DEATH(
        {
            byte_buffer b;
            b.reserve((std::size_t{1} << 32) + 8);
            std::fprintf(stderr, "capacity %zu\n", b.capacity());
        },
        "");
}
