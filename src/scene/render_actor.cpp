#include "scene/render_actor.h"

#include "gamedata/actor_instances.h"
#include "gamedata/mesh.h"
#include "kits/gizmo/gizmo.h"
#include "render/camera.h"
#include "render/shader.h"
#include "scene/gpu_mesh.h"
#include "scene/texture_cache.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float degrees_to_radians = 0.017453292f;
constexpr float radians_to_negated_degrees = -57.29578f;

template <typename T>
bool in_range(std::int32_t i, const std::vector<T>& list)
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size();
}

// RNST record -> TXST record -> texture path -> the cache. Any index out of its list's range ends
// the chain with no texture.
texture* texture_from_rnst(scene_context* context, const mesh& m, std::int32_t rnst)
{
    if (!in_range(rnst, m.rnst_records) || context == nullptr || context->textures == nullptr)
    {
        return nullptr;
    }
    const std::int32_t txst = m.rnst_records[static_cast<std::size_t>(rnst)].txst_index();
    if (!in_range(txst, m.txst_records))
    {
        return nullptr;
    }
    const std::int32_t path = m.txst_records[static_cast<std::size_t>(txst)].texture_index();
    if (!in_range(path, m.textures))
    {
        return nullptr;
    }
    return context->textures->get_texture(m.textures[static_cast<std::size_t>(path)]);
}

texture* main_texture_of(scene_context* context, const mesh& m, std::size_t sub_mesh_index)
{
    if (sub_mesh_index >= m.info_records.size())
    {
        return nullptr;
    }
    const std::int32_t rnst = m.info_records[sub_mesh_index].rnst_index();
    return rnst == -1 ? nullptr : texture_from_rnst(context, m, rnst);
}

// Strip j of every sub-mesh takes MTRL record j.
texture* strip_texture_of(scene_context* context, const mesh& m, std::size_t strip)
{
    if (strip >= m.mtrl_records.size())
    {
        return nullptr;
    }
    return texture_from_rnst(context, m, m.mtrl_records[strip].rnst_index());
}

// The uniforms of a render object's draw, by slot (the GPU meshes' take the slots from 8 on).
constexpr uniform_slot model_uniform{0, "model"};
constexpr uniform_slot view_uniform{1, "view"};
constexpr uniform_slot mvp_uniform{2, "mvp"};
constexpr uniform_slot actor_id_uniform{3, "actor_id"};
constexpr uniform_slot actor_selected_uniform{4, "actor_selected"};
constexpr uniform_slot submesh_id_uniform{5, "actor_submesh_id"};

gizmo::operation gizmo_operation_of(const scene_context* context)
{
    const gizmo_op op =
        context != nullptr && context->gizmo_operation != nullptr ? *context->gizmo_operation : gizmo_op::translate;
    switch (op)
    {
    case gizmo_op::rotate:
        return gizmo::operation::rotate;
    case gizmo_op::scale:
        return gizmo::operation::scale;
    case gizmo_op::translate:
        break;
    }
    return gizmo::operation::translate;
}

bool is_selected(const scene_context* context, std::int32_t index)
{
    return context != nullptr && context->selected_ids != nullptr && context->selected_ids->index == index;
}

}  // namespace

bool write_transform_from_matrix(const matrix4& m, actor_instance& instance)
{
    vector3 scale{};
    quaternion q{};
    vector3 translation{};
    vector3 skew{};
    vector4 perspective{};
    if (!decompose_matrix(m, scale, q, translation, skew, perspective))
    {
        return false;
    }
    // decompose_matrix gives the conjugate quaternion, hence the negated factor.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    instance.position = translation;
    instance.scale = scale;
    instance.rotation[0] = std::atan2(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z) *
                           radians_to_negated_degrees;
    // Rounding can push the sine a hair past 1 at a quarter turn; asin would then write NaN into
    // the file.
    const float sine = std::clamp(-2.0f * (x * z - w * y), -1.0f, 1.0f);
    instance.rotation[1] = std::asin(sine) * radians_to_negated_degrees;
    instance.rotation[2] = std::atan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z) *
                           radians_to_negated_degrees;
    return true;
}

bool write_gizmo_result(const matrix4& before, const matrix4& after, gizmo::operation op, actor_instance& instance)
{
    // The decomposition does not give back the stored values exactly (angles come back in another
    // range, lengths of rotated columns a float step off), so a channel the drag did not touch is
    // never rewritten from it.
    actor_instance decomposed;
    decomposed.position = instance.position;
    decomposed.rotation = instance.rotation;
    decomposed.scale = instance.scale;
    if (!write_transform_from_matrix(after, decomposed))
    {
        return false;
    }
    for (std::size_t axis = 0; axis < 3; ++axis)
    {
        bool column_changed = false;
        for (std::size_t row = 0; row < 3; ++row)
        {
            column_changed = column_changed || after[axis * 4 + row] != before[axis * 4 + row];
        }
        if (op == gizmo::operation::translate && after[12 + axis] != before[12 + axis])
        {
            instance.position[axis] = decomposed.position[axis];
        }
        else if (op == gizmo::operation::scale && column_changed)
        {
            instance.scale[axis] = decomposed.scale[axis];
        }
        // A turn about one axis gives the other two back as they were, up to the sign of a zero:
        // an angle equal to the stored one (as a float, so -0 == +0) keeps its stored bytes.
        if (op == gizmo::operation::rotate && decomposed.rotation[axis] != instance.rotation[axis])
        {
            instance.rotation[axis] = decomposed.rotation[axis];
        }
    }
    return true;
}

void transform_aabb(box6& out_box, const matrix4& matrix, const std::array<float, 3>& box_min,
                    const std::array<float, 3>& box_max)
{
    for (int corner = 0; corner < 8; ++corner)
    {
        const vector4 p = {(corner & 1) != 0 ? box_max[0] : box_min[0], (corner & 2) != 0 ? box_max[1] : box_min[1],
                           (corner & 4) != 0 ? box_max[2] : box_min[2], 1.0f};
        const vector4 t = matrix_transform_vector(matrix, p);
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            if (corner == 0)
            {
                out_box[axis] = t[axis];
                out_box[axis + 3] = t[axis];
            }
            else
            {
                out_box[axis] = std::min(out_box[axis], t[axis]);
                out_box[axis + 3] = std::max(out_box[axis + 3], t[axis]);
            }
        }
    }
}

gpu_mesh_list build_gpu_meshes(scene_context* context, const ::mesh& source)
{
    gpu_mesh_list built;
    built.reserve(source.sub_meshes.size());
    for (std::size_t i = 0; i < source.sub_meshes.size(); ++i)
    {
        const sub_mesh& sub = *source.sub_meshes[i];
        texture* main = main_texture_of(context, source, i);
        std::vector<texture*> strips;
        strips.reserve(sub.strips.size());
        for (std::size_t j = 0; j < sub.strips.size(); ++j)
        {
            strips.push_back(strip_texture_of(context, source, j));
        }
        auto gpu = std::make_shared<gpu_mesh>(sub, main, std::move(strips));
        gpu->owner_app = context;
        gpu->index = static_cast<std::int32_t>(i);
        built.push_back(std::move(gpu));
    }
    return built;
}

const gpu_mesh_list& gpu_mesh_cache::get(scene_context* context, const ::mesh& source)
{
    const auto found = m_lists.find(&source);
    if (found != m_lists.end())
    {
        return found->second;
    }
    return m_lists.emplace(&source, build_gpu_meshes(context, source)).first->second;
}

render_actor::render_actor(scene_context* owner_context, ::mesh* actor_mesh, actor_instance* placed,
                           std::shared_ptr<actor_definition> actor_definition, gpu_mesh_cache* shared)
    : definition(std::move(actor_definition)), instance(placed), mesh(actor_mesh), owner(owner_context)
{
    if (mesh == nullptr)
    {
        return;
    }
    meshes = shared != nullptr ? shared->get(owner, *mesh) : build_gpu_meshes(owner, *mesh);
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            const float lo = meshes[i]->box_min[axis];
            const float hi = meshes[i]->box_max[axis];
            local_box[axis] = i == 0 ? lo : std::min(local_box[axis], lo);
            local_box[axis + 3] = i == 0 ? hi : std::max(local_box[axis + 3], hi);
        }
    }
    world_box = local_box;
    if (instance != nullptr)
    {
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            world_box[axis] += instance->position[axis];
            world_box[axis + 3] += instance->position[axis];
        }
    }
}

render_actor::~render_actor() = default;

bool render_actor::follow_instance()
{
    std::array<float, 9> transform = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    if (instance != nullptr)
    {
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            transform[axis] = instance->position[axis];
            transform[axis + 3] = instance->scale[axis];
            transform[axis + 6] = instance->rotation[axis];
        }
    }
    // Exact comparison on purpose (a NaN always differs): the matrix work is skipped only when
    // nothing moved.
    bool changed = false;
    for (std::size_t i = 0; i < transform.size(); ++i)
    {
        changed = changed || transform[i] != cached_transform[i];
    }
    if (!changed)
    {
        return false;
    }
    const matrix4 rotation = euler_angle_xyz(transform[6] * degrees_to_radians, transform[7] * degrees_to_radians,
                                             transform[8] * degrees_to_radians);
    model = matrix_multiply(matrix_multiply(translation_matrix({transform[0], transform[1], transform[2]}), rotation),
                            scale_matrix({transform[3], transform[4], transform[5]}));
    transform_aabb(world_box, model, {local_box[0], local_box[1], local_box[2]},
                   {local_box[3], local_box[4], local_box[5]});
    cached_transform = transform;
    return true;
}

bool render_actor::step_gizmo(const matrix4& view)
{
    // A transform written elsewhere (the sidebar's fields) moves the handles too, and is news for
    // the picture as much as a drag is.
    bool changed = follow_instance();
    if (instance == nullptr || !is_selected(owner, index) || owner->camera == nullptr)
    {
        return changed;
    }
    // Only a drag changes the instance: decomposing an untouched matrix would rewrite the angles
    // into another range and move values by a float step, so a merely selected actor would save
    // with changed bytes.
    matrix4 m = model;
    const matrix4 projection = owner->camera->get_projection();
    const gizmo::operation op = gizmo_operation_of(owner);
    const gizmo::mode mode = op == gizmo::operation::scale ? gizmo::mode::local : gizmo::mode::world;
    // A matrix that does not decompose leaves the instance as it was.
    if (gizmo::manipulate(view.data(), projection.data(), op, mode, m.data()) && write_gizmo_result(model, m, op, *instance))
    {
        changed = follow_instance() || changed;
    }
    return changed;
}

void render_actor::draw(shader& program, const matrix4& view, const matrix4& view_projection, bool preview,
                        const matrix4* model_override)
{
    follow_instance();
    const matrix4& drawing_model = model_override != nullptr ? *model_override : model;
    const bool selected = is_selected(owner, index);

    // Through slots: a value the program already holds (the view of the whole pass, sub-mesh 0) is
    // not sent again.
    program.set_matrix(model_uniform, drawing_model.data());
    program.set_matrix(view_uniform, view.data());
    const matrix4 mvp = matrix_multiply(view_projection, drawing_model);
    program.set_matrix(mvp_uniform, mvp.data());
    if (!preview)
    {
        float id[3];
        encode_id_colour(index, id);
        program.set_vec3(actor_id_uniform, id);
    }
    program.set_float(actor_selected_uniform, selected ? 1.0f : 0.0f);
    if (meshes.empty())
    {
        return;
    }
    // The GPU meshes bind their textures to unit 0.
    glActiveTexture(GL_TEXTURE0);
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        float submesh[3];
        encode_id_colour(static_cast<std::int64_t>(i), submesh);
        program.set_vec3(submesh_id_uniform, submesh);
        meshes[i]->draw(program);
    }
    glBindVertexArray(0);
}
