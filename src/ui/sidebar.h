#pragma once
// The panel "Tools View" at the right edge of the window: the inspector of the current selection.
// It follows the selection events, shows the level's name or the selected instance's name, ID and
// transform with the gizmo buttons, then four sections: the instance's own variables, its
// definition's variables (variable_lists.h), the definition's block tree "Actor Data" (block_tree.h)
// and "Options" with "Duplicate Actor". Every edit changes the open level's data in memory, in place;
// "Save Level" writes it.
//
// The sidebar keeps no pointer into the level: `level()` and `selected()` look the application's
// open level and its one selection up whenever they are asked, so an object taken out of the level
// or a level that went simply shows as nothing selected. Main thread only.
#include "panel/ui_panel.h"
#include "value_views/variable_lists.h"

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

    // The open level while the sidebar shows it: from a selection in it until a deselection or
    // the level's unloading (a deleted selection leaves it shown); null otherwise.
    ::level* level() const;
    // The application's selected render object; its instance is null for the level's geometry.
    render_actor* selected() const;

private:
    void request_layout();
    selection_kind selection() const;
    // What the value editors of the variable sections and the block tree reach: the application.
    value_context values() const;
    void draw_instance_fields();
    void draw_local_variables();
    void draw_global_variables();
    void draw_actor_data();
    void draw_options();

    bool m_level_shown = false;  // a selection came since the last deselection or unloading
};

// The level's name as the sidebar shows it: the last component of its definition's resolved mesh
// path (lower case), or the whole resolved path without '/'.
std::string level_display_name(const ::level& shown);
}  // namespace zveditor
