/*
 * Lists every catalogue level in a child region as a row with a selectable name and its path in a
 * second column. Clicking a row hands a load_level_event with that path straight to the owner and
 * closes the chooser. on_event opens the chooser on the prompt request and passes input disabling
 * and enabling to the owner as the panel opens and closes.
 */
#include "ui/level_window.h"

#include "app/application.h"
#include "core/catalogue.h"

#include <imgui.h>

namespace zveditor
{
namespace
{
// Fixed x position, in pixels from the child's left edge, where every path starts whatever the
// name's width.
constexpr float path_column_x = 200.0f;
}  // namespace

level_window::level_window()
{
    title = "Select Level Actor";
    resizable = false;
    open = false;
}

void level_window::on_event(event& e)
{
    if (e.name == event_names::prompt_load_level)
        open = true;
    else if (e.name == event_names::opened)
        send_event(owner, event_names::disable_input);
    else if (e.name == event_names::closed)
        send_event(owner, event_names::enable_input);
}

void level_window::draw()
{
    // A size of 0 by 0 makes the child fill the rest of the window.
    ImGui::BeginChild("level_view", ImVec2(0.0f, 0.0f), false, 0);
    if (owner->catalogue != nullptr)
    {
        // The list is complete once the catalogue exists and never changes afterwards.
        for (const auto& level : owner->catalogue->levels())
        {
            const std::string name = level->get_name();
            const std::string path = level->get_path();
            // The path is the ImGui ID scope, so two levels sharing a name still give separate
            // Selectable items.
            ImGui::PushID(path.c_str());
            if (ImGui::Selectable(name.c_str(), false, 0, ImVec2(0.0f, 0.0f)))
            {
                load_level_event request(path);
                owner->on_event(request);
                // Cleared in the same frame as the request, so the chooser is gone once the click
                // is handled.
                open = false;
            }
            ImGui::SameLine(path_column_x);
            ImGui::Text("%s", path.c_str());
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}
}  // namespace zveditor
