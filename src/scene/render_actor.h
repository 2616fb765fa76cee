#pragma once
// One drawable thing: the level's own geometry, one placed actor instance, or a preview of an
// actor being imported. It holds one gpu_mesh per sub-mesh of its definition's mesh and keeps its
// model matrix and world box in step with its instance's transform.
//
// Ownership: a render object owns its GPU meshes (deleted with it, so it must be destroyed while
// the OpenGL context exists) and shares its definition, which owns the mesh; its instance belongs
// to the game data and the context to the application. Main thread only.
#include "render/matrix.h"
#include "scene/scene_context.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class actor_definition;
class actor_instance;
class gpu_mesh;
class mesh;
class shader;

// min x, y, z, then max x, y, z.
using box6 = std::array<float, 6>;

// The axis-aligned box around all eight corners of (box_min, box_max) transformed by `matrix`.
void transform_aabb(box6& out_box, const matrix4& matrix, const std::array<float, 3>& box_min,
                    const std::array<float, 3>& box_max);

// Writes the transform a matrix describes into the instance, as the gizmo's result is written:
// translation and scale from the decomposition, the orientation as degrees with x and z in
// -180..180 and y in -90..90. False, leaving the instance alone, when the matrix does not decompose.
[[nodiscard]] bool write_transform_from_matrix(const matrix4& m, actor_instance& instance);

class render_actor
{
public:
    // `mesh` and `instance` may be null. A level sets `index` afterwards; other objects keep
    // no_render_index.
    render_actor(scene_context* owner, ::mesh* mesh, actor_instance* instance,
                 std::shared_ptr<actor_definition> definition);
    ~render_actor();
    render_actor(const render_actor&) = delete;
    render_actor& operator=(const render_actor&) = delete;

    // Draws with the shader in use into the bound framebuffer. `model_override` (may be null)
    // replaces the model matrix and suppresses the gizmo; `preview` leaves "actor_id" unset.
    // The selected instance gets the gizmo; only a drag of it changes the instance.
    void draw(shader& program, const matrix4& view, const matrix4& view_projection, bool preview,
              const matrix4* model_override);

    std::vector<std::unique_ptr<gpu_mesh>> meshes;  // owned, sub-mesh order
    std::int32_t index = no_render_index;
    std::shared_ptr<actor_definition> definition;  // shared: kept alive while drawn
    actor_instance* instance = nullptr;      // not owned; null for level geometry and previews
    ::mesh* mesh = nullptr;                  // not owned
    scene_context* owner = nullptr;          // not owned
    // Position x, y, z, scale x, y, z, rotation x, y, z (degrees) that `model` was computed for.
    std::array<float, 9> cached_transform{};
    matrix4 model = identity_matrix;
    box6 local_box{};
    box6 world_box{};
};
