// The commands that the panels ask the application for: duplicating and deleting the selected actor
// and choosing the gizmo's operation. Whichever panel asks, the command does the same.
#include "app/application.h"

#include "gamedata/actor_instances.h"
#include "gamedata/instance_editing.h"
#include "scene/level.h"
#include "scene/render_actor.h"

namespace zveditor
{
render_actor* application::selected_actor() const
{
    if (level == nullptr || selected_ids.index < 0 || static_cast<std::size_t>(selected_ids.index) >= level->actors.size())
        return nullptr;
    return level->actors[static_cast<std::size_t>(selected_ids.index)].get();
}

render_actor* application::duplicate_selected()
{
    render_actor* original = selected_actor();
    if (original == nullptr || original->instance == nullptr)
        return nullptr;
    if (duplicate_actor_instance(level->instances_file(), original->instance) == nullptr)
        return nullptr;  // duplicate_actor_instance has logged why
    const actor_ids original_ids = selected_ids;
    const std::size_t objects = level->actors.size();
    send_event(this, event_names::actor_added);  // the level appends the copy's render object
    if (level == nullptr || level->actors.size() != objects + 1)
        return nullptr;
    render_actor* copy = level->actors.back().get();

    // Every panel follows the selection from the original to the copy.
    actor_selection_event deselect(level.get(), original, nullptr, original_ids.index, original_ids.sub1, original_ids.sub2,
                                   true);
    on_event(deselect);
    actor_selection_event select(level.get(), copy, nullptr, copy->index, -1, -1, false);
    on_event(select);
    return copy;
}

bool application::delete_selected()
{
    render_actor* target = selected_actor();
    if (target == nullptr || target->instance == nullptr)
        return false;
    // The block index is read first: the event's receivers may drop what they hold of the instance.
    const std::int32_t block_index = target->instance->block_index;
    actor_deleted_event deleted(target);
    on_event(deleted);
    if (level != nullptr)
        delete_actor_instance(level->instances_file(), block_index);
    return true;
}

void application::set_gizmo_operation(gizmo_op operation)
{
    gizmo_operation = operation;
}
}  // namespace zveditor
