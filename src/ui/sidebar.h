#pragma once
// The panel "Tools View" at the right edge of the window: the inspector of the current selection.
// It follows the selection events, shows the level's name or the selected instance's name, ID and
// transform with the gizmo buttons, then four sections: the instance's own variables, its
// definition's variables (variable_lists.h), the definition's block tree "Actor Data" (block_tree.h)
// and "Options" with "Duplicate Actor". Every edit changes the open level's data in memory, in place;
// "Save Level" writes it.
//
// `level` and `selected` borrow objects of the open level; every event that ends their validity
// clears them ("actor_selection" with deselect, "level_unloaded", "actor_deleted" of the selected
// object). Main thread only.
#include "ui/ui_panel.h"

#include <string>

class level;
class render_actor;

namespace zveditor
{
class sidebar : public ui_panel
{
public:
    sidebar();
    ~sidebar() override = default;

    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;

    ::level* level = nullptr;         // not owned: the level of the last selection
    render_actor* selected = nullptr;  // not owned; its instance is null for the level's geometry

private:
    void request_layout();
    void draw_instance_fields();
    void draw_local_variables();
    void draw_global_variables();
    void draw_actor_data();
    void draw_options();
};

// The level's name as the sidebar shows it: the last component of its definition's resolved mesh
// path (lower case), or the whole resolved path without '/'.
std::string level_display_name(const ::level& shown);
}  // namespace zveditor
