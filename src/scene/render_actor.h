#pragma once
// One drawable thing: the level's own geometry, one placed actor instance, or a preview of an
// actor being imported. It holds one gpu_mesh per sub-mesh of its definition's mesh and keeps its
// model matrix and world box in step with its instance's transform.
//
// Ownership: a render object shares its GPU meshes with every other render object of the same mesh
// that was built through the same gpu_mesh_cache (a level's objects), or owns them alone; the last
// owner deletes them, so render objects and caches must be destroyed while the OpenGL context
// exists. Each object keeps its own transform, index and selection; the GPU meshes hold only what
// the mesh gives. It shares its definition, which owns the mesh; its instance belongs to the game
// data and the context to the application. Main thread only.
#include "kits/gizmo/gizmo_math.h"
#include "render/matrix.h"
#include "scene/scene_context.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class actor_definition;
class actor_instance;
class gpu_mesh;
class mesh;
class shader;

// The GPU meshes of one mesh, in sub-mesh order.
using gpu_mesh_list = std::vector<std::shared_ptr<gpu_mesh>>;

// Builds one GPU mesh per sub-mesh of `source`, with the textures its records name (through the
// context's texture cache).
gpu_mesh_list build_gpu_meshes(scene_context* context, const ::mesh& source);

// The GPU meshes of every mesh asked for, built at the first ask and handed out again after, so that
// all render objects of one definition draw from one set of buffers. Keyed by the mesh object: the
// meshes asked for must outlive the cache (a level's cache goes with the level, whose definitions
// the definition cache keeps). Serves one scene context. Main thread only; destroy it while the
// OpenGL context exists.
class gpu_mesh_cache
{
public:
    const gpu_mesh_list& get(scene_context* context, const ::mesh& source);
    // Distinct meshes built so far.
    std::size_t size() const { return m_lists.size(); }
    void clear() { m_lists.clear(); }

private:
    std::unordered_map<const ::mesh*, gpu_mesh_list> m_lists;
};

// min x, y, z, then max x, y, z.
using box6 = std::array<float, 6>;

// The axis-aligned box around all eight corners of (box_min, box_max) transformed by `matrix`.
void transform_aabb(box6& out_box, const matrix4& matrix, const std::array<float, 3>& box_min,
                    const std::array<float, 3>& box_max);

// Writes the transform a matrix describes into the instance, as the gizmo's result is written:
// translation and scale from the decomposition, the orientation as degrees with x and z in
// -180..180 and y in -90..90. False, leaving the instance alone, when the matrix does not decompose.
[[nodiscard]] bool write_transform_from_matrix(const matrix4& m, actor_instance& instance);

// Writes back what a gizmo drag changed from `before` to `after`, and only that: translate writes
// the position, rotate the rotation, scale the scale, each as write_transform_from_matrix gives it;
// the other two keep their stored values. Within the channel, position components and scale axes
// whose part of the matrix the drag left as it was keep theirs too, and so do angles that come back
// equal (as floats) to the stored ones. False, leaving the instance alone, when `after` does not
// decompose.
[[nodiscard]] bool write_gizmo_result(const matrix4& before, const matrix4& after, gizmo::operation op,
                                      actor_instance& instance);

class render_actor
{
public:
    // `mesh` and `instance` may be null. A level sets `index` afterwards; other objects keep
    // no_render_index. With `shared`, the GPU meshes come from that cache; without, the object
    // builds its own.
    render_actor(scene_context* owner, ::mesh* mesh, actor_instance* instance,
                 std::shared_ptr<actor_definition> definition, gpu_mesh_cache* shared = nullptr);
    ~render_actor();
    render_actor(const render_actor&) = delete;
    render_actor& operator=(const render_actor&) = delete;

    // Draws with the shader in use into the bound framebuffer. `model_override` (may be null)
    // replaces the model matrix; `preview` leaves "actor_id" unset.
    void draw(shader& program, const matrix4& view, const matrix4& view_projection, bool preview,
              const matrix4* model_override);
    // The gizmo's step, in every GUI frame whether or not the scene is drawn in it: brings the model
    // in step with the instance and, when this object is the selected instance, lays the gizmo's
    // handles out over it (the GUI draws them) and writes a drag back into the instance. Only a drag
    // changes the instance. True when the model changed, by the drag or by a transform written
    // since the model was last computed: the scene shows something new.
    bool step_gizmo(const matrix4& view);
    // Recomputes `model` and `world_box` when the instance's transform differs from
    // `cached_transform`; true when it did.
    bool follow_instance();

    gpu_mesh_list meshes;  // shared with the other objects of the same mesh, sub-mesh order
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
