/*
 * Tests the gizmo math layer against the shared 800 by 600 test camera: screen projection and
 * mouse rays, distance to a segment, handle geometry and picking, closest points on an axis, drags
 * for translate, rotate and scale, and the matrix inverse. The helpers in the anonymous namespace
 * build everything from support::test_view and test_projection, so tests can state positions in
 * pixels. Here the world origin lands on the rect centre (400, 300). A drag is begun once with
 * begin_drag, which fills a drag_state, and each later drag_update takes a new mouse ray and
 * returns the whole model matrix.
 */
#include "kits/gizmo/gizmo_math.h"
#include "kits/gizmo_test_view.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gizmo;

namespace
{
constexpr float pi = 3.14159265f;

matrix view_projection()
{
    // Projection on the left of view, the same product origin_pixel_x builds in the front-end
    // tests.
    return multiply(support::test_projection(), support::test_view());
}

geometry test_geometry(operation op, mode m, const matrix& model = support::identity())
{
    // The model defaults to identity, so the gizmo sits at the world origin and its centre
    // projects to (400, 300).
    return compute_geometry(support::test_view(), support::test_projection(), model, support::test_rect, op, m);
}

ray ray_at(float x, float y)
{
    return mouse_ray(view_projection(), support::test_rect, {x, y});
}

vec2 screen_of(const vec3& p)
{
    vec2 pixel;
    // EXPECT rather than ASSERT so the helper can still return a value; a point that fails to
    // project records a failure and returns an unset pixel.
    EXPECT_TRUE(project_to_screen(view_projection(), support::test_rect, p, pixel));
    return pixel;
}
}  // namespace

TEST(GizmoMathTest, ProjectionAndMouseRayAgree)
{
    const vec2 centre = screen_of({0, 0, 0});
    EXPECT_NEAR(centre.x, 400.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 300.0f, 1e-3f);
    EXPECT_GT(screen_of({1, 0, 0}).x, 400.0f);
    // Screen y grows downward, so a point above the origin has a smaller y.
    EXPECT_LT(screen_of({0, 1, 0}).y, 300.0f);  // up in the world is up on the screen

    vec2 behind;
    // z = 20 lies behind the eye, so projection must report failure.
    EXPECT_FALSE(project_to_screen(view_projection(), support::test_rect, {0, 0, 20}, behind));

    const ray through_centre = ray_at(400.0f, 300.0f);
    EXPECT_NEAR(through_centre.direction.z, -1.0f, 1e-5f);
    EXPECT_NEAR(through_centre.origin.x, 0.0f, 1e-4f);
    // Any pixel's ray passes through the points that project onto that pixel.
    const vec3 point = {1.5f, -0.75f, 2.0f};
    const vec2 pixel = screen_of(point);
    const ray r = ray_at(pixel.x, pixel.y);
    const vec3 to_point = point - r.origin;
    // The cross product of the offset and the ray direction has zero length only when the point
    // lies on the ray's line.
    EXPECT_NEAR(length(cross(to_point, r.direction)), 0.0f, 1e-3f);
}

TEST(GizmoMathTest, DistanceToSegment)
{
    struct segment_case
    {
        const char* what;
        vec2 p;
        float expected;
    };
    // The segment runs from (0, 0) to (10, 0). For (13, 4) the nearest point clamps to the end
    // (10, 0), giving sqrt(9 + 16) = 5; (-3, 0) clamps to the start, giving 3.
    const segment_case cases[] = {
        {"above the middle", {5, 3}, 3.0f},
        {"on the line", {7, 0}, 0.0f},
        {"beyond the end", {13, 4}, 5.0f},
        {"before the start", {-3, 0}, 3.0f},
    };
    for (const segment_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(distance_to_segment(c.p, {0, 0}, {10, 0}), c.expected, 1e-5f);
    }
    // A segment of zero length acts as a single point: (3, 4) is 5 from (0, 0).
    EXPECT_NEAR(distance_to_segment({3, 4}, {0, 0}, {0, 0}), 5.0f, 1e-5f);
}

TEST(GizmoMathTest, HandlesHaveAFixedScreenSize)
{
    const geometry near_model = test_geometry(operation::translate, mode::world);
    matrix far_away = support::identity();
    // Element 14 is the z translation, so this moves the model 40 units further from the camera.
    far_away[14] = -40.0f;
    const geometry far_model = test_geometry(operation::translate, mode::world, far_away);
    for (const geometry* g : {&near_model, &far_model})
    {
        ASSERT_TRUE(g->visible);
        // The x arrow spans handle_length_fraction of the 600 pixel height whatever the depth.
        EXPECT_NEAR(g->axis_end_pixel[0].x - g->origin_pixel.x, handle_length_fraction * 600.0f, 0.5f);
    }
    // A fixed pixel length means a farther model needs a longer axis in world units.
    EXPECT_GT(far_model.world_length, near_model.world_length);
}

TEST(GizmoMathTest, PickHandleFindsTheAxisUnderTheMouse)
{
    const geometry translate = test_geometry(operation::translate, mode::world);
    const geometry scale = test_geometry(operation::scale, mode::local);
    const geometry rotate = test_geometry(operation::rotate, mode::world);
    const float l = handle_length_fraction * 600.0f;
    struct pick_case
    {
        const char* what;
        const geometry* g;
        vec2 mouse;
        int expected;
    };
    // Offsets are fractions of the arrow length l. 0.7071 puts the mouse at 45 degrees on the ring
    // of radius l, while (0.5, 0.3) lies about 0.58 l out, well inside the rings. The scale box
    // sits 9 pixels past the arrow's end.
    const pick_case cases[] = {
        {"x arrow", &translate, {400 + 0.6f * l, 303}, 0},
        {"y arrow", &translate, {397, 300 - 0.6f * l}, 1},
        {"beside every arrow", &translate, {400 + 0.6f * l, 300 - 0.6f * l}, -1},
        {"past the x arrow's end", &translate, {400 + l + 20, 300}, -1},
        {"scale box at the x end", &scale, {400 + l + 9, 300}, 0},
        {"the z ring faces the eye", &rotate, {400 + 0.7071f * l, 300 - 0.7071f * l}, 2},
        {"inside the rings", &rotate, {400 + 0.5f * l, 300 - 0.3f * l}, -1},
    };
    for (const pick_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // -1 means no handle under the mouse.
        EXPECT_EQ(pick_handle(*c.g, c.mouse), c.expected);
    }
    // The z arrow points straight at the eye: a dot that cannot be dragged along is not offered.
    EXPECT_FALSE(translate.axis_shown[2]);
    EXPECT_TRUE(translate.axis_shown[0]);
}

TEST(GizmoMathTest, LocalModeFollowsTheModelsAxes)
{
    matrix turned = support::identity();
    // A quarter turn about z: the model's x axis points along world y.
    turned[0] = 0;
    turned[1] = 1;
    turned[4] = -1;
    turned[5] = 0;
    const geometry local = test_geometry(operation::translate, mode::local, turned);
    const geometry world = test_geometry(operation::translate, mode::world, turned);
    EXPECT_NEAR(local.axes[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(world.axes[0].x, 1.0f, 1e-6f);
    const geometry scale = test_geometry(operation::scale, mode::world, turned);
    // Scale follows the model's axes even when world mode is asked for.
    EXPECT_NEAR(scale.axes[0].y, 1.0f, 1e-6f);
}

TEST(GizmoMathTest, ClosestAxisParameter)
{
    const ray down_z = {{3, 1, 10}, {0, 0, -1}};
    float s = 0.0f;
    ASSERT_TRUE(closest_axis_parameter({0, 0, 0}, {1, 0, 0}, down_z, s));
    // The ray passes over x = 3, so with the axis starting at the origin s = 3. Starting the axis
    // at x = 1 gives s = 2, because s is measured from the axis origin.
    EXPECT_NEAR(s, 3.0f, 1e-5f);
    ASSERT_TRUE(closest_axis_parameter({1, 0, 0}, {1, 0, 0}, down_z, s));
    EXPECT_NEAR(s, 2.0f, 1e-5f);
    // An axis parallel to the ray has no single closest point.
    EXPECT_FALSE(closest_axis_parameter({0, 0, 0}, {0, 0, 1}, down_z, s));
}

TEST(GizmoMathTest, TranslateDragKeepsTheGrabbedPointUnderTheMouse)
{
    const geometry g = test_geometry(operation::translate, mode::world);
    const float l = handle_length_fraction * 600.0f;
    const vec2 grab = {400 + 0.5f * l, 300};
    drag_state state;
    ASSERT_TRUE(begin_drag(g, support::identity(), 0, ray_at(grab.x, grab.y), state));
    const matrix along = drag_update(state, ray_at(grab.x + 50, grab.y));
    // Because the grabbed point stays under the mouse, the origin moves the same 50 pixels.
    EXPECT_NEAR(screen_of(translation_of(along)).x, 450.0f, 0.05f);
    // 50 pixels right and 30 down: only the part along the axis counts (within perspective's bend).
    const matrix moved = drag_update(state, ray_at(grab.x + 50, grab.y + 30));
    EXPECT_NEAR(screen_of(translation_of(moved)).x, 450.0f, 0.5f);
    EXPECT_NEAR(moved[13], 0.0f, 1e-6f);
    EXPECT_NEAR(moved[14], 0.0f, 1e-6f);
    EXPECT_EQ(moved[0], 1.0f);  // nothing but the translation changes
    // Back to the grab point: back to the start.
    EXPECT_NEAR(drag_update(state, ray_at(grab.x, grab.y))[12], 0.0f, 1e-4f);
}

TEST(GizmoMathTest, RotateDragTurnsAboutTheRingsAxis)
{
    matrix model = support::identity();
    model[12] = 1.0f;  // the turn happens about the model's own origin, which stays put
    const geometry g = test_geometry(operation::rotate, mode::world, model);
    const vec2 start = screen_of({1.0f + g.world_length, 0, 0});
    // Points on the ring, at world_length from the model origin along x and along y: a quarter
    // turn apart.
    const vec2 quarter = screen_of({1.0f, g.world_length, 0});
    drag_state state;
    // Handle 2 is the z ring.
    ASSERT_TRUE(begin_drag(g, model, 2, ray_at(start.x, start.y), state));
    const matrix turned = drag_update(state, ray_at(quarter.x, quarter.y));
    // Counter-clockwise seen from +z: x goes to y.
    EXPECT_NEAR(turned[0], 0.0f, 1e-4f);
    EXPECT_NEAR(turned[1], 1.0f, 1e-4f);
    EXPECT_NEAR(turned[4], -1.0f, 1e-4f);
    EXPECT_NEAR(turned[12], 1.0f, 1e-6f);
    EXPECT_NEAR(turned[13], 0.0f, 1e-6f);
    EXPECT_NEAR(signed_angle({1, 0, 0}, {0, -1, 0}, {0, 0, 1}), -pi / 2, 1e-6f);
}

TEST(GizmoMathTest, ScaleDragMultipliesTheOwnAxis)
{
    matrix model = support::identity();
    model[0] = 2.0f;  // scale x 2 already
    const geometry g = test_geometry(operation::scale, mode::local, model);
    const float l = handle_length_fraction * 600.0f;
    drag_state state;
    ASSERT_TRUE(begin_drag(g, model, 0, ray_at(400 + l, 300), state));
    // Moving the mouse to twice the grab distance doubles the existing scale: 2 becomes 4.
    const matrix doubled = drag_update(state, ray_at(400 + 2 * l, 300));
    EXPECT_NEAR(doubled[0], 4.0f, 1e-3f);
    EXPECT_EQ(doubled[5], 1.0f);
    const matrix crushed = drag_update(state, ray_at(400 - l, 300));
    // Dragging past the origin clamps the factor at 0.001, so the result is 2 times 0.001.
    EXPECT_NEAR(crushed[0], 2.0f * 0.001f, 1e-6f);  // never through zero into a mirror
}

TEST(GizmoMathTest, InverseOfAViewProjection)
{
    const matrix vp = view_projection();
    const matrix product = multiply(vp, inverse(vp));
    for (int i = 0; i < 16; ++i)
    {
        // i % 5 == 0 selects 0, 5, 10 and 15, the diagonal of the 4 by 4 identity.
        EXPECT_NEAR(product[static_cast<std::size_t>(i)], i % 5 == 0 ? 1.0f : 0.0f, 1e-4f) << i;
    }
    // The zero matrix is singular, and its inverse comes back as the zero matrix.
    EXPECT_EQ(inverse(matrix{}), matrix{});
}
