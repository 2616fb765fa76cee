#pragma once
// The sidebar's two variable sections, "Actor Variables (local)" (the instance's own variables) and
// "Actor Variables (global)" (its definition's). Each splits its list into "Unknown Types" (names
// without display type: raw view and type buttons) and "Known Types" (value editors). The global
// section adds "Add" buttons that copy a variable into the instance's local list. One routine draws
// both; the section's texts and label pieces come from its variable_section record.
#include "value_views/value_editors.h"

#include <string>

class actor_variables;

namespace zveditor
{

struct variable_section
{
    const char* title;            // the section's header
    float count_x;                // x of its "(n)" from the panel's left edge
    const char* unknown_header;   // header of the untyped part
    const char* known_header;     // header of the typed part
    const char* unknown_prefix;   // untyped: label prefix after "##" + owner
    const char* unknown_columns;  // untyped: columns name after the owner
    const char* button_piece;     // piece of the type buttons
    const char* known_columns;    // typed: columns name after the owner
    const char* known_piece;      // typed: label piece after the owner
    const char* raw_piece;        // typed: piece of the "Raw Data" label
    bool global;                  // three columns with "Add"; "string" read-only
};

extern const variable_section local_section;
extern const variable_section global_section;

// What the sidebar has selected.
enum class selection_kind
{
    nothing,         // no render object
    level_geometry,  // the level's own geometry: no instance
    instance,        // an actor instance
};

// Draws one section. `list` is the section's variables (may be null), `local` the instance's own list
// (may be null; the global section's "Add" copies into it and is offered only when it exists),
// `owner` the instance's name.
void draw_variable_section(const value_context& values, const variable_section& section, selection_kind selected,
                           actor_variables* list, actor_variables* local, const std::string& owner);
}  // namespace zveditor
