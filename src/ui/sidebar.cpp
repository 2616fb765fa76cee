#include "ui/sidebar.h"

#include "core/application.h"
#include "core/window.h"

#include <imgui.h>

namespace zveditor
{
sidebar::sidebar()
{
    title = "Tools View";
    closable = false;
    window_flags = ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoResize;
}

void sidebar::request_layout()
{
    const std::array<float, 2> size = owner->window->get_size(false);
    request_position(0.8f * size[0], 20.0f);
    request_size(size[0] - 0.8f * size[0], size[1]);
}

void sidebar::on_attach()
{
    request_layout();
}

void sidebar::on_event(event& e)
{
    if (e.name == "window_resize")
        request_layout();
}

void sidebar::draw()
{
}
}  // namespace zveditor
