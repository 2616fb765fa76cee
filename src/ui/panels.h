#pragma once
// The editor's seven panels: create_ui creates and registers them in this order (main menu bar,
// level chooser, framebuffer viewer, level view, bottom panel, sidebar, memory editor); destroy_ui
// deletes them in reverse order after the main loop, while the window still exists. Both are
// functions of the interface, called by main, so that the application never depends on a panel.
namespace zveditor
{
class application;
class main_window;
class level_window;
class framebuffer_window;
class level_view;
class bottom_panel;
class sidebar;
class memory_editor;

// The panels create_ui made; all none before it and after destroy_ui.
struct panel_set
{
    main_window* menu = nullptr;
    level_window* level_chooser = nullptr;
    framebuffer_window* framebuffer_viewer = nullptr;
    zveditor::level_view* level_view = nullptr;
    zveditor::bottom_panel* bottom_panel = nullptr;
    zveditor::sidebar* sidebar = nullptr;
    zveditor::memory_editor* memory_editor = nullptr;
};

// The panels of the running editor (process-wide: create_ui runs once per process in use).
panel_set& ui_panels();

// Creates the seven panels and registers each with `app` (application::add_panel, which attaches it
// before the next one is created). Called once, after application::init.
void create_ui(application& app);

// Deletes the panels, memory editor first, main menu last. The application's panel list is not
// touched and must not be used afterwards.
void destroy_ui();
}  // namespace zveditor
