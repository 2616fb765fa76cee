/*
 * Owns the editor's panels through one function-local static panel_set. create_ui allocates each
 * panel with new, stores it in the set and registers it at once. destroy_ui deletes the panels in
 * reverse order and resets the set to all nulls.
 */
#include "ui/panels.h"

#include "app/application.h"
#include "ui/bottom_panel.h"
#include "ui/framebuffer_window.h"
#include "ui/level_view.h"
#include "ui/level_window.h"
#include "ui/main_window.h"
#include "ui/memory_editor.h"
#include "ui/sidebar.h"

namespace zveditor
{
panel_set& ui_panels()
{
    // Built on the first call and kept until the process ends.
    static panel_set panels;
    return panels;
}

void create_ui(application& app)
{
    panel_set& set = ui_panels();

    set.menu = new main_window();
    app.add_panel(set.menu);

    set.level_chooser = new level_window();
    // The chooser sets no layout of its own, so it is given one here, before it is registered.
    set.level_chooser->request_position(50.0f, 50.0f);
    set.level_chooser->request_size(820.0f, 900.0f);
    app.add_panel(set.level_chooser);

    set.framebuffer_viewer = new framebuffer_window();
    app.add_panel(set.framebuffer_viewer);

    set.level_view = new zveditor::level_view();
    app.add_panel(set.level_view);

    set.bottom_panel = new zveditor::bottom_panel();
    app.add_panel(set.bottom_panel);

    set.sidebar = new zveditor::sidebar();
    app.add_panel(set.sidebar);

    set.memory_editor = new zveditor::memory_editor();
    app.add_panel(set.memory_editor);
}

void destroy_ui()
{
    panel_set& set = ui_panels();
    delete set.memory_editor;
    delete set.sidebar;
    delete set.bottom_panel;
    delete set.level_view;
    delete set.framebuffer_viewer;
    delete set.level_chooser;
    delete set.menu;
    // Resetting leaves no dangling pointers in ui_panels(); a second destroy_ui then deletes only
    // nulls, which does nothing.
    set = panel_set();
}
}  // namespace zveditor
