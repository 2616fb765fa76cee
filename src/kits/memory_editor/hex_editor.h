#pragma once
// A hex view and editor of a byte range, drawn with Dear ImGui inside the current window.
//
//     0000: 41 42 00 3F  ...  00 00 01 02  AB.?............
//     offset  hex column, 16 bytes a row     ASCII column
//
// Zero bytes are drawn greyed, rows stand in groups of 8 with a gap between groups, the ASCII column
// shows '.' for bytes outside 32..126. A click on a byte (hex or ASCII cell) makes it the edited byte;
// typing two hex digits replaces it and moves on to the next byte; the cursor keys move the edited
// byte, Page Up/Down move it by a screen, Escape ends the edit; while a byte is edited the GUI reports
// text input (io.WantTextInput), as for a text field. With `read_only` set a click only marks the
// byte. Edits are written straight into the range, one byte at a time, never outside it.
//
// Usage, once per GUI frame inside ImGui::Begin/End:
//
//     hex_editor::state editor;                    // keep it between frames
//     hex_editor::draw_contents(editor, bytes, size, 0);
//
// The kit keeps no pointer to the range between calls: the caller hands the range in every frame and
// must make sure it is still alive. The state holds only options and the edit position, so the same
// state may be used on another range at any time (an edit position past the new range is dropped).
// Main thread only; depends on Dear ImGui alone.
#include <cstddef>
#include <cstdint>

namespace hex_editor
{
constexpr std::size_t none = static_cast<std::size_t>(-1);

// Where the last draw put things, in screen pixels; for callers that want to point at a byte.
struct layout
{
    float origin_x = 0.0f;      // top-left of row 0's first hex cell
    float origin_y = 0.0f;
    float cell_width = 0.0f;    // one hex cell: two digits and a space
    float ascii_x = 0.0f;       // left edge of the ASCII column
    float glyph_width = 0.0f;
    float line_height = 0.0f;
    float group_gap = 0.0f;     // extra space after every `mid_rows_count` rows
};

struct state
{
    bool open = true;
    bool read_only = false;
    int columns = 16;                 // bytes per row
    bool show_ascii = true;
    bool grey_out_zeroes = true;
    int mid_rows_count = 8;           // a gap after every this many rows; 0 for none
    std::uint32_t highlight_colour = 0x28FFFFFFu;  // ImGui's 32-bit ABGR; marks the edited byte

    std::size_t editing_address = none;  // the byte being edited
    std::size_t goto_address = none;     // scroll to and edit this byte at the next draw
    std::size_t highlight_min = none;    // highlight [min, max) as well
    std::size_t highlight_max = none;
    char data_input[3] = {};             // hex digits typed so far over the edited byte
    char address_input[32] = {};

    layout last_layout;
};

// Draws the range in a scrolling child region that fills the rest of the window and applies the
// user's clicks and keys. `base_address` is added to the offsets shown. `data` may be null only with
// `size` 0, which shows an empty view.
void draw_contents(state& editor, std::uint8_t* data, std::size_t size, std::size_t base_address = 0);

// Drops any edit in progress.
void stop_editing(state& editor);
}  // namespace hex_editor
