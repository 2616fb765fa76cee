/*
 * Draws the menu bar through ImGui's main menu bar rather than a window of its own. Each menu item
 * only sends an event name to the owner, and most of these come from one table. After the menus it
 * shows the frame time and at most one task's progress bar. Position and size requests are kept
 * current on attach and on resize even though no window uses them.
 */
#include "ui/main_window.h"

#include "app/application.h"
#include "app/window.h"

#include <imgui.h>

#include <string>

namespace zveditor
{
namespace
{
// One File menu row; the table's order is the menu's order.
struct menu_command
{
    const char* label;
    const char* event_name;
};

constexpr menu_command file_commands[] = {
    {"Load Level", event_names::prompt_load_level},
    {"Save Level", event_names::save_level},
    {"Test Level", event_names::test_level},
    {"Update Actor Cache", event_names::update_actor_cache},
    {"Restore Backup Files", event_names::restore_backups},
    {"Exit", event_names::shutdown},
};

// The bar over the rest of the menu bar, with the percentage and status over its left end.
void draw_progress(float progress, const std::string& status)
{
    const ImVec2 start = ImGui::GetCursorPos();
    // A width of -1 fills what is left of the bar. The overlay is empty because the text is drawn
    // over the bar afterwards, starting 5 px in from its left end.
    ImGui::ProgressBar(progress, ImVec2(-1.0f, 0.0f), "");
    ImGui::SetCursorPos(ImVec2(start.x + 5.0f, start.y));
    // Truncated, not rounded: a progress of 0.999 shows 99%.
    ImGui::Text("(%d%%) %s", static_cast<int>(progress * 100.0f), status.c_str());
}
}  // namespace

main_window::main_window()
{
    // The panel makes no ImGui window; draw() writes into the main menu bar.
    has_window = false;
}

void main_window::on_attach()
{
    title_bar = false;
    closable = false;
    collapsible = false;
    window_flags = ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoTitleBar;
    // Without a window of its own these requests never apply: the menu bar always spans the window.
    request_position(0.0f, 0.0f);
    request_size(owner->window->get_size(false)[0], 0.0f);
}

void main_window::on_event(event& e)
{
    if (e.name == event_names::window_resize)
    {
        // An event with this name that is not an app_resize_event is ignored.
        if (const auto* resize = dynamic_cast<app_resize_event*>(&e))
            request_size(static_cast<float>(resize->width), 0.0f);
    }
}

void main_window::draw()
{
    // When the bar is not begun, EndMainMenuBar must not run, so the early return keeps the two
    // calls paired.
    if (!ImGui::BeginMainMenuBar())
        return;

    if (ImGui::BeginMenu("File"))
    {
        for (const menu_command& command : file_commands)
        {
            if (ImGui::MenuItem(command.label))
                send_event(owner, command.event_name);
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View"))
    {
        if (ImGui::BeginMenu("Debug"))
        {
            if (ImGui::MenuItem("Framebuffer"))
                send_event(owner, event_names::prompt_framebuffer_view);
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Help"))
    {
        if (ImGui::MenuItem("Delete system 32"))
            send_event(owner, event_names::shutdown);
        ImGui::EndMenu();
    }

    // The drawn frames' time: the waits of an editor at rest are not frames.
    const double seconds = owner->frame_seconds();
    // A zero time shows 0 FPS instead of dividing by zero; 0.016 s shows 16.000 ms/frame (62.5
    // FPS).
    ImGui::Text("%.3f ms/frame (%.1f FPS)", 1000.0 * seconds, seconds > 0.0 ? 1.0 / seconds : 0.0);

    // Only one bar fits, so the cache task wins while both tasks run.
    if (owner->cache_task.running)
        draw_progress(owner->cache_task.progress, owner->cache_task.status);
    else if (owner->restore_task.running)
        draw_progress(owner->restore_task.progress, owner->restore_task.status);

    ImGui::EndMainMenuBar();
}
}  // namespace zveditor
