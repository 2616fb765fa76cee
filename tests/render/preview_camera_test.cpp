#include "render/preview_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979;

// Where the camera stands in the model's own frame: the inverse view applied to the origin.
vector3 eye_in_model_frame(const matrix4& view)
{
    const vector4 p = matrix_transform_vector(matrix_inverse(view), {0.0f, 0.0f, 0.0f, 1.0f});
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

struct orbit_case
{
    const char* what;
    double time;
    vector3 expected_eye;  // in the model's frame, for the box below (diagonal 2 sqrt 3)
};

TEST(PreviewCameraTest, OrbitsTheModelAtItsThreeRates)
{
    const vector3 box_min = {-1.0f, 0.0f, -1.0f};
    const vector3 box_max = {1.0f, 2.0f, 1.0f};
    const double d = 2.0 * std::sqrt(3.0);
    auto distance = [&](double t) { return (std::sin(4.0 * t * pi / 180.0) * 0.25 + 0.7) * d; };
    auto height = [&](double t) { return (std::sin(3.0 * t * pi / 180.0) * 0.5 + 0.5) * distance(t); };
    auto f = [](double v) { return static_cast<float>(v); };

    const orbit_case cases[] = {
        // At 0 s the model is not turned: the eye stands at (0.7 d, 0.35 d, 0.7 d).
        {"start", 0.0, {f(distance(0)), f(height(0)), f(distance(0))}},
        // A quarter turn (right-handed about +y) moves the eye, seen from the model, to (-e, h, e).
        {"a quarter turn after 11.25 s", 11.25, {f(-distance(11.25)), f(height(11.25)), f(distance(11.25))}},
        // Half a turn; the camera is at its farthest (0.95 d).
        {"half a turn after 22.5 s, farthest", 22.5, {f(-0.95 * d), f(height(22.5)), f(-0.95 * d)}},
        // One whole turn; nearest is at 67.5 s, here the distance is back at 0.7 d.
        {"a whole turn after 45 s", 45.0, {f(0.7 * d), f(height(45.0)), f(0.7 * d)}},
        {"nearest after 67.5 s, a turn and a half", 67.5, {f(-0.45 * d), f(height(67.5)), f(-0.45 * d)}},
    };
    for (const orbit_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const matrix4 view = preview_view_matrix(box_min, box_max, c.time);
        const vector3 eye = eye_in_model_frame(view);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(eye[k], c.expected_eye[k], 1e-3f) << "axis " << k;
    }
}

TEST(PreviewCameraTest, LooksAtTheBoxCentreWhenTheModelIsNotTurned)
{
    // Away from the origin: the eye still swings from the world origin, not from the box.
    const vector3 box_min = {4.0f, 4.0f, 4.0f};
    const vector3 box_max = {6.0f, 6.0f, 6.0f};
    const matrix4 view = preview_view_matrix(box_min, box_max, 0.0);
    const vector4 centre = matrix_transform_vector(view, {5.0f, 5.0f, 5.0f, 1.0f});
    EXPECT_NEAR(centre[0], 0.0f, 1e-4f);
    EXPECT_NEAR(centre[1], 0.0f, 1e-4f);
    EXPECT_LT(centre[2], 0.0f);  // in front of the camera, which looks down its -z
    const vector3 eye = eye_in_model_frame(view);
    const float e = 0.7f * 2.0f * std::sqrt(3.0f);
    EXPECT_NEAR(eye[0], e, 1e-3f);
    EXPECT_NEAR(eye[1], 0.5f * e, 1e-3f);
    EXPECT_NEAR(eye[2], e, 1e-3f);
}

TEST(PreviewCameraTest, ProjectionIsASquarePerspectiveOf65Degrees)
{
    const matrix4 m = preview_projection_matrix();
    const float focal = 1.0f / std::tan(32.5f * 0.017453292f);
    const float expected[16] = {focal, 0, 0, 0, 0, focal, 0, 0, 0, 0, -200.0001f / 199.9999f, -1,
                                0, 0, -2.0f * 200.0f * 0.0001f / 199.9999f, 0};
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_NEAR(m[k], expected[k], 1e-5f) << "element " << k;

    // The near and far planes land on the ends of the depth range.
    for (const auto& [z, ndc] : {std::pair{-0.0001f, -1.0f}, std::pair{-200.0f, 1.0f}})
    {
        const vector4 clip = matrix_transform_vector(m, {0.0f, 0.0f, z, 1.0f});
        EXPECT_NEAR(clip[2] / clip[3], ndc, 1e-3f);
    }
}
}  // namespace
