/*
 * Builds and keeps the level's ordered list of render objects. load fetches the definition and
 * appends the level's own object at position 0, then one object for each instance of the first
 * instances file. add_actor appends one for the newest instance, and remove_actor takes one out
 * and renumbers the rest. Every object is made in append, which gives it the shared gpu_meshes
 * cache and sets its index to its position, so index and position agree after each of these calls.
 */
#include "scene/level.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "scene/render_actor.h"
#include "scene/scene_context.h"

#include <cassert>

namespace
{
std::shared_ptr<actor_definition> definition_of(const actor_instance& instance)
{
    // An instance without a link gets a null definition, and so a null mesh; its render object
    // then builds no GPU meshes.
    return instance.link != nullptr ? instance.link->definition : nullptr;
}

::mesh* mesh_of(const std::shared_ptr<actor_definition>& definition)
{
    return definition != nullptr ? definition->mesh.get() : nullptr;
}
}  // namespace

level::level(scene_context* owner_context) : owner(owner_context)
{
}

render_actor* level::append(const std::shared_ptr<actor_definition>& actor, actor_instance* instance)
{
    actors.push_back(std::make_unique<render_actor>(owner, mesh_of(actor), instance, actor, &gpu_meshes));
    // The index is read from the size just after the push, so it is the new object's position.
    actors.back()->index = static_cast<std::int32_t>(actors.size() - 1);
    return actors.back().get();
}

bool level::load(const std::string& path)
{
    assert(owner != nullptr && owner->definitions != nullptr && "a level needs the definition cache");
    definition = owner->definitions->get(path, true);
    if (definition == nullptr)
    {
        return false;
    }
    append(definition, nullptr);
    if (actor_instances_file* file = instances_file())
    {
        // The +1 counts the level's own object, already at position 0.
        actors.reserve(file->instances.size() + 1);
        for (const std::unique_ptr<actor_instance>& instance : file->instances)
        {
            append(definition_of(*instance), instance.get());
        }
    }
    return true;
}

actor_instances_file* level::instances_file() const
{
    if (definition == nullptr || definition->nested_instances.empty())
    {
        return nullptr;
    }
    return definition->nested_instances.front().get();
}

render_actor* level::add_actor()
{
    actor_instances_file* file = instances_file();
    if (file == nullptr || file->instances.empty())
    {
        return nullptr;
    }
    // The newest instance is assumed to have no render object yet; calling this twice appends a
    // second object for the same instance.
    actor_instance* newest = file->instances.back().get();
    render_actor* object = append(definition_of(*newest), newest);
    if (owner->selected_ids != nullptr)
    {
        *owner->selected_ids = actor_ids{object->index, -1, -1};
    }
    return object;
}

std::vector<render_actor*> level::get_actors() const
{
    std::vector<render_actor*> list;
    list.reserve(actors.size());
    for (const std::unique_ptr<render_actor>& actor : actors)
        list.push_back(actor.get());
    return list;
}

std::unique_ptr<render_actor> level::remove_actor(render_actor* actor)
{
    if (actor == nullptr || actor->instance == nullptr)
    {
        return nullptr;
    }
    std::size_t position = actors.size();
    const std::int32_t k = actor->index;
    // Fast path: the index normally equals the position. k must be above 0, because position 0 is
    // the level's geometry and is never removed. Otherwise the list is scanned from 1.
    if (k > 0 && static_cast<std::size_t>(k) < actors.size() && actors[static_cast<std::size_t>(k)].get() == actor)
    {
        position = static_cast<std::size_t>(k);
    }
    else
    {
        for (std::size_t i = 1; i < actors.size(); ++i)
        {
            if (actors[i].get() == actor)
            {
                position = i;
                break;
            }
        }
    }
    // position stays at actors.size() when neither search found the object.
    if (position == 0 || position >= actors.size())
    {
        return nullptr;
    }
    // The object is moved out before the erase, so it survives the erase and goes to the caller.
    std::unique_ptr<render_actor> removed = std::move(actors[position]);
    actors.erase(actors.begin() + static_cast<std::ptrdiff_t>(position));
    if (owner->selected_ids != nullptr)
    {
        *owner->selected_ids = actor_ids{};
    }
    // Only the objects after the gap shift down. Removing position 2 of 5 renumbers the old 3 and
    // 4 as 2 and 3.
    for (std::size_t i = position; i < actors.size(); ++i)
    {
        actors[i]->index = static_cast<std::int32_t>(i);
    }
    return removed;
}
