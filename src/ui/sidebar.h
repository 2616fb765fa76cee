#pragma once
// The sidebar "Tools View", right of the level view from below the menu bar: the selected actor's
// data, variables and transform. Lays itself out again on every "window_resize".
#include "ui/ui_panel.h"

namespace zveditor
{
class sidebar : public ui_panel
{
public:
    sidebar();
    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;

private:
    // Position (0.8 W, 20), size (W - 0.8 W, H), from the window's size now.
    void request_layout();
};
}  // namespace zveditor
