#pragma once
// Display types: the names under which the sidebar shows the bytes of a block's payload or of an actor
// variable's value. A value is read and written in the payload's own byte order (little-endian, floats
// 32-bit IEEE 754), in place, from the payload's first byte:
//
//   type      bytes  editor          components
//   string    any    text field      the block's text-edit buffer
//   boolean   1      check box       the first byte; "bool" answers too
//   int       4      integer drag    1
//   float     4      float drag      1
//   vec2      8      float drag      2        ivec2  8  integer drag  2
//   vec3      12     float drag      3        ivec3  12 integer drag  3     rgb   12 colour  3
//   vec4      16     float drag      4        ivec4  16 integer drag  4     rgba  16 colour  4
//   data      any    "Raw Data" button over the whole payload
//
// A type that needs more bytes than a payload holds must not be edited there: the row falls back to
// the raw view, so no editor reads or writes past a payload. The stored type stays as it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class value_editor
{
    none,        // a type name the editor does not know: nothing is drawn
    text,        // "string"
    check_box,   // "boolean", "bool"
    drag_int,    // "int", "ivec2", "ivec3", "ivec4"
    drag_float,  // "float", "vec2", "vec3", "vec4"
    colour,      // "rgb", "rgba"
    raw_data,    // "data"
};

struct display_type_info
{
    value_editor editor = value_editor::none;
    std::size_t bytes = 0;   // bytes the editor touches; 0 for "string" and "data" (any payload)
    int components = 0;      // values of the drag or colour field
};

// The editor, byte count and components of a display type; editor none for an unknown name or "".
display_type_info display_type(const std::string& type);

// Whether the type's editor may be drawn over a payload of `size` bytes: the type is known and the
// payload holds every byte it touches.
bool display_type_fits(const std::string& type, std::size_t size);

// What a row with stored type `type` over `size` bytes shows.
enum class row_view
{
    raw,     // no type stored, or the type needs more bytes than the payload holds
    editor,  // the type's value editor
    nothing, // a type name the editor does not know
};
row_view choose_row_view(const std::string& type, std::size_t size);

// The type buttons a value without display type offers, in order: "string", then by exact size
// (1 "boolean"; 4 "int", "float"; 8 "vec2", "ivec2"; 12 "vec3", "ivec3", "rgb"; 16 "vec4", "ivec4",
// "rgba"), then "data".
std::vector<std::string> offered_display_types(std::size_t size);

// The previews by size of the raw view (the same list without "string" and "data"); the raw view
// draws them only for payloads of at most raw_preview_limit bytes.
std::vector<std::string> preview_display_types(std::size_t size);
constexpr std::size_t raw_preview_limit = 64;

// The payload's bytes as text: up to the first NUL or the end, whichever comes first.
std::string payload_text(const std::uint8_t* bytes, std::size_t size);

// Little-endian 32-bit values at component i of a payload (4 bytes each). The caller makes sure the
// payload holds (i + 1) * 4 bytes.
std::int32_t read_i32(const std::uint8_t* bytes, std::size_t index);
float read_f32(const std::uint8_t* bytes, std::size_t index);
void write_i32(std::uint8_t* bytes, std::size_t index, std::int32_t value);
void write_f32(std::uint8_t* bytes, std::size_t index, float value);

// A check box over a byte: ticked when it is not 0; a click stores 1 over 0 and 0 over anything else.
inline bool byte_is_true(std::uint8_t value) { return value != 0; }
inline std::uint8_t toggled_byte(std::uint8_t value) { return value == 0 ? 1 : 0; }
