/*
 * Draws the inspector for whatever the application has selected, asking the owner for the selected
 * render_actor and the open level on every call. A header comes first: no selection, the level's
 * name, or the instance's name, ID and transform fields, which edit the instance directly. Then
 * come the local and global variable sections, the actor data tree and the options. The variable
 * sections and the tree get a value_context built from the owner. The layout starts 80% across the
 * window and takes the rest of its width, and it is worked out again on attach and on each resize.
 */
#include "ui/sidebar.h"

#include "app/application.h"
#include "app/window.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "value_views/block_tree.h"
#include "value_views/variable_lists.h"

#include <imgui.h>

#include <array>

namespace zveditor
{
namespace
{
// Height in pixels of every full-width button here.
constexpr float button_height = 20.0f;

// The instance's name field holds 255 bytes; the text field edits at most 253 characters of it.
constexpr std::size_t name_field_size = 254;
// Upper bound of the ID drag; the lower bound is 0.
constexpr int max_actor_id = 2048;

// A label in the right column, lined up with the field beside it.
void field_label(const char* text)
{
    // Moves the label 2 px down and leaves 2 px more below it, so each label sits level with the
    // input row beside it.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2.0f);
    ImGui::TextUnformatted(text);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2.0f);
}

// The ID drag field works on a signed copy: an instance without ID (0xFFFFFFFF) shows -1. A value
// typed in (ctrl+click) is held to the range as a drag is; an ID outside it, as the file gave it, is
// shown and kept as it is until the user edits it.
void actor_id_field(actor_instance& instance)
{
    int value = static_cast<int>(instance.id);
    if (ImGui::DragInt("##aid", &value, 1.0f, 0, max_actor_id, "%d", ImGuiSliderFlags_AlwaysClamp))
        instance.id = static_cast<std::uint32_t>(value);
}
}  // namespace

// A level without a definition has an empty name. Otherwise the name is the text after the last
// '/', so "x/y/z" gives "z".
std::string level_display_name(const ::level& shown)
{
    if (shown.definition == nullptr)
        return {};
    const std::string resolved = resolve_game_path(shown.definition->mesh_path);
    const std::size_t slash = resolved.rfind('/');
    return slash == std::string::npos ? resolved : resolved.substr(slash + 1);
}

sidebar::sidebar()
{
    title = "Tools View";
    closable = false;
    // NoFocusOnAppearing | NoCollapse | NoMove | NoResize. The sidebar's border needs no flag: this
    // toolkit draws it around every window from its style (WindowBorderSize).
    window_flags = ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoResize;
}

void sidebar::request_layout()
{
    const std::array<float, 2> size = owner->window->get_size(false);
    // For a window 1280 wide this gives x = 1024 and width 256, starting 20 px down.
    request_position(0.8f * size[0], 20.0f);
    request_size(size[0] - 0.8f * size[0], size[1]);
}

void sidebar::on_attach()
{
    request_layout();
}

void sidebar::on_event(event& e)
{
    if (e.name == event_names::window_resize)
    {
        request_layout();
    }
    else if (e.name == event_names::actor_selection)
    {
        // A deselect hides the level; any other selection shows it.
        if (const auto* selection = dynamic_cast<actor_selection_event*>(&e))
            m_level_shown = !selection->deselect;
    }
    else if (e.name == event_names::level_unloaded)
    {
        m_level_shown = false;
    }
}

::level* sidebar::level() const
{
    // The level is returned while the flag is set or while something is selected, even after a
    // deselect.
    if (owner == nullptr || (!m_level_shown && selected() == nullptr))
        return nullptr;
    return owner->level.get();
}

render_actor* sidebar::selected() const
{
    return owner != nullptr ? owner->selected_actor() : nullptr;
}

void sidebar::draw()
{
    if (selected() == nullptr)
        ImGui::TextUnformatted("No selection");
    else if (selected()->instance == nullptr)
        ImGui::Text("Level: %s", level() == nullptr ? "" : level_display_name(*level()).c_str());
    else
        draw_instance_fields();

    draw_local_variables();
    draw_global_variables();
    draw_actor_data();
    draw_options();
}

void sidebar::draw_instance_fields()
{
    // Only reached when selected() and its instance are non-null, as draw() checks.
    actor_instance& instance = *selected()->instance;
    const float width = window_size[0];

    // Fields go in the left column and their labels in the right, in the same order.
    ImGui::Columns(2, nullptr, true);
    ImGui::Indent(10.0f);
    ImGui::PushItemWidth(width - 110.0f);
    // The buffer size of 254 includes the terminating zero.
    ImGui::InputText("##name", instance.name, name_field_size);
    actor_id_field(instance);
    ImGui::PopItemWidth();
    ImGui::Unindent(10.0f);
    ImGui::NextColumn();
    field_label("Name");
    field_label("ATI ID");
    ImGui::Columns(1);

    // A collapsed header also hides the gizmo buttons below it.
    if (!ImGui::CollapsingHeader("Transform"))
        return;
    ImGui::Columns(2, nullptr, true);
    ImGui::Indent(10.0f);
    // The widgets are 20 px narrower than their column; at width 256 the column is 166 and the
    // fields are 146.
    ImGui::SetColumnWidth(0, width - 90.0f);
    ImGui::PushItemWidth(width - 110.0f);
    // Copies taken before the widgets run, so changes can be found after them.
    const std::array<float, 3> position = instance.position, rotation = instance.rotation, scale = instance.scale;
    ImGui::DragFloat3("##pos", instance.position.data(), 0.1f, 0.0f, 0.0f, "%.3f");
    ImGui::DragFloat3("##rot", instance.rotation.data(), 0.1f, 0.0f, 0.0f, "%.3f");
    ImGui::DragFloat3("##sca", instance.scale.data(), 0.1f, 0.0f, 0.0f, "%.3f");
    for (std::size_t i = 0; i < 3; ++i)
    {
        // A NaN never equals itself, so it counts as changed, as any other difference does.
        if (!(position[i] == instance.position[i]) || !(rotation[i] == instance.rotation[i]) ||
            !(scale[i] == instance.scale[i]))
            owner->redraw = true;
    }
    ImGui::PopItemWidth();
    ImGui::Unindent(10.0f);
    ImGui::NextColumn();
    field_label("Position");
    field_label("Rotation");
    field_label("Scale");
    ImGui::Columns(1);

    ImGui::Indent(10.0f);
    // A width of -1 makes each button fill the column.
    if (ImGui::Button("Translate", ImVec2(-1.0f, button_height)))
        owner->set_gizmo_operation(gizmo_op::translate);
    if (ImGui::Button("Rotate", ImVec2(-1.0f, button_height)))
        owner->set_gizmo_operation(gizmo_op::rotate);
    if (ImGui::Button("Scale", ImVec2(-1.0f, button_height)))
        owner->set_gizmo_operation(gizmo_op::scale);
    ImGui::Unindent(10.0f);
}

selection_kind sidebar::selection() const
{
    if (selected() == nullptr)
        return selection_kind::nothing;
    // Three kinds: nothing, the level's geometry (no instance), or an instance.
    return selected()->instance == nullptr ? selection_kind::level_geometry : selection_kind::instance;
}

value_context sidebar::values() const
{
    return {owner->display_types, *owner};
}

void sidebar::draw_local_variables()
{
    actor_instance* instance = selection() == selection_kind::instance ? selected()->instance : nullptr;
    // Without an instance, both variable lists are null and the name is empty; the section still
    // gets the selection kind.
    draw_variable_section(values(), local_section, selection(), instance ? instance->local_variables() : nullptr,
                          instance ? instance->local_variables() : nullptr, instance ? instance->name : "");
}

void sidebar::draw_global_variables()
{
    actor_instance* instance = selection() == selection_kind::instance ? selected()->instance : nullptr;
    draw_variable_section(values(), global_section, selection(), instance ? instance->global_variables() : nullptr,
                          instance ? instance->local_variables() : nullptr, instance ? instance->name : "");
}

void sidebar::draw_actor_data()
{
    actor_definition* definition = nullptr;
    std::string owner_name;
    // An instance shows its linked definition under its own name. Otherwise the shown level's
    // definition is used, named by level_display_name.
    if (selected() != nullptr && selected()->instance != nullptr)
    {
        definition = selected()->instance->link->definition.get();
        owner_name = selected()->instance->name;
    }
    else if (level() != nullptr)
    {
        definition = level()->definition.get();
        owner_name = level_display_name(*level());
    }

    // The header is drawn even with no definition, so the message appears inside it.
    if (!ImGui::CollapsingHeader("Actor Data"))
        return;
    if (definition == nullptr)
    {
        ImGui::TextUnformatted("No actor selected");
        return;
    }
    block* root = definition->root.get();
    // The root's id is the owner and the root name joined by '_'; an owner "door" with root "root"
    // gives "door_root".
    draw_block_tree(values(), root, owner_name + "_" + (root == nullptr ? std::string() : root->name), owner_name);
}

void sidebar::draw_options()
{
    if (!ImGui::CollapsingHeader("Options"))
        return;
    ImGui::Indent(10.0f);
    if (selected() != nullptr)
    {
        // The content width; the button is 15 px narrower.
        const float width = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
        if (ImGui::Button("Duplicate Actor", ImVec2(width - 15.0f, button_height)))
            owner->duplicate_selected();  // the copy becomes the selection
    }
    else
    {
        // Without a selection, this tells a shown level apart from nothing.
        ImGui::TextUnformatted(level() != nullptr ? "No options to show yet" : "No actor selected");
    }
    ImGui::Unindent(10.0f);
}
}  // namespace zveditor
