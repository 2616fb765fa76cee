#pragma once
// The main menu bar along the top of the window: File (Load Level, Save Level, Test Level, Update
// Actor Cache, Restore Backup Files, Exit), View > Debug > Framebuffer, Help (Delete system 32). Each
// item only sends its command's plain event to the application. Right of the menus: the frame time
// and, while a background task runs, its progress bar with the percentage and status.
#include "panel/ui_panel.h"

namespace zveditor
{
class main_window : public ui_panel
{
public:
    main_window();
    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;
};
}  // namespace zveditor
