#include "value_views/variable_lists.h"

#include "gamedata/actor_variables.h"
#include "gamedata/display_type.h"
#include "value_views/value_editors.h"

#include <imgui.h>

#include <algorithm>
#include <vector>

namespace zveditor
{
const variable_section local_section = {
    "Actor Variables (local)", 165.0f, "Unknown Types##_lc_av", "Known Types##_lc_av", "_lc_unk_av_",
    "_lc_unk_av",              "_lc",  "_lc_knw_av",           "_lc_knw_",           "_lc_knw_av_", false,
};

const variable_section global_section = {
    "Actor Variables (global)", 174.0f, "Unknown Types##_gb_unk_av", "Known Types##_gb_knw_av", "_gb_unk_av_",
    "_gb_unk_av",               "_gb",  "_gb_knw_av",               "_gb_knw_",                "_gb_knw_av_", true,
};

namespace
{
// A collapsing header with "(n)" on its line, 2 pixels lower, at x from the panel's left edge or
// just after the title's text, whichever is further right: how far the title reaches depends on
// the font. Returns whether the header is open.
bool header_with_count(const char* label, float x, int count)
{
    const float start = ImGui::GetCursorPosX();
    const bool open = ImGui::CollapsingHeader(label);
    // The header draws its title after the arrow: frame padding, the font's height, and twice the
    // padding again.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float title_end = start + style.FramePadding.x * 3.0f + ImGui::GetFontSize() +
                            ImGui::CalcTextSize(label, nullptr, true).x;
    ImGui::SameLine(std::max(x, title_end + style.ItemInnerSpacing.x));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2.0f);
    ImGui::Text("(%d)", count);
    return open;
}

bool holds_name(const actor_variables* list, const std::string& name)
{
    if (list == nullptr)
        return false;
    for (const auto& variable : list->variables)
        if (variable->name == name)
            return true;
    return false;
}

// The "Add" column's cell: a button when the local list exists and lacks the name. Returns whether
// a button stood there. The copy is appended to the local list, whose blocks are owned elsewhere
// from the global list's, so the loop over the global list is not disturbed.
bool add_button(const std::string& label, const block& variable, actor_variables* local)
{
    if (local == nullptr || holds_name(local, variable.name))
        return false;
    if (ImGui::Button(label.c_str()))
        local->add_copy(variable);
    return true;
}

// Runs `draw` for each listed variable inside an ID scope of its position when an earlier sibling
// had the same name.
template <typename Draw>
void for_each_variable(const std::vector<block*>& variables, const std::vector<bool>& repeated,
                       const std::vector<std::size_t>& positions, Draw draw)
{
    for (std::size_t k = 0; k < variables.size(); ++k)
    {
        const bool scoped = repeated[positions[k]];
        if (scoped)
            ImGui::PushID(static_cast<int>(positions[k]));
        draw(*variables[k]);
        if (scoped)
            ImGui::PopID();
    }
}

void draw_unknown_part(const value_context& values, const variable_section& s, const std::vector<block*>& untyped,
                       const std::vector<bool>& repeated, const std::vector<std::size_t>& positions,
                       actor_variables* local, const std::string& owner)
{
    ImGui::Indent(10.0f);
    for_each_variable(untyped, repeated, positions, [&](block& variable) {
        const std::string& name = variable.name;
        if (ImGui::CollapsingHeader(name.c_str()))
        {
            const std::string prefix = "##" + owner + s.unknown_prefix;
            ImGui::Indent(10.0f);
            ImGui::Columns(s.global ? 3 : 2, (owner + s.unknown_columns).c_str(), true);
            draw_raw_view(values, prefix, name, payload_bytes(variable), payload_size(variable),
                          "Raw Data##" + owner + s.unknown_prefix + name, "Data of " + owner + " variable: " + name);
            ImGui::NextColumn();
            draw_type_buttons(values, variable, payload_size(variable), owner, s.button_piece, name, true);
            if (s.global)
            {
                ImGui::NextColumn();
                ImGui::SetColumnWidth(-1, 35.0f);
                ImGui::PushItemWidth(ImGui::GetColumnWidth() - 10.0f);
                add_button("Add##_add_gb_unk_av_" + name, variable, local);
                ImGui::PopItemWidth();
            }
            ImGui::Columns(1);
            ImGui::Unindent(10.0f);
        }
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 3.0f);
    });
    ImGui::Unindent(10.0f);
}

void draw_known_part(const value_context& values, const variable_section& s, const std::vector<block*>& typed,
                     const std::vector<bool>& repeated, const std::vector<std::size_t>& positions,
                     actor_variables* local, const std::string& owner)
{
    ImGui::Indent(10.0f);
    ImGui::Columns(s.global ? 3 : 2, (owner + s.known_columns).c_str(), true);

    // Each column stacks its own rows: editors, then names, then "Add" buttons.
    for_each_variable(typed, repeated, positions, [&](block& variable) {
        const std::string& name = variable.name;
        const std::string type = values.types.var_type(name);
        std::uint8_t* bytes = payload_bytes(variable);
        const std::size_t size = payload_size(variable);
        const std::string title = "Data of " + owner + " variable: " + name;
        const std::string label = "##" + owner + s.known_piece + name;
        ImGui::PushItemWidth(ImGui::GetColumnWidth() - 10.0f);
        const row_view view = choose_row_view(type, size);
        if (view == row_view::editor)
        {
            value_editor_options options;
            options.read_only_string = s.global;
            options.check_box_width = ImGui::GetColumnWidth();
            options.raw_data_label = "Raw Data##" + owner + s.raw_piece + label;
            options.title = title;
            draw_value_editor(values, type, label, bytes, size, variable, options);
        }
        else if (view == row_view::raw)
        {
            // The stored type needs more bytes than this payload holds: show the bytes as they are.
            draw_raw_view(values, label, "_short", bytes, size, "Raw Data##" + owner + s.raw_piece + label, title);
        }
        ImGui::PopItemWidth();
    });
    ImGui::NextColumn();
    for_each_variable(typed, repeated, positions, [&](block& variable) {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2.0f);
        ImGui::Text("%s", variable.name.c_str());
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2.0f);
    });
    if (s.global)
    {
        ImGui::NextColumn();
        ImGui::SetColumnWidth(-1, 35.0f);
        ImGui::PushItemWidth(ImGui::GetColumnWidth() - 10.0f);
        for_each_variable(typed, repeated, positions, [&](block& variable) {
            if (!add_button("Add##_add_gb_knw_av_" + variable.name, variable, local))
                ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 20.0f);
        });
        ImGui::PopItemWidth();
    }
    ImGui::Columns(1);
    ImGui::Unindent(10.0f);
}
}  // namespace

void draw_variable_section(const value_context& values, const variable_section& s, selection_kind selected,
                           actor_variables* list, actor_variables* local, const std::string& owner)
{
    const bool shown = selected == selection_kind::instance && list != nullptr;

    // The counts are taken before anything is drawn. The typed part is listed again after the untyped
    // part, so a type chosen there this frame is looked up anew (the pressed row itself has already
    // been drawn raw). An "Add" appends to the local list, never to the list being walked.
    std::vector<bool> repeated;
    int total = 0, untyped_count = 0;
    if (shown)
    {
        repeated = repeated_names(list->variables);
        total = static_cast<int>(list->variables.size());
        for (const auto& variable : list->variables)
            untyped_count += values.types.var_type(variable->name).empty() ? 1 : 0;
    }
    const auto split = [&](bool want_typed, std::vector<block*>& out, std::vector<std::size_t>& positions) {
        for (std::size_t i = 0; i < list->variables.size(); ++i)
        {
            block* variable = list->variables[i].get();
            if (values.types.var_type(variable->name).empty() != want_typed)
            {
                out.push_back(variable);
                positions.push_back(i);
            }
        }
    };

    const bool open = header_with_count(s.title, s.count_x, total);
    if (!open)
        return;

    ImGui::Indent(10.0f);
    if (selected == selection_kind::nothing)
        ImGui::TextUnformatted("No actor selected");
    else if (selected == selection_kind::level_geometry)
        ImGui::TextUnformatted("Level actors have no actor variables");
    else if (list == nullptr)
        ImGui::TextUnformatted("No Variables Set");
    else
    {
        const bool unknown_open = header_with_count(s.unknown_header, 136.0f, untyped_count);
        if (unknown_open)
        {
            std::vector<block*> untyped;
            std::vector<std::size_t> positions;
            split(false, untyped, positions);
            draw_unknown_part(values, s, untyped, repeated, positions, local, owner);
        }

        const bool known_open = header_with_count(s.known_header, 122.0f, total - untyped_count);
        if (known_open)
        {
            std::vector<block*> typed;
            std::vector<std::size_t> positions;
            split(true, typed, positions);
            draw_known_part(values, s, typed, repeated, positions, local, owner);
        }
    }
    ImGui::Unindent(10.0f);
}
}  // namespace zveditor
