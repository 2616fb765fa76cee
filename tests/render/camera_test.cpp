/*
 * Checks the camera's six frustum planes and its projection and view matrices, and when they are
 * recomputed. Planes are checked against exact values for simple views, and against the clip-space
 * conditions of the view-projection matrix for random points around a turned, tilted camera.
 * set_position places the world, not the eye, so the eye sits at the negated position. Setters
 * leave state stale until update or a getter recomputes it. With frustum_updating off, the
 * matrices follow while the planes stay.
 */
#include "render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr float pi = 3.14159265358979f;

void expect_plane(const vector4& actual, const vector4& expected)
{
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "component " << i;
    }
}

// A point lies inside when every plane's a*x + b*y + c*z + d is at least zero, so each plane's
// normal points into the frustum.
bool inside_planes(const camera::plane_set& planes, const vector3& p)
{
    for (const vector4& plane : planes)
    {
        if (plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] < 0.0f)
        {
            return false;
        }
    }
    return true;
}
}  // namespace

TEST(CameraTest, FrustumPlanesOfKnownViews)
{
    const float s = 0.70710678f;
    struct plane_case
    {
        const char* what;
        float yaw;
        vector3 position;
        int plane;
        vector4 expected;
    };
    // With a 90° field of view, aspect 1, near 1 and far 100, and the eye at z = 10 looking down
    // -z, the near plane keeps z <= 9 (-z + 9 >= 0) and the far plane keeps z >= -90. The side
    // planes are 45° planes through the eye, each with a unit normal, so their d is 10·s ≈ 7.07.
    const plane_case cases[] = {
        {"eye at z 10: near", 0, {0, 0, -10}, camera::near_plane, {0, 0, -1, 9}},
        {"eye at z 10: far", 0, {0, 0, -10}, camera::far_plane, {0, 0, 1, 90}},
        {"eye at z 10: bottom", 0, {0, 0, -10}, camera::bottom_plane, {0, s, -s, 7.0710678f}},
        {"eye at z 10: top", 0, {0, 0, -10}, camera::top_plane, {0, -s, -s, 7.0710678f}},
        {"eye at z 10: right", 0, {0, 0, -10}, camera::right_plane, {-s, 0, -s, 7.0710678f}},
        {"eye at z 10: left", 0, {0, 0, -10}, camera::left_plane, {s, 0, -s, 7.0710678f}},
        {"yaw pi/2 looks along +x", pi / 2, {0, 0, 0}, camera::near_plane, {1, 0, 0, -1}},
    };
    for (const plane_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        camera view(pi / 2, 1.0f, 1.0f, 100.0f);
        view.set_rotation(c.yaw, 0.0f);
        view.set_position(c.position);
        view.update();
        expect_plane(view.planes[static_cast<std::size_t>(c.plane)], c.expected);
    }
}

TEST(CameraTest, PlanesAgreeWithClipSpace)
{
    camera view(1.1f, 1.6f, 1.0f, 200.0f);
    view.set_rotation(0.7f, -0.4f);
    view.set_position({12.0f, -3.0f, 40.0f});
    const matrix4 view_projection = view.get_view_projection();
    // The eye is the negated position, and the random points are spread ±250 around it. Far is
    // 200, so both inside and outside points occur.
    const vector3 eye = {-12.0f, 3.0f, -40.0f};

    std::mt19937 random(77u);
    std::uniform_real_distribution<float> spread(-250.0f, 250.0f);
    int inside_count = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const vector3 p = {eye[0] + spread(random), eye[1] + spread(random), eye[2] + spread(random)};
        const vector4 clip = matrix_transform_vector(view_projection, {p[0], p[1], p[2], 1.0f});
        const float w = clip[3];
        const bool in_clip = -w <= clip[0] && clip[0] <= w && -w <= clip[1] && clip[1] <= w &&
                             -w <= clip[2] && clip[2] <= w;
        // Points within a rounding error of a plane may go either way.
        float margin = 1e9f;
        for (const vector4& plane : view.planes)
        {
            // Planes have unit normals, so this value is the point's distance to the nearest
            // plane.
            margin = std::min(margin, std::fabs(plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3]));
        }
        if (margin < 1e-2f)
        {
            continue;
        }
        EXPECT_EQ(inside_planes(view.planes, p), in_clip) << "point " << p[0] << ", " << p[1] << ", " << p[2];
        inside_count += in_clip ? 1 : 0;
    }
    EXPECT_GT(inside_count, 0);  // the sample must reach inside the frustum to mean anything
}

TEST(CameraTest, EachPlaneIsItsOwnClipConditionWhenTurned)
{
    // The whole-frustum test above cannot see two planes trade places; each index must hold its own
    // clip condition, with a unit normal, also for a turned and tilted camera.
    camera view(1.1f, 1.6f, 1.0f, 200.0f);
    view.set_rotation(-2.3f, 0.6f);
    view.set_position({-7.0f, 20.0f, 5.0f});
    const matrix4 view_projection = view.get_view_projection();
    // The negated position again, for the same reason as in the test above.
    const vector3 eye = {7.0f, -20.0f, -5.0f};
    struct condition
    {
        const char* what;
        int plane;
        int component;  // of the clip position
        float sign;     // the plane's side is sign * clip[component] + w >= 0
    };
    const condition conditions[] = {
        {"bottom: -w <= y", camera::bottom_plane, 1, 1.0f}, {"top: y <= w", camera::top_plane, 1, -1.0f},
        {"right: x <= w", camera::right_plane, 0, -1.0f},   {"left: -w <= x", camera::left_plane, 0, 1.0f},
        {"near: -w <= z", camera::near_plane, 2, 1.0f},     {"far: z <= w", camera::far_plane, 2, -1.0f},
    };
    std::mt19937 random(91u);
    std::uniform_real_distribution<float> spread(-250.0f, 250.0f);
    for (const condition& c : conditions)
    {
        SCOPED_TRACE(c.what);
        const vector4& plane = view.planes[static_cast<std::size_t>(c.plane)];
        EXPECT_NEAR(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2], 1.0f, 1e-5f);
        int checked = 0;
        for (int i = 0; i < 500; ++i)
        {
            const vector3 p = {eye[0] + spread(random), eye[1] + spread(random), eye[2] + spread(random)};
            const float side = plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
            if (std::fabs(side) < 1e-2f)
            {
                continue;  // within a rounding error of the plane
            }
            const vector4 clip = matrix_transform_vector(view_projection, {p[0], p[1], p[2], 1.0f});
            const float clip_side = c.sign * clip[static_cast<std::size_t>(c.component)] + clip[3];
            EXPECT_EQ(side >= 0.0f, clip_side >= 0.0f) << "point " << p[0] << ", " << p[1] << ", " << p[2];
            ++checked;
        }
        // Fewer than 100 of 500 points may fall within the rounding band, or too little was
        // checked.
        EXPECT_GT(checked, 400);
    }
}

TEST(CameraTest, ProjectionOfALongRange)
{
    camera view(pi / 2, 1.0f, 1.0f, 1000.0f);
    const matrix4 projection = view.get_projection();
    // With near 1 and far 1000, element 10 is -(1000 + 1)/(1000 - 1) ≈ -1.002002 and element 14 is
    // -2·1000·1/999 ≈ -2.002002. The storage is column-major, which puts -1 at element 11 and 0 at
    // element 15.
    EXPECT_NEAR(projection[10], -1.002002f, 1e-6f);
    EXPECT_NEAR(projection[14], -2.002002f, 1e-6f);
    EXPECT_EQ(projection[11], -1.0f);
    EXPECT_EQ(projection[15], 0.0f);
    // tan(π/4) = 1, so the focal scale is 1 on both axes at aspect 1.
    EXPECT_NEAR(projection[0], 1.0f, 1e-6f);
    EXPECT_NEAR(projection[5], 1.0f, 1e-6f);
}

TEST(CameraTest, ViewIsPitchYawThenPosition)
{
    camera view(pi / 2, 1.0f, 1.0f, 100.0f);
    view.set_rotation(0.5f, -0.25f);
    view.set_position({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(view.get_view(),
              matrix_multiply(euler_angle_xyz(-0.25f, 0.5f, 0.0f), translation_matrix({1.0f, 2.0f, 3.0f})));
    EXPECT_EQ(view.get_view_projection(), matrix_multiply(view.get_projection(), view.get_view()));
}

TEST(CameraTest, GettersWithoutSettersRecomputeNothing)
{
    camera view(pi / 2, 1.0f, 1.0f, 100.0f);
    view.set_position({0.0f, 0.0f, -10.0f});
    // This first getter recomputes the state left stale by set_position.
    const matrix4 first = view.get_view_projection();
    // Anything an update would recompute now shows: a second getter must leave these planes alone.
    const camera::plane_set marked{};
    view.planes = marked;
    EXPECT_EQ(view.get_view_projection(), first);
    EXPECT_EQ(view.get_view(), view.get_view());
    EXPECT_EQ(view.planes, marked);
}

TEST(CameraTest, AspectChangeLeavesTheView)
{
    camera view(pi / 2, 1.0f, 1.0f, 100.0f);
    view.set_rotation(0.3f, 0.1f);
    view.set_position({0.0f, 0.0f, -10.0f});
    const matrix4 old_view = view.get_view();
    const matrix4 old_projection = view.get_projection();
    const camera::plane_set old_planes = view.planes;
    // Only the projection goes stale. The planes change once a getter has recomputed them.
    view.set_aspect(2.0f);
    const matrix4 new_projection = view.get_projection();
    EXPECT_EQ(view.get_view(), old_view);
    EXPECT_NE(new_projection, old_projection);
    EXPECT_EQ(view.get_view_projection(), matrix_multiply(new_projection, old_view));
    EXPECT_NE(view.planes[camera::left_plane], old_planes[camera::left_plane]);
}

TEST(CameraTest, FrozenFrustumKeepsPlanesWhileMatricesFollow)
{
    camera view(pi / 2, 1.0f, 1.0f, 100.0f);
    view.update();
    const camera::plane_set frozen = view.planes;
    // From here on, setters still refresh the matrices, but the planes stay as they were.
    view.frustum_updating = false;
    view.set_position({5.0f, 0.0f, 0.0f});
    view.set_rotation(1.0f, 0.0f);
    const matrix4 moved_view = view.get_view();
    EXPECT_EQ(view.planes, frozen);
    EXPECT_EQ(moved_view, matrix_multiply(euler_angle_xyz(0.0f, 1.0f, 0.0f), translation_matrix({5.0f, 0.0f, 0.0f})));
    EXPECT_EQ(view.get_view_projection(), matrix_multiply(view.get_projection(), moved_view));

    // Switching back on takes effect at the next update that finds something stale.
    view.frustum_updating = true;
    view.update();
    // Nothing is stale after the previous getters, so this update changes nothing, even with
    // updating switched back on.
    EXPECT_EQ(view.planes, frozen);
    // Setting the same far value of 100 still marks the camera stale. The recomputed planes then
    // reflect the earlier move and turn.
    view.set_far(100.0f);
    view.update();
    EXPECT_NE(view.planes, frozen);
}
