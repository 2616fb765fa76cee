// The level view's picking, selection and context menu: reading the actor ID under the mouse back
// from the scene framebuffer, turning clicks into selection events, and the actor context menu.
#include "ui/level_view.h"

#include "core/application.h"

namespace zveditor
{
void level_view::update_hovered_actor()
{
}

void level_view::commit_selection()
{
}

void level_view::draw_context_menu()
{
}

void level_view::context_pick()
{
}
}  // namespace zveditor
