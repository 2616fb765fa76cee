#pragma once
// The bottom panel "LowerPanel", below the level view across the left 80 % of the window: the actor
// import browser and the log. Lays itself out again on every "window_resize".
#include "ui/ui_panel.h"

namespace zveditor
{
class bottom_panel : public ui_panel
{
public:
    bottom_panel();
    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;

private:
    // Size (0.8 W, H - (0.7 H + 20)) at (0, H - that height), from the window's size now.
    void request_layout();
};
}  // namespace zveditor
