/*
 * Describes how a payload of a named display type is edited. The table below gives each type name
 * an editor kind, a byte size and a component count. The functions use it to pick a payload's row
 * view, to list the type names a size can take, and to read and write 4-byte elements by index.
 * Names match exactly, and the byte size is a minimum, so a longer payload still fits.
 */
#include "gamedata/display_type.h"

#include "gamedata/byte_stream.h"

#include <cstring>

namespace
{
struct named_type
{
    const char* name;
    display_type_info info;
};

// Sizes are the component count times 4, except for the one-byte booleans. "string" and "data"
// need 0 bytes, so any payload fits them.
constexpr named_type known_types[] = {
    {"string", {value_editor::text, 0, 0}},
    {"boolean", {value_editor::check_box, 1, 1}},
    {"bool", {value_editor::check_box, 1, 1}},
    {"int", {value_editor::drag_int, 4, 1}},
    {"float", {value_editor::drag_float, 4, 1}},
    {"vec2", {value_editor::drag_float, 8, 2}},
    {"ivec2", {value_editor::drag_int, 8, 2}},
    {"vec3", {value_editor::drag_float, 12, 3}},
    {"ivec3", {value_editor::drag_int, 12, 3}},
    {"rgb", {value_editor::colour, 12, 3}},
    {"vec4", {value_editor::drag_float, 16, 4}},
    {"ivec4", {value_editor::drag_int, 16, 4}},
    {"rgba", {value_editor::colour, 16, 4}},
    {"data", {value_editor::raw_data, 0, 0}},
};

// Writes element `index` low byte first at offset index*4, into four bytes the caller must own.
void put_u32(std::uint8_t* bytes, std::size_t index, std::uint32_t value)
{
    std::uint8_t* p = bytes + index * 4;
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}
}  // namespace

display_type_info display_type(const std::string& type)
{
    for (const named_type& known : known_types)
        if (type == known.name)
            return known.info;
    // An unknown name, or one in different letter case, gives a value-initialized info.
    return {};
}

bool display_type_fits(const std::string& type, std::size_t size)
{
    const display_type_info info = display_type(type);
    return info.editor != value_editor::none && size >= info.bytes;
}

row_view choose_row_view(const std::string& type, std::size_t size)
{
    if (type.empty())
        return row_view::raw;
    const display_type_info info = display_type(type);
    if (info.editor == value_editor::none)
        return row_view::nothing;
    // For example, "vec3" on an 8-byte payload is shown raw, and on 12 or more bytes in its
    // editor.
    return size >= info.bytes ? row_view::editor : row_view::raw;
}

std::vector<std::string> preview_display_types(std::size_t size)
{
    // Only the exact sizes 1, 4, 8, 12 and 16 get typed previews.
    switch (size)
    {
    case 1: return {"boolean"};
    case 4: return {"int", "float"};
    case 8: return {"vec2", "ivec2"};
    case 12: return {"vec3", "ivec3", "rgb"};
    case 16: return {"vec4", "ivec4", "rgba"};
    default: return {};
    }
}

std::vector<std::string> offered_display_types(std::size_t size)
{
    std::vector<std::string> types{"string"};
    for (std::string& type : preview_display_types(size))
        types.push_back(std::move(type));
    // For example, size 4 offers string, int, float and data, while size 5 offers only string and
    // data.
    types.emplace_back("data");
    return types;
}

std::string payload_text(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes == nullptr)
        return {};
    // The text ends at the first NUL or at the payload's end, so the payload needs no terminator.
    const void* nul = std::memchr(bytes, 0, size);
    const std::size_t length = nul == nullptr ? size : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes);
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::int32_t read_i32(const std::uint8_t* bytes, std::size_t index)
{
    // Element `index` starts at byte index*4, so index 2 reads bytes 8 to 11.
    return i32_at(bytes + index * 4);
}

float read_f32(const std::uint8_t* bytes, std::size_t index)
{
    return f32_at(bytes + index * 4);
}

void write_i32(std::uint8_t* bytes, std::size_t index, std::int32_t value)
{
    put_u32(bytes, index, static_cast<std::uint32_t>(value));
}

void write_f32(std::uint8_t* bytes, std::size_t index, float value)
{
    std::uint32_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    put_u32(bytes, index, raw);
}
