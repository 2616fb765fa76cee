// The selected instance and the gizmo: hovering, clicking and hundreds of draws leave the instance
// and the saved files exactly as they were; a drag writes back what its operation changed.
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

    // Where to grab a handle of the operation and where to drag it: along a translate or scale
    // axis by half its length, or a few segments along a rotation ring. False when no handle can
    // be grabbed from this view.
    static bool grab(const gizmo::geometry& g, gizmo::operation op, gizmo::vec2& from, gizmo::vec2& to)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            const std::size_t i = static_cast<std::size_t>(axis);
            if (op == gizmo::operation::rotate)
            {
                if (!g.ring_shown[i])
                    continue;
                for (std::size_t k = 0; k < gizmo::ring_segments; k += 4)
                {
                    from = g.ring_pixels[i][k];
                    to = g.ring_pixels[i][(k + 6) % gizmo::ring_segments];
                    if (gizmo::pick_handle(g, from) == axis && inside(to))
                        return true;
                }
                continue;
            }
            if (!g.axis_shown[i])
                continue;
            from = grab_point(g, axis);
            const gizmo::vec2 end = g.axis_end_pixel[i];
            to = {from.x + 0.5f * (end.x - g.origin_pixel.x), from.y + 0.5f * (end.y - g.origin_pixel.y)};
            if (gizmo::pick_handle(g, from) == axis && inside(to))
                return true;
        }
        return false;
    }

    static bool inside(const gizmo::vec2& p)
    {
        return p.x > 2.0f && p.y > 2.0f && p.x < float(scene_width) - 2.0f && p.y < float(scene_height) - 2.0f;
    }

    std::unique_ptr<level> m_level;
};

bool same_floats(const vector3& a, const vector3& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(float) * 3) == 0;
}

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
            m_gizmo_operation = static_cast<gizmo_op>(frame / 20);  // translate, rotate, scale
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

TEST_F(GizmoWriteBackTest, DragWritesOnlyTheChannelOfItsOperation)
{
    // The decomposition of a rotated model gives back neither the stored angles (other range, a
    // float step off) nor the stored scale of a rotated column (0.5 as 0.49999997), so a drag of one
    // kind must leave the other two channels' bits alone.
    struct case_row
    {
        gizmo::operation op;
        vector3 rotation;
        vector3 scale;
    };
    const case_row cases[] = {
        {gizmo::operation::translate, {0.0f, -45.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {gizmo::operation::translate, {0.0f, 90.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
        {gizmo::operation::translate, {0.0f, 0.0f, 200.0f}, {1.5f, 1.5f, 1.5f}},
        {gizmo::operation::rotate, {0.0f, -45.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {gizmo::operation::scale, {0.0f, -45.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {gizmo::operation::scale, {30.0f, 40.0f, 50.0f}, {0.7f, 1.3f, 2.0f}},
    };
    render_actor& a = *m_level->actors[4];
    actor_instance& instance = *a.instance;
    m_selected = {4, -1, -1};
    for (const case_row& c : cases)
    {
        SCOPED_TRACE("operation " + std::to_string(static_cast<int>(c.op)) + ", rotation y " +
                     std::to_string(c.rotation[1]));
        instance.rotation = c.rotation;
        instance.scale = c.scale;
        m_gizmo_operation = static_cast<gizmo_op>(c.op);
        set_mouse(0.0f, 0.0f, false);
        pass(m_level.get());  // the model follows the new transform
        const actor_instance before = transform_copy(instance);

        gizmo::vec2 from{}, to{};
        ASSERT_TRUE(grab(handles(a, c.op), c.op, from, to));
        set_mouse(from.x, from.y, false);
        pass(m_level.get());
        ASSERT_TRUE(gizmo::is_over());
        set_mouse(from.x, from.y, true);
        pass(m_level.get());
        ASSERT_TRUE(gizmo::is_using());
        EXPECT_TRUE(same_bits(instance, before)) << "grabbing alone changes nothing";
        for (int step = 1; step <= 4; ++step)
        {
            const float t = static_cast<float>(step) / 4.0f;
            set_mouse(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), true);
            pass(m_level.get());
        }
        set_mouse(to.x, to.y, false);
        pass(m_level.get());

        const bool position_kept = same_floats(instance.position, before.position);
        const bool rotation_kept = same_floats(instance.rotation, before.rotation);
        const bool scale_kept = same_floats(instance.scale, before.scale);
        EXPECT_EQ(position_kept, c.op != gizmo::operation::translate);
        EXPECT_EQ(rotation_kept, c.op != gizmo::operation::rotate);
        EXPECT_EQ(scale_kept, c.op != gizmo::operation::scale);
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            // An angle the drag gave back as it was keeps its bytes (+0 does not turn into -0).
            if (instance.rotation[axis] == before.rotation[axis])
            {
                EXPECT_EQ(std::memcmp(&instance.rotation[axis], &before.rotation[axis], sizeof(float)), 0)
                    << "rotation axis " << axis;
            }
        }
        if (c.op == gizmo::operation::scale)
        {
            // One handle: one axis of the scale, the other two keep their bits.
            int changed_axes = 0;
            for (std::size_t axis = 0; axis < 3; ++axis)
                changed_axes += std::memcmp(&instance.scale[axis], &before.scale[axis], sizeof(float)) != 0;
            EXPECT_EQ(changed_axes, 1);
        }

        // Letting go ends the drag; later draws leave the written values alone.
        const actor_instance dropped = transform_copy(instance);
        for (int frame = 0; frame < 5; ++frame)
            pass(m_level.get());
        EXPECT_TRUE(same_bits(instance, dropped));
    }
}

TEST(GizmoWriteBackUnitTest, AMatrixThatDoesNotDecomposeLeavesTheInstance)
{
    actor_instance placed;
    placed.position = {1.0f, 2.0f, 3.0f};
    placed.rotation = {0.0f, -45.0f, 0.0f};
    placed.scale = {0.5f, 0.5f, 0.5f};
    matrix4 degenerate{};  // w = 0
    for (const gizmo::operation op : {gizmo::operation::translate, gizmo::operation::rotate, gizmo::operation::scale})
    {
        EXPECT_FALSE(write_gizmo_result(identity_matrix, degenerate, op, placed));
        EXPECT_EQ(placed.position, (vector3{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(placed.rotation, (vector3{0.0f, -45.0f, 0.0f}));
        EXPECT_EQ(placed.scale, (vector3{0.5f, 0.5f, 0.5f}));
    }
}

TEST(GizmoWriteBackUnitTest, ATurnAboutOneAxisKeepsTheStoredBytesOfTheOthers)
{
    // Stored angles, and the orientation after a turn about one axis; the other two angles come
    // back equal as floats, which is no reason to rewrite their bytes (a stored +0 stays +0, a
    // stored -0 stays -0).
    struct case_row
    {
        vector3 stored;
        vector3 turned;
        std::size_t axis;
    };
    const case_row cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 30.0f, 0.0f}, 1},   {{0.0f, 0.0f, 0.0f}, {0.0f, -30.0f, 0.0f}, 1},
        {{0.0f, 0.0f, 0.0f}, {25.0f, 0.0f, 0.0f}, 0},   {{0.0f, 0.0f, 0.0f}, {-25.0f, 0.0f, 0.0f}, 0},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 40.0f}, 2},   {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -40.0f}, 2},
        {{-0.0f, 10.0f, -0.0f}, {-0.0f, 35.0f, -0.0f}, 1}, {{-0.0f, -0.0f, 5.0f}, {-0.0f, -0.0f, -60.0f}, 2},
    };
    constexpr float to_radians = 0.017453292f;
    for (const case_row& c : cases)
    {
        SCOPED_TRACE("turned to " + std::to_string(c.turned[0]) + " " + std::to_string(c.turned[1]) + " " +
                     std::to_string(c.turned[2]));
        actor_instance placed;
        placed.rotation = c.stored;
        placed.scale = {1.0f, 1.0f, 1.0f};
        const matrix4 before = euler_angle_xyz(c.stored[0] * to_radians, c.stored[1] * to_radians, c.stored[2] * to_radians);
        const matrix4 after = euler_angle_xyz(c.turned[0] * to_radians, c.turned[1] * to_radians, c.turned[2] * to_radians);
        ASSERT_TRUE(write_gizmo_result(before, after, gizmo::operation::rotate, placed));
        EXPECT_NEAR(placed.rotation[c.axis], c.turned[c.axis], 1e-3f);
        for (std::size_t axis = 0; axis < 3; ++axis)
            if (axis != c.axis)
            {
                EXPECT_EQ(std::memcmp(&placed.rotation[axis], &c.stored[axis], sizeof(float)), 0) << "axis " << axis;
            }
    }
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
