#include "panel/ui_panel.h"

#include <imgui.h>

namespace zveditor
{
void ui_panel::request_size(float width, float height)
{
    requested_size = {width, height};
    size_pending = true;
}

void ui_panel::request_position(float x, float y)
{
    requested_pos = {x, y};
    pos_pending = true;
}

int ui_panel::flags() const
{
    if (window_flags != 0)
        return window_flags;
    int derived = 0;
    if (!resizable)
        derived |= ImGuiWindowFlags_NoResize;
    if (!movable)
        derived |= ImGuiWindowFlags_NoMove;
    if (!title_bar)
        derived |= ImGuiWindowFlags_NoTitleBar;
    if (!collapsible)
        derived |= ImGuiWindowFlags_NoCollapse;
    return derived;
}

void ui_panel::show()
{
    if (!open)
    {
        if (open_announced)
        {
            send_event(this, event_names::closed);
            open_announced = false;
        }
        return;
    }

    if (!open_announced)
    {
        // The panel reacts before its window is begun, so a request made on "opened" applies now.
        send_event(this, event_names::opened);
        open_announced = true;
    }
    const int window_flags_now = flags();

    if (!has_window)
    {
        for (ui_panel* child : children)
            child->show();
        draw();
        return;
    }

    if (parent == nullptr)
    {
        // The background alpha is no argument of Begin any more; it is set for the next window.
        ImGui::SetNextWindowBgAlpha(bg_alpha);
        // The result (collapsed or not) is not used: the contents are still submitted.
        ImGui::Begin(title.c_str(), closable ? &open : nullptr, window_flags_now);
    }
    else
    {
        ImGui::BeginChild(title.c_str(), ImVec2(requested_size[0], requested_size[1]), window_flags_now != 0, 0);
    }

    if (size_pending)
    {
        ImGui::SetWindowSize(ImVec2(requested_size[0], requested_size[1]), ImGuiCond_Always);
        size_pending = false;
    }
    if (pos_pending)
    {
        ImGui::SetWindowPos(ImVec2(requested_pos[0], requested_pos[1]), ImGuiCond_Always);
        pos_pending = false;
    }
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 pos = ImGui::GetWindowPos();
    window_size = {size.x, size.y};
    window_pos = {pos.x, pos.y};

    for (ui_panel* child : children)
        child->show();
    draw();

    if (parent == nullptr)
        ImGui::End();
    else
        ImGui::EndChild();
}
}  // namespace zveditor
