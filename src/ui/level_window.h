#pragma once
// The level chooser "Select Level Actor": every level of the catalogue, name and path; picking one
// asks the application to load it (at the start of the next frame) and closes the chooser. Opens on
// "prompt_load_level"; tells the application "disable_input" while open and "enable_input" when
// closed.
#include "panel/ui_panel.h"

namespace zveditor
{
class level_window : public ui_panel
{
public:
    level_window();
    void on_event(event& e) override;
    void draw() override;
};
}  // namespace zveditor
