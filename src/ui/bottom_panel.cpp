#include "ui/bottom_panel.h"

#include "core/application.h"
#include "core/window.h"

#include <imgui.h>

namespace zveditor
{
bottom_panel::bottom_panel()
{
    title = "LowerPanel";
    closable = false;
    window_flags = ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoTitleBar;
}

void bottom_panel::request_layout()
{
    const std::array<float, 2> size = owner->window->get_size(false);
    const float height = size[1] - (0.7f * size[1] + 20.0f);
    request_size(0.8f * size[0], height);
    request_position(0.0f, size[1] - height);
}

void bottom_panel::on_attach()
{
    request_layout();
}

void bottom_panel::on_event(event& e)
{
    if (e.name == "window_resize")
        request_layout();
}

void bottom_panel::draw()
{
}
}  // namespace zveditor
