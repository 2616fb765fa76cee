/*
 * Draws a byte range as a hex grid, with an optional ASCII column, and edits it in place. Each
 * call to draw_contents first drops any edit or go-to position outside the range. It then sets up
 * row spacing through row_metrics, applies a click, then a pending go-to, then cursor keys and
 * typed hex digits. Only after that does it draw the visible rows, so a frame shows the bytes as
 * they are after this frame's edits. The state carries the edited byte, any half-typed digit and a
 * pending go-to between frames. The footer's address field only sets goto_address, which takes
 * effect at the next call.
 */
#include "kits/memory_editor/hex_editor.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace hex_editor
{
namespace
{
// Rows and their gaps: row r starts at r * line + (r / group) * gap below the first row.
struct row_metrics
{
    // Height of one row of text, in pixels.
    float line = 0.0f;
    // Extra space added after each full group of rows.
    float gap = 0.0f;
    std::size_t group = 0;  // 0: no gaps

    float row_top(std::size_t row) const
    {
        const std::size_t gaps = group == 0 ? 0 : row / group;
        return static_cast<float>(row) * line + static_cast<float>(gaps) * gap;
    }

    float total_height(std::size_t rows) const
    {
        // Total height runs to the bottom of the last row, with no trailing gap.
        if (rows == 0)
            return 0.0f;
        return row_top(rows - 1) + line;
    }

    // The row under the local height y, or none over a gap or above the first row.
    std::size_t row_at(float y) const
    {
        if (y < 0.0f || line <= 0.0f)
            return none;
        if (group == 0)
            return static_cast<std::size_t>(y / line);
        const float block = static_cast<float>(group) * line + gap;
        const auto block_index = static_cast<std::size_t>(y / block);
        const float within = y - static_cast<float>(block_index) * block;
        const auto row_in_block = static_cast<std::size_t>(within / line);
        if (row_in_block >= group)
            return none;
        return block_index * group + row_in_block;
    }

    // The first row whose bottom lies below y (for clipping: rows above it are not visible).
    std::size_t first_visible(float y) const
    {
        if (y <= 0.0f || line <= 0.0f)
            return 0;
        // Estimates the row from the average row stride, steps back one row, then corrects in both
        // directions against the exact row tops.
        const float stride = group == 0 ? line : (static_cast<float>(group) * line + gap) / static_cast<float>(group);
        std::size_t row = static_cast<std::size_t>(y / stride);
        row = row > 0 ? row - 1 : 0;
        while (row > 0 && row_top(row) > y)
            --row;
        // Moves down past rows whose bottom is still above y.
        while (row_top(row) + line < y)
            ++row;
        return row;
    }
};

int hex_value(unsigned int c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A') + 10;
    // Any character that is not a hex digit gives -1.
    return -1;
}

int digits_for(std::size_t largest)
{
    // Counts the hex digits of the largest address, at least 4; for example, 0x12345 needs 5.
    int digits = 1;
    while (largest >= 16)
    {
        largest /= 16;
        ++digits;
    }
    return std::max(digits, 4);
}

bool key_pressed(ImGuiKey key)
{
    const int index = ImGui::GetKeyIndex(key);
    // Passing true lets a held key repeat.
    return index >= 0 && ImGui::IsKeyPressed(index, true);
}

bool highlighted(const state& editor, std::size_t offset)
{
    // The edited byte is always marked; the extra range is half-open and counts only when both
    // ends are set.
    if (offset == editor.editing_address)
        return true;
    return editor.highlight_min != none && editor.highlight_max != none && offset >= editor.highlight_min &&
           offset < editor.highlight_max;
}

// Keeps `row` inside the visible part of the scrolling region.
void scroll_to_row(const row_metrics& rows, std::size_t row)
{
    const float top = rows.row_top(row);
    const float height = ImGui::GetWindowHeight();
    const float scroll = ImGui::GetScrollY();
    // Scrolls up so the row's top meets the top edge, or down so its bottom meets the bottom edge.
    if (top < scroll)
        ImGui::SetScrollY(top);
    else if (top + rows.line > scroll + height)
        ImGui::SetScrollY(top + rows.line - height);
}

// Moves the edited byte with the cursor keys; returns whether it moved.
bool apply_navigation(state& editor, std::size_t size, std::size_t columns, std::size_t page_rows)
{
    const std::size_t at = editor.editing_address;
    std::size_t next = at;
    // At most one key is applied per frame, in this order, and each move is checked against the
    // range edges.
    if (key_pressed(ImGuiKey_LeftArrow) && at > 0)
        next = at - 1;
    else if (key_pressed(ImGuiKey_RightArrow) && at + 1 < size)
        next = at + 1;
    else if (key_pressed(ImGuiKey_UpArrow) && at >= columns)
        next = at - columns;
    else if (key_pressed(ImGuiKey_DownArrow) && at + columns < size)
        next = at + columns;
    else if (key_pressed(ImGuiKey_PageUp))
        next = at >= columns * page_rows ? at - columns * page_rows : at % columns;
    else if (key_pressed(ImGuiKey_PageDown))
    {
        const std::size_t step = columns * page_rows;
        // A Page Down that would pass the end leaves the position where it is.
        next = at + step < size ? at + step : at;
    }
    if (next == at)
        return false;
    editor.editing_address = next;
    // Moving drops any half-typed digit.
    editor.data_input[0] = '\0';
    return true;
}

// Hex digits typed over the edited byte: the second completes it and moves on.
void apply_typing(state& editor, std::uint8_t* data, std::size_t size)
{
    ImGuiIO& io = ImGui::GetIO();
    for (int i = 0; i < io.InputQueueCharacters.Size; ++i)
    {
        // Checked on each character, because a completed byte moves the position on.
        if (editor.editing_address >= size)
            return;
        const int digit = hex_value(io.InputQueueCharacters[i]);
        if (digit < 0)
            continue;
        // The first digit is only stored and echoed; the second completes the byte. For example,
        // 'a' then 'B' writes 0xAB.
        const std::size_t typed = editor.data_input[0] == '\0' ? 0 : 1;
        editor.data_input[typed] = static_cast<char>(io.InputQueueCharacters[i]);
        editor.data_input[typed + 1] = '\0';
        if (typed == 0)
            continue;
        const int value = hex_value(static_cast<unsigned char>(editor.data_input[0])) * 16 + digit;
        data[editor.editing_address] = static_cast<std::uint8_t>(value);
        editor.data_input[0] = '\0';
        // On the last byte the position stays put, so further typing overwrites that byte.
        if (editor.editing_address + 1 < size)
            ++editor.editing_address;
    }
    io.InputQueueCharacters.resize(0);  // the digits were ours, not the next widget's
}

void draw_footer(state& editor, std::size_t size, std::size_t base_address, int digits)
{
    if (size == 0)
        ImGui::TextUnformatted("Range: empty");
    else
        ImGui::Text("Range %0*zX..%0*zX", digits, base_address, digits, base_address + size - 1);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(static_cast<float>(digits + 2) * ImGui::CalcTextSize("F").x +
                            ImGui::GetStyle().FramePadding.x * 2.0f);
    if (ImGui::InputText("##addr", editor.address_input, sizeof editor.address_input,
                         ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_EnterReturnsTrue))
    {
        char* end = nullptr;
        const unsigned long long wanted = std::strtoull(editor.address_input, &end, 16);
        // Only addresses inside [base, base + size) are accepted; they are stored as offsets from
        // the base, and the field is cleared whether or not the address was taken.
        if (end != editor.address_input && wanted >= base_address && wanted - base_address < size)
            editor.goto_address = static_cast<std::size_t>(wanted - base_address);
        editor.address_input[0] = '\0';
    }
    ImGui::SameLine();
    ImGui::TextUnformatted("Go to");
}
}  // namespace

void stop_editing(state& editor)
{
    editor.editing_address = none;
    editor.data_input[0] = '\0';
}

void draw_contents(state& editor, std::uint8_t* data, std::size_t size, std::size_t base_address)
{
    // A null range is shown as empty.
    if (data == nullptr)
        size = 0;
    // The same state may arrive with a shorter range, so positions past it are dropped.
    if (editor.editing_address != none && editor.editing_address >= size)
        stop_editing(editor);
    if (editor.goto_address != none && editor.goto_address >= size)
        editor.goto_address = none;

    const std::size_t columns = static_cast<std::size_t>(std::max(editor.columns, 1));
    // Rounds up, so 40 bytes at 16 a row make 3 rows.
    const std::size_t row_count = (size + columns - 1) / columns;
    const int digits = digits_for(base_address + (size > 0 ? size - 1 : 0));
    const ImGuiStyle& style = ImGui::GetStyle();
    const float glyph = ImGui::CalcTextSize("F").x;

    row_metrics rows;
    rows.line = ImGui::GetTextLineHeight();
    // The gap between row groups is half a line, but at least 2 pixels.
    rows.gap = editor.mid_rows_count > 0 ? std::max(2.0f, rows.line * 0.5f) : 0.0f;
    rows.group = editor.mid_rows_count > 0 ? static_cast<std::size_t>(editor.mid_rows_count) : 0;

    // Room for the address digits plus the colon and a space.
    const float address_width = glyph * static_cast<float>(digits + 2);
    const float cell_width = glyph * 3.0f;
    const float hex_width = cell_width * static_cast<float>(columns);
    const float ascii_gap = glyph * 2.0f;
    const float ascii_width = editor.show_ascii ? ascii_gap + glyph * static_cast<float>(columns) : 0.0f;

    const float footer = ImGui::GetFrameHeightWithSpacing();
    // The negative height leaves room below for the footer line.
    ImGui::BeginChild("##hex_scrolling", ImVec2(0.0f, -footer), false, ImGuiWindowFlags_NoMove);

    const ImVec2 start = ImGui::GetCursorScreenPos();  // already moved by the scroll position
    layout& where = editor.last_layout;
    where.origin_x = start.x + address_width;
    where.origin_y = start.y;
    where.cell_width = cell_width;
    where.ascii_x = where.origin_x + hex_width + ascii_gap;
    where.glyph_width = glyph;
    where.line_height = rows.line;
    where.group_gap = rows.gap;

    const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    // Page Up and Page Down move by one row fewer than fit in the region.
    const std::size_t page_rows = std::max<std::size_t>(
        1, static_cast<std::size_t>(ImGui::GetWindowHeight() / std::max(rows.line, 1.0f)) - 1);

    // A click picks the byte under the mouse, in either column.
    if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(0))
    {
        const ImVec2 mouse = ImGui::GetMousePos();
        // start already includes the scroll, so this height is measured within the content.
        const std::size_t row = rows.row_at(mouse.y - start.y);
        std::size_t column = none;
        if (mouse.x >= where.origin_x && mouse.x < where.origin_x + hex_width)
            column = static_cast<std::size_t>((mouse.x - where.origin_x) / cell_width);
        else if (editor.show_ascii && mouse.x >= where.ascii_x &&
                 mouse.x < where.ascii_x + glyph * static_cast<float>(columns))
            column = static_cast<std::size_t>((mouse.x - where.ascii_x) / glyph);
        // A click on a gap, a margin or past the last byte ends the edit.
        if (row != none && column != none && column < columns && row * columns + column < size)
        {
            editor.editing_address = row * columns + column;
            editor.data_input[0] = '\0';
        }
        else
        {
            stop_editing(editor);
        }
    }

    // A pending go-to overrides the click and scrolls to its row.
    if (editor.goto_address != none)
    {
        editor.editing_address = editor.goto_address;
        editor.data_input[0] = '\0';
        editor.goto_address = none;
        scroll_to_row(rows, editor.editing_address / columns);
    }

    // Keys count only while this region or its children have focus; Escape is checked before the
    // arrows.
    if (focused && editor.editing_address != none)
    {
        if (key_pressed(ImGuiKey_Escape))
            stop_editing(editor);
        else if (apply_navigation(editor, size, columns, page_rows))
            scroll_to_row(rows, editor.editing_address / columns);
        // In read-only mode the byte stays marked but typing is ignored.
        if (editor.editing_address != none && !editor.read_only)
        {
            apply_typing(editor, data, size);
            ImGui::CaptureKeyboardFromApp(true);
            // The digits typed here are text, as a text field's are: the GUI tells the application
            // so (io.WantTextInput), which then keeps letters such as a and d for the field.
            ImGui::GetCurrentContext()->WantTextInputNextFrame = 1;
        }
    }

    // Draw only the rows in view; the dummy gives the region its full height for scrolling.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 grey_colour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    const float scroll = ImGui::GetScrollY();
    const float view_height = ImGui::GetWindowHeight();
    // Drawing starts at the first row the scroll leaves visible and stops once a row's top passes
    // the bottom of the view.
    const std::size_t first = rows.first_visible(scroll);
    char text[32];
    for (std::size_t row = first; row < row_count; ++row)
    {
        const float y = start.y + rows.row_top(row);
        if (rows.row_top(row) > scroll + view_height)
            break;
        std::snprintf(text, sizeof text, "%0*zX:", digits, base_address + row * columns);
        draw->AddText(ImVec2(start.x, y), text_colour, text);
        for (std::size_t column = 0; column < columns; ++column)
        {
            const std::size_t offset = row * columns + column;
            if (offset >= size)
                break;
            const std::uint8_t value = data[offset];
            const float x = where.origin_x + cell_width * static_cast<float>(column);
            const bool marked = highlighted(editor, offset);
            if (marked)
                draw->AddRectFilled(ImVec2(x, y), ImVec2(x + glyph * 2.0f, y + rows.line), editor.highlight_colour);
            // A half-typed byte shows its first digit followed by an underscore.
            if (offset == editor.editing_address && editor.data_input[0] != '\0')
                std::snprintf(text, sizeof text, "%c_", editor.data_input[0]);
            else
                std::snprintf(text, sizeof text, "%02X", value);
            const bool grey = editor.grey_out_zeroes && value == 0;
            draw->AddText(ImVec2(x, y), grey ? grey_colour : text_colour, text);
            if (editor.show_ascii)
            {
                const float ax = where.ascii_x + glyph * static_cast<float>(column);
                if (marked)
                    draw->AddRectFilled(ImVec2(ax, y), ImVec2(ax + glyph, y + rows.line), editor.highlight_colour);
                // Bytes outside the printable range 32..126 show as '.'.
                const char shown[2] = {value >= 32 && value < 127 ? static_cast<char>(value) : '.', '\0'};
                draw->AddText(ImVec2(ax, y), grey ? grey_colour : text_colour, shown);
            }
        }
    }
    // The dummy sets the full content size, so scrolling covers every row even though only the
    // visible ones are drawn; it is at least 1 pixel high for an empty range.
    ImGui::Dummy(ImVec2(address_width + hex_width + ascii_width + style.ItemSpacing.x,
                        std::max(rows.total_height(row_count), 1.0f)));
    ImGui::EndChild();

    // Drawn after EndChild so that the footer sits below the scrolling region.
    draw_footer(editor, size, base_address, digits);
}
}  // namespace hex_editor
