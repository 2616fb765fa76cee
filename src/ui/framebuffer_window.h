#pragma once
// The framebuffer viewer "Framebuffers", a debugging aid: colour attachments 0 (the picture) and 1
// (the actor IDs) of the scene framebuffer, one above the other, at 0.35 of its size. Opens on
// "prompt_framebuffer_view".
#include "panel/ui_panel.h"

namespace zveditor
{
class framebuffer_window : public ui_panel
{
public:
    framebuffer_window();
    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;

private:
    void request_framebuffer_size();
};
}  // namespace zveditor
