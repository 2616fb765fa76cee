/*
 * Keeps the viewer's window sized to the scene framebuffer, re-requesting the size on attach and
 * on every window resize, and stacks the framebuffer's first colour attachments in it when drawn.
 */
#include "ui/framebuffer_window.h"

#include "app/application.h"
#include "render/framebuffer.h"
#include "render/texture.h"

#include <imgui.h>

#include <cstdint>

namespace zveditor
{
namespace
{
constexpr float image_scale = 0.35f;
constexpr float title_bar_height = 25.0f;
}  // namespace

framebuffer_window::framebuffer_window()
{
    title = "Framebuffers";
    resizable = false;
    // Stays hidden until a prompt_framebuffer_view event opens it.
    open = false;
}

void framebuffer_window::request_framebuffer_size()
{
    const float width = static_cast<float>(owner->scene_framebuffer->width);
    const float height = static_cast<float>(owner->scene_framebuffer->height);
    // Two pictures stacked plus the title bar; e.g. a 1280 by 720 framebuffer asks for 448 by 2 ×
    // 252 + 25 = 529.
    request_size(image_scale * width, 2.0f * (image_scale * height) + title_bar_height);
}

void framebuffer_window::on_attach()
{
    request_position(50.0f, 50.0f);
    request_framebuffer_size();
}

void framebuffer_window::on_event(event& e)
{
    if (e.name == event_names::window_resize)
        request_framebuffer_size();
    else if (e.name == event_names::prompt_framebuffer_view)
        open = true;
}

void framebuffer_window::draw()
{
    const framebuffer& scene = *owner->scene_framebuffer;
    const ImVec2 size(image_scale * static_cast<float>(scene.width), image_scale * static_cast<float>(scene.height));
    // A framebuffer with fewer than two attachments shows only those it has.
    for (std::size_t i = 0; i < 2 && i < scene.attachments.size(); ++i)
    {
        // The framebuffer's rows run bottom-up: flipped, the picture stands upright.
        const auto id = static_cast<std::uintptr_t>(scene.attachments[i]->id());
        ImGui::Image(reinterpret_cast<ImTextureID>(id), size, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
    }
}
}  // namespace zveditor
