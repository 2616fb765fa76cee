// Display types: which editor a type needs, the fallback to the raw view, the type buttons offered
// by size, the text preview and the little-endian conversions the value editors run on.
#include "gamedata/display_type.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

// choose_row_view gives editor when the stored type's byte count fits in the payload, raw when the
// type is empty or a known type needs more bytes than the payload has, and nothing for names it
// does not know. For example, "int" needs 4 bytes, so 3 bytes gives raw while 9 bytes gives editor
// over the first four.
TEST(DisplayTypeTest, RowViewByStoredTypeAndPayloadSize)
{
    struct row_case
    {
        const char* what;
        const char* type;
        std::size_t size;
        row_view expected;
    };
    const row_case cases[] = {
        {"no stored type", "", 4, row_view::raw},
        {"int over 4 bytes", "int", 4, row_view::editor},
        {"int over a longer payload edits its first bytes", "int", 9, row_view::editor},
        {"int over 3 bytes would read past the payload", "int", 3, row_view::raw},
        {"vec3 over 8 bytes", "vec3", 8, row_view::raw},
        {"rgba over 16 bytes", "rgba", 16, row_view::editor},
        {"boolean over an empty payload", "boolean", 0, row_view::raw},
        {"bool answers like boolean", "bool", 1, row_view::editor},
        {"string fits any payload", "string", 0, row_view::editor},
        {"data fits any payload", "data", 0, row_view::editor},
        {"unknown type draws nothing", "quaternion", 16, row_view::nothing},
        {"names compare by exact content", "Int", 4, row_view::nothing},
    };
    for (const row_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // display_type_fits is true exactly when the row gets an editor; raw and nothing both give
        // false.
        EXPECT_EQ(choose_row_view(c.type, c.size), c.expected);
        EXPECT_EQ(display_type_fits(c.type, c.size), c.expected == row_view::editor);
    }
}

TEST(DisplayTypeTest, EditorsAndByteCounts)
{
    struct type_case
    {
        const char* type;
        value_editor editor;
        std::size_t bytes;
        int components;
    };
    // Each numeric component takes 4 bytes, so vec3 is 3 × 4 = 12 and boolean takes 1. string and
    // data have a count of 0 and fit any payload, and rgb and rgba use the colour editor over the
    // same 12 and 16 bytes as vec3 and vec4.
    const type_case cases[] = {
        {"string", value_editor::text, 0, 0},     {"boolean", value_editor::check_box, 1, 1},
        {"int", value_editor::drag_int, 4, 1},    {"float", value_editor::drag_float, 4, 1},
        {"vec2", value_editor::drag_float, 8, 2}, {"ivec2", value_editor::drag_int, 8, 2},
        {"vec3", value_editor::drag_float, 12, 3}, {"ivec3", value_editor::drag_int, 12, 3},
        {"rgb", value_editor::colour, 12, 3},     {"vec4", value_editor::drag_float, 16, 4},
        {"ivec4", value_editor::drag_int, 16, 4}, {"rgba", value_editor::colour, 16, 4},
        {"data", value_editor::raw_data, 0, 0},   {"", value_editor::none, 0, 0},
    };
    for (const type_case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const display_type_info info = display_type(c.type);
        EXPECT_EQ(info.editor, c.editor);
        EXPECT_EQ(info.bytes, c.bytes);
        EXPECT_EQ(info.components, c.components);
    }
}

// string and data always start and end the list, and a fixed-size type is offered only when its
// byte count equals the size exactly, so sizes 3 and 100 offer just those two.
TEST(DisplayTypeTest, TypeButtonsOfferedBySize)
{
    using list = std::vector<std::string>;
    EXPECT_EQ(offered_display_types(0), (list{"string", "data"}));
    EXPECT_EQ(offered_display_types(1), (list{"string", "boolean", "data"}));
    EXPECT_EQ(offered_display_types(3), (list{"string", "data"}));
    EXPECT_EQ(offered_display_types(4), (list{"string", "int", "float", "data"}));
    EXPECT_EQ(offered_display_types(8), (list{"string", "vec2", "ivec2", "data"}));
    EXPECT_EQ(offered_display_types(12), (list{"string", "vec3", "ivec3", "rgb", "data"}));
    EXPECT_EQ(offered_display_types(16), (list{"string", "vec4", "ivec4", "rgba", "data"}));
    EXPECT_EQ(offered_display_types(100), (list{"string", "data"}));
    // preview_display_types is the middle of the offered list without string and data, so a size
    // that matches no fixed type, such as 5, gives an empty list.
    EXPECT_EQ(preview_display_types(12), (list{"vec3", "ivec3", "rgb"}));
    EXPECT_TRUE(preview_display_types(5).empty());
}

// The bytes of the float 1.0 begin with a NUL, so their text is empty, and a null pointer with a
// length of 0 is accepted.
TEST(DisplayTypeTest, PayloadTextStopsAtNulOrEnd)
{
    const std::uint8_t abc[] = {0x41, 0x42, 0x43};  // no NUL: the text ends with the payload
    EXPECT_EQ(payload_text(abc, 3), "ABC");
    const std::uint8_t one_float[] = {0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(payload_text(one_float, 4), "");
    const std::uint8_t name[] = {0x4C, 0x4F, 0x00, 0x47};
    EXPECT_EQ(payload_text(name, 4), "LO");
    EXPECT_EQ(payload_text(nullptr, 0), "");
}

TEST(DisplayTypeTest, IntAndFloatViewsOfOnePayload)
{
    const std::uint8_t one_float[] = {0x00, 0x00, 0x80, 0x3F};
    // The integer view reads the same four bytes as their bit pattern: 0x3F800000 is 1065353216.
    EXPECT_EQ(read_i32(one_float, 0), 1065353216);
    EXPECT_EQ(read_f32(one_float, 0), 1.0f);

    // Values past 2^24 have no exact float: the integer view must not pass through one.
    std::array<std::uint8_t, 8> bytes{};
    // The second argument counts 4-byte values, so index 1 writes bytes 4 to 7. 16777217 is
    // 0x01000001, stored low byte first as 01 00 00 01.
    write_i32(bytes.data(), 1, 16777217);
    EXPECT_EQ(bytes[4], 0x01);
    EXPECT_EQ(bytes[5], 0x00);
    EXPECT_EQ(bytes[6], 0x00);
    EXPECT_EQ(bytes[7], 0x01);
    EXPECT_EQ(read_i32(bytes.data(), 1), 16777217);
    // -2 is 0xFFFFFFFE in two's complement, so the low byte is FE and the high byte is FF.
    write_i32(bytes.data(), 0, -2);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(read_i32(bytes.data(), 0), -2);

    // -2.5f has the bits 0xC0200000, which are stored as 00 00 20 C0.
    write_f32(bytes.data(), 1, -2.5f);
    EXPECT_EQ(bytes[4], 0x00);
    EXPECT_EQ(bytes[5], 0x00);
    EXPECT_EQ(bytes[6], 0x20);
    EXPECT_EQ(bytes[7], 0xC0);
    EXPECT_EQ(read_f32(bytes.data(), 1), -2.5f);

    // A NaN's bits survive the round trip.
    const std::uint8_t nan_bits[] = {0x01, 0x00, 0xC0, 0x7F};
    std::uint8_t copy[4] = {};
    // Only NaN-ness is checked after the round trip, not the exact payload bits.
    write_f32(copy, 0, read_f32(nan_bits, 0));
    EXPECT_TRUE(std::isnan(read_f32(copy, 0)));
}

TEST(DisplayTypeTest, CheckBoxByte)
{
    // Any nonzero byte reads as checked, and toggling maps nonzero to 0 and zero to 1, so a toggle
    // always leaves 0 or 1.
    EXPECT_TRUE(byte_is_true(0x02));
    EXPECT_FALSE(byte_is_true(0x00));
    EXPECT_EQ(toggled_byte(0x02), 0x00);
    EXPECT_EQ(toggled_byte(0x00), 0x01);
}
