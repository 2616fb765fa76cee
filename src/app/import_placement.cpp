/*
 * Turns the import preview into a new actor instance of the level's instances file, set at the
 * latest pick point, then appends a render object to the level.
 */
#include "app/import_placement.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/instance_editing.h"
#include "log/log.h"
#include "scene/level.h"
#include "scene/render_actor.h"

namespace zveditor
{
render_actor* import_placement::place_import(::level* level) const
{
    if (level == nullptr || level->definition == nullptr || m_preview == nullptr)
        return nullptr;
    actor_instances_file* file = level->instances_file();
    // Checked before any instance is created, so a refused import leaves the instances file
    // unchanged.
    if (file != nullptr && file->lies_under(*m_preview->definition, level->definition->file_path))
    {
        log_message("WARNING: %s refers back to itself through its instance files; that reference is left out.\n",
                    m_preview->definition->file_path.c_str());
        return nullptr;
    }
    actor_instance* instance = create_actor_instance(file, m_preview->definition.get());
    if (instance == nullptr)
        return nullptr;
    // The copied point comes from the latest scene pass.
    instance->position = m_pick_point;
    return level->add_actor();
}
}  // namespace zveditor
