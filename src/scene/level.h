#pragma once
// The open level's scene: the level's actor definition (held by the definition cache) and the
// ordered render objects that the scene pass draws. Position 0 is the level's own geometry; every
// further position stands for one actor instance of the definition's first instances file, in
// file order, then those appended by add_actor. A render object's `index` always equals its
// position: selection, picking colours and events use that number.
//
// Ownership: the level owns the render objects in its list and shares its definition with the
// cache; remove_actor hands a removed object to its caller. Destroy the level while the OpenGL
// context exists. Main thread only.
#include "scene/render_actor.h"

#include <memory>
#include <string>
#include <vector>

class actor_definition;
class actor_instance;
class actor_instances_file;
class render_actor;
struct scene_context;

class level
{
public:
    explicit level(scene_context* owner);
    level(const level&) = delete;
    level& operator=(const level&) = delete;

    // Reads the level file at `path` afresh (a cached definition of that path is dropped first) and
    // builds the render objects. False when the definition cannot be loaded; the level is then empty.
    [[nodiscard]] bool load(const std::string& path);

    // The level's instance file: the first of the definition's nested instance files, the one whose
    // instances the level draws and to which duplicates and imports are added; null without one.
    actor_instances_file* instances_file() const;

    // Appends a render object for the last instance of the first instances file and selects it
    // (sub-indices -1). Only for right after an instance was appended there; null without one.
    render_actor* add_actor();

    // Takes `actor` out of the list, clears the selection and renumbers the rest. The removed
    // object is the caller's now: dropping it frees it with its GPU meshes (needs the GL context).
    // Null, changing nothing, when `actor` is not one of the list's instance objects (position 0 is
    // never removed).
    std::unique_ptr<render_actor> remove_actor(render_actor* actor);

    // The render objects in order, as a list of their own: one that stays whole while the level's
    // list changes under a caller that walks it.
    std::vector<render_actor*> get_actors() const;

    scene_context* owner = nullptr;          // not owned
    std::shared_ptr<actor_definition> definition;  // shared with the cache; null until load succeeds
    // The GPU meshes of every mesh the render objects draw, one set per mesh, shared by all objects
    // of that mesh; kept for the level's life, so that an actor added later finds its set built.
    // Declared before the objects that draw them, so it goes after them.
    gpu_mesh_cache gpu_meshes;
    std::vector<std::unique_ptr<render_actor>> actors;  // position k has index k

private:
    render_actor* append(const std::shared_ptr<actor_definition>& actor, actor_instance* instance);
};
