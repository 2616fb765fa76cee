// The selected instance and the gizmo: hovering, clicking and hundreds of draws leave the instance
// and the saved files exactly as they were; a drag writes the gizmo's matrix back.
#include "scene/scene_fixture.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "kits/gizmo/gizmo.h"
#include "scene/level.h"
#include "scene/render_actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using support::scene_height;
using support::scene_width;

class GizmoWriteBackTest : public support::scene_test
{
protected:
    void SetUp() override
    {
        support::scene_test::SetUp();
        if (HasFatalFailure())
            return;
        m_level = std::make_unique<level>(&m_context);
        ASSERT_TRUE(m_level->load(support::valley_path));
        look_from({0.0f, 40.0f, 45.0f}, {0.0f, 0.0f, 0.0f});
    }

    void TearDown() override
    {
        m_level.reset();
        support::scene_test::TearDown();
    }

    // The gizmo's screen geometry for the selected object as the pass hands it over.
    gizmo::geometry handles(const render_actor& a, gizmo::operation op)
    {
        const matrix4 view = m_camera->get_view();
        const matrix4 projection = m_camera->get_projection();
        const gizmo::mode mode = op == gizmo::operation::scale ? gizmo::mode::local : gizmo::mode::world;
        return gizmo::compute_geometry(view, projection, a.model, {0.0f, 0.0f, float(scene_width), float(scene_height)},
                                       op, mode);
    }

    // A point 60% along axis `axis` of the handles, in ImGui's pixels.
    static gizmo::vec2 grab_point(const gizmo::geometry& g, int axis)
    {
        const gizmo::vec2 end = g.axis_end_pixel[static_cast<std::size_t>(axis)];
        return {g.origin_pixel.x + 0.6f * (end.x - g.origin_pixel.x), g.origin_pixel.y + 0.6f * (end.y - g.origin_pixel.y)};
    }

    std::unique_ptr<level> m_level;
};

bool same_bits(const actor_instance& a, const actor_instance& b)
{
    return std::memcmp(a.position.data(), b.position.data(), sizeof(float) * 3) == 0 &&
           std::memcmp(a.rotation.data(), b.rotation.data(), sizeof(float) * 3) == 0 &&
           std::memcmp(a.scale.data(), b.scale.data(), sizeof(float) * 3) == 0;
}

actor_instance transform_copy(const actor_instance& a)
{
    actor_instance copy;
    copy.position = a.position;
    copy.rotation = a.rotation;
    copy.scale = a.scale;
    return copy;
}
}  // namespace

TEST_F(GizmoWriteBackTest, SelectingAndHoveringForHundredsOfDrawsChangesNoByte)
{
    const auto before = data_files();
    std::size_t rotated_out_of_range = 0;
    for (const std::size_t k : {1u, 4u, 9u, 17u, 30u})
    {
        render_actor& a = *m_level->actors[k];
        ASSERT_NE(a.instance, nullptr);
        SCOPED_TRACE("instance " + std::to_string(k));
        // Angles the decomposition would rewrite: y outside -90..90 comes back as (-180, ., -180).
        if (std::abs(a.instance->rotation[1]) > 90.0f)
            ++rotated_out_of_range;
        const actor_instance original = transform_copy(*a.instance);
        m_selected = {static_cast<std::int32_t>(k), -1, -1};
        for (int frame = 0; frame < 60; ++frame)
        {
            m_gizmo_operation = frame / 20;  // translate, rotate, scale
            const gizmo::geometry g = handles(a, static_cast<gizmo::operation>(m_gizmo_operation));
            // Rest on a handle, and on one frame press and release it without moving.
            const gizmo::vec2 p = grab_point(g, frame % 3);
            set_mouse(p.x, p.y, frame % 20 == 10);
            pass(m_level.get());
            ASSERT_TRUE(same_bits(*a.instance, original)) << "frame " << frame;
        }
    }
    EXPECT_GT(rotated_out_of_range, 0u);  // otherwise the test would not show the fault

    m_selected = {};
    ASSERT_TRUE(m_level->definition->save(m_game_dir->str() + "/" + m_level->definition->file_path, true));
    const auto after = data_files();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(after[i].first, before[i].first);
        EXPECT_TRUE(after[i].second == before[i].second) << before[i].first << " changed";
    }
}

TEST_F(GizmoWriteBackTest, DragWritesTheGizmoMatrixBackInTheDecomposedForm)
{
    render_actor& a = *m_level->actors[4];
    actor_instance& instance = *a.instance;
    instance.rotation = {0.0f, 0.0f, 200.0f};
    instance.scale = {1.5f, 1.5f, 1.5f};
    m_selected = {4, -1, -1};
    m_gizmo_operation = 0;
    pass(m_level.get());  // the model follows the new rotation
    const actor_instance before = transform_copy(instance);

    const gizmo::geometry g = handles(a, gizmo::operation::translate);
    const gizmo::vec2 p = grab_point(g, 0);
    set_mouse(p.x, p.y, false);
    pass(m_level.get());
    ASSERT_TRUE(gizmo::is_over());
    set_mouse(p.x, p.y, true);
    pass(m_level.get());
    ASSERT_TRUE(gizmo::is_using());
    EXPECT_TRUE(same_bits(instance, before));  // grabbing alone changes nothing

    const float dx = g.axis_end_pixel[0].x - g.origin_pixel.x;
    const float dy = g.axis_end_pixel[0].y - g.origin_pixel.y;
    set_mouse(p.x + 0.5f * dx, p.y + 0.5f * dy, true);
    pass(m_level.get());
    EXPECT_GT(instance.position[0], before.position[0] + 0.05f);  // moved along world x only
    EXPECT_NEAR(instance.position[1], before.position[1], 1e-3f);
    EXPECT_NEAR(instance.position[2], before.position[2], 1e-3f);
    EXPECT_NEAR(instance.rotation[0], 0.0f, 1e-3f);
    EXPECT_NEAR(instance.rotation[1], 0.0f, 1e-3f);
    EXPECT_NEAR(instance.rotation[2], -160.0f, 1e-3f);  // 200 degrees in the range -180..180
    for (std::size_t axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(instance.scale[axis], 1.5f, 1e-4f);

    // Letting go ends the drag; later draws leave the written values alone.
    set_mouse(p.x + 0.5f * dx, p.y + 0.5f * dy, false);
    pass(m_level.get());
    const actor_instance dropped = transform_copy(instance);
    for (int frame = 0; frame < 5; ++frame)
        pass(m_level.get());
    EXPECT_TRUE(same_bits(instance, dropped));
}

TEST(GizmoAnglesTest, DecomposedRotationsFollowTheWrittenForm)
{
    // What a drag that leaves the orientation alone writes: the same orientation, x and z in
    // -180..180, y in -90..90.
    struct case_row
    {
        vector3 in;
        vector3 out;
    };
    const case_row cases[] = {
        {{0, 0, 200}, {0, 0, -160}},
        {{370, 0, 0}, {10, 0, 0}},
        {{0, 100, 0}, {-180, 80, -180}},
        {{30, 40, 50}, {30, 40, 50}},
    };
    for (const case_row& c : cases)
    {
        actor_instance placed;
        placed.rotation = c.in;
        placed.scale = {1, 1, 1};
        const matrix4 m =
            euler_angle_xyz(c.in[0] * 0.017453292f, c.in[1] * 0.017453292f, c.in[2] * 0.017453292f);
        ASSERT_TRUE(write_transform_from_matrix(m, placed));
        for (std::size_t axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(std::remainder(placed.rotation[axis] - c.out[axis], 360.0f), 0.0f, 2e-3f)
                << c.in[0] << " " << c.in[1] << " " << c.in[2] << " axis " << axis;
    }
}
