/*
 * Draws the sidebar's widgets for one value, working on a block payload's bytes in place through
 * ImGui. draw_block_value asks choose_row_view how to show a leaf. It then draws either
 * draw_value_editor, which dispatches on the display type's editor kind to a check box, drag
 * fields, a colour edit, a text field or a "Raw Data" button, or a two-column raw view of previews
 * plus "use <type>" buttons. Each numeric widget edits a copy of the components and writes them
 * back only when ImGui reports a change. Opening the memory editor and choosing a type leave as
 * events sent to value_context's receiver. Widget identities come from the hidden "##" part of
 * labels built from id, owner and name.
 */
#include "value_views/value_editors.h"

#include "events/events.h"
#include "log/log.h"
#include "gamedata/block.h"
#include "gamedata/display_type.h"

#include <imgui.h>

#include <array>
#include <unordered_set>

namespace zveditor
{
namespace
{
// Height shared by the "Raw Data" button and the "use <type>" buttons.
constexpr float button_height = 20.0f;

// Widths of buttons and previews follow the current column, so they fit whether or not the caller
// set up columns.
float column_width()
{
    // Outside a column layout the current column is the whole content region.
    return ImGui::GetColumnsCount() > 1 ? ImGui::GetColumnWidth() : ImGui::GetContentRegionAvail().x;
}

// An empty range goes out with a null pointer whatever `bytes` holds, so the memory editor never
// gets an address into an empty payload.
void open_memory_editor(const value_context& values, const std::string& title, std::uint8_t* bytes, std::size_t size)
{
    open_memory_editor_event e(title, size == 0 ? nullptr : bytes, size);
    values.events.on_event(e);
}

void check_box(const std::string& label, std::uint8_t* bytes, float width)
{
    // Centres the box in `width`: for a width of 200 the indent is (200 - 10) * 0.5 - 11 = 84.
    const float indent = (width - 10.0f) * 0.5f - 11.0f;
    // The same amount is unindented below, so the rows after the box keep their position.
    ImGui::Indent(indent);
    // Only bytes[0] is read and, on a click, replaced by toggled_byte of it; the rest of the
    // payload is never touched.
    bool ticked = byte_is_true(bytes[0]);
    if (ImGui::Checkbox(label.c_str(), &ticked))
        bytes[0] = toggled_byte(bytes[0]);
    ImGui::Unindent(indent);
}

// Speed 1 per pixel, no range; one component is a plain field (its identity is its label).
bool drag_scalars(const std::string& label, ImGuiDataType type, void* values, int components, const char* format)
{
    // A single component gets the plain DragScalar.
    if (components == 1)
        return ImGui::DragScalar(label.c_str(), type, values, 1.0f, nullptr, nullptr, format);
    return ImGui::DragScalarN(label.c_str(), type, values, components, 1.0f, nullptr, nullptr, format);
}

// Integer and float fields copy the components out and write them back only when the user changed
// one, so drawing never alters a byte (a float NaN or an int past 2^24 stays exactly as stored).
void drag_ints(const std::string& label, std::uint8_t* bytes, int components)
{
    // Room for at most four components, zero-filled; `components` must not exceed four.
    std::array<int, 4> values{};
    for (int i = 0; i < components; ++i)
        values[static_cast<std::size_t>(i)] = read_i32(bytes, static_cast<std::size_t>(i));
    // The write-back runs only on a frame where the drag reports a change.
    if (drag_scalars(label, ImGuiDataType_S32, values.data(), components, "%d"))
        for (int i = 0; i < components; ++i)
            write_i32(bytes, static_cast<std::size_t>(i), values[static_cast<std::size_t>(i)]);
}

void drag_floats(const std::string& label, std::uint8_t* bytes, int components)
{
    std::array<float, 4> values{};
    for (int i = 0; i < components; ++i)
        values[static_cast<std::size_t>(i)] = read_f32(bytes, static_cast<std::size_t>(i));
    if (drag_scalars(label, ImGuiDataType_Float, values.data(), components, "%.3f"))
        for (int i = 0; i < components; ++i)
            write_f32(bytes, static_cast<std::size_t>(i), values[static_cast<std::size_t>(i)]);
}

void colour(const std::string& label, std::uint8_t* bytes, int components)
{
    std::array<float, 4> values{};
    for (int i = 0; i < components; ++i)
        values[static_cast<std::size_t>(i)] = read_f32(bytes, static_cast<std::size_t>(i));
    // Three components get an RGB edit, any other count an RGBA edit over the same four-float
    // array.
    const bool changed = components == 3 ? ImGui::ColorEdit3(label.c_str(), values.data())
                                         : ImGui::ColorEdit4(label.c_str(), values.data());
    if (changed)
        for (int i = 0; i < components; ++i)
            write_f32(bytes, static_cast<std::size_t>(i), values[static_cast<std::size_t>(i)]);
}

void raw_data_button(const value_context& values, const std::string& label, const std::string& title, std::uint8_t* bytes,
                     std::size_t size)
{
    // Ten pixels narrower than the column so the button does not touch the column's edge.
    if (ImGui::Button(label.c_str(), ImVec2(column_width() - 10.0f, button_height)))
        open_memory_editor(values, title, bytes, size);
}

// A read-only field over the payload's text, up to its first NUL or its end.
void payload_text_field(const std::string& label, const std::uint8_t* bytes, std::size_t size)
{
    std::string text = payload_text(bytes, size);
    // The buffer size counts the NUL std::string keeps after its characters; the read-only flag
    // keeps ImGui from writing into the copy.
    ImGui::InputText(label.c_str(), text.data(), text.size() + 1, ImGuiInputTextFlags_ReadOnly);
}
}  // namespace

std::vector<bool> repeated_names(const std::vector<std::unique_ptr<block>>& siblings)
{
    std::vector<bool> repeated(siblings.size(), false);
    std::unordered_set<std::string> seen;
    // insert reports false for a name already seen: names A, B, A give false, false, true.
    for (std::size_t i = 0; i < siblings.size(); ++i)
        repeated[i] = !seen.insert(siblings[i]->name).second;
    return repeated;
}

std::uint8_t* payload_bytes(block& b)
{
    // Null for a missing or empty payload, so no editor is handed the data of an empty vector.
    return b.payload == nullptr || b.payload->bytes.empty() ? nullptr : b.payload->bytes.data();
}

std::size_t payload_size(const block& b)
{
    return b.payload == nullptr ? 0 : b.payload->bytes.size();
}

void draw_value_editor(const value_context& values, const std::string& type, const std::string& label, std::uint8_t* bytes,
                       std::size_t size, block& owner, const value_editor_options& options)
{
    const display_type_info info = display_type(type);
    // Nothing is drawn for a type without an editor or one needing more bytes than the payload
    // has; for example, a 12-byte type over an 8-byte payload draws nothing here.
    if (info.editor == value_editor::none || size < info.bytes)
        return;
    switch (info.editor)
    {
    case value_editor::text:
        if (options.read_only_string)
        {
            // Shows the payload's own text rather than the block's edit buffer.
            payload_text_field(label, bytes, size);
        }
        else
        {
            // The buffer is prepared on each frame before it is handed to InputText, which edits
            // it in place up to ui_text_size bytes.
            owner.begin_text_edit();
            ImGui::InputText(label.c_str(), owner.ui_text(), ui_text_size);
        }
        break;
    case value_editor::check_box: check_box(label, bytes, options.check_box_width); break;
    case value_editor::drag_int: drag_ints(label, bytes, info.components); break;
    case value_editor::drag_float: drag_floats(label, bytes, info.components); break;
    case value_editor::colour: colour(label, bytes, info.components); break;
    case value_editor::raw_data: raw_data_button(values, options.raw_data_label, options.title, bytes, size); break;
    case value_editor::none: break;
    }
}

void draw_raw_view(const value_context& values, const std::string& prefix, const std::string& name, std::uint8_t* bytes,
                   std::size_t size, const std::string& label, const std::string& title)
{
    // Previews only for payloads up to raw_preview_limit bytes; the "Raw Data" button below is
    // drawn at every size.
    if (size <= raw_preview_limit)
    {
        const float width = column_width();
        ImGui::PushItemWidth(width - 10.0f);
        payload_text_field(prefix + name + "_String", bytes, size);
        // Text and raw-data kinds in this list get no preview here: only the four numeric and
        // boolean kinds are drawn.
        for (const std::string& preview : preview_display_types(size))
        {
            const std::string preview_label = prefix + name + "_" + preview;
            const display_type_info info = display_type(preview);
            if (info.editor == value_editor::check_box)
                check_box(preview_label, bytes, width);
            else if (info.editor == value_editor::drag_int)
                drag_ints(preview_label, bytes, info.components);
            else if (info.editor == value_editor::drag_float)
                drag_floats(preview_label, bytes, info.components);
            else if (info.editor == value_editor::colour)
                colour(preview_label, bytes, info.components);
        }
        ImGui::PopItemWidth();
    }
    // Drawn outside the pushed item width so it keeps its own column-based width.
    raw_data_button(values, label, title, bytes, size);
}

bool block_type_button(const value_context& values, const std::string& type, const std::string& id, const std::string& name)
{
    // Only "use <type>" is shown; the part after "##" makes each block name's buttons distinct.
    const std::string label = "use " + type + "##" + id + "_unk_av_" + name;
    if (!ImGui::Button(label.c_str(), ImVec2(column_width() - 7.0f, button_height)))
        return false;
    log_message("using input type %s for %s\n", type.c_str(), name.c_str());
    set_actor_block_type_event e(name, type);
    // The receiver acts on the event before this returns, so the next row drawn already sees the
    // new type.
    values.events.on_event(e);
    return true;
}

bool variable_type_button(const value_context& values, const std::string& type, const std::string& owner,
                          const std::string& piece, const std::string& name)
{
    const std::string label = "use " + type + "##" + owner + piece + "_unk_av_" + name;
    if (!ImGui::Button(label.c_str(), ImVec2(column_width() - 7.0f, button_height)))
        return false;
    log_message("using input type %s for %s\n", type.c_str(), name.c_str());
    set_actor_var_type_event e(name, type);
    values.events.on_event(e);
    return true;
}

void draw_type_buttons(const value_context& values, block& target, std::size_t size, const std::string& id_or_owner,
                       const std::string& piece, const std::string& name, bool for_variable)
{
    for (const std::string& type : offered_display_types(size))
    {
        const bool pressed = for_variable ? variable_type_button(values, type, id_or_owner, piece, name)
                                          : block_type_button(values, type, id_or_owner, name);
        // Choosing "string" readies the target's text buffer at once, so the editor drawn next has
        // it.
        if (pressed && type == "string")
            target.begin_text_edit();
    }
}

void draw_block_value(const value_context& values, block& leaf, const std::string& id, const std::string& owner)
{
    const std::string& name = leaf.name;
    // Block display types are looked up by block name, so every block of that name shares one
    // type.
    const std::string type = values.types.block_type(name);
    std::uint8_t* bytes = payload_bytes(leaf);
    const std::size_t size = payload_size(leaf);
    const std::string title = "Data of " + owner + " block: " + name;

    // Decides between the value editor, the raw view, or drawing nothing.
    const row_view view = choose_row_view(type, size);
    if (view == row_view::editor)
    {
        ImGui::Indent(10.0f);
        const std::string label = "##" + id + "_knw_" + name;
        value_editor_options options;
        options.check_box_width = ImGui::GetWindowWidth();
        // The editor's label is appended, so each block's "Raw Data" button has its own identity.
        options.raw_data_label = "Raw Data##" + id + "_knw_ab_" + label;
        options.title = title;
        draw_value_editor(values, type, label, bytes, size, leaf, options);
        ImGui::Unindent(10.0f);
        return;
    }
    if (view == row_view::nothing)
        return;

    ImGui::Indent(10.0f);
    // Bordered two columns, named from the id so the column layout of each block is kept apart.
    ImGui::Columns(2, (id + "_unk_ap").c_str(), true);
    draw_raw_view(values, "##" + id, name, bytes, size, "Raw Data##" + id + "_unk_ab_" + name, title);
    ImGui::NextColumn();
    draw_type_buttons(values, leaf, size, id, "", name, false);
    ImGui::Columns(1);
    ImGui::Unindent(10.0f);
    // Three pixels of space below the raw view before the next row.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 3.0f);
}
}  // namespace zveditor
