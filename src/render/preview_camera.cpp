/*
 * Turns a preview's model-space box and the elapsed time into the preview camera's view matrix,
 * and builds its fixed projection, using the matrix helpers. Nothing is stored between calls, so
 * the same box and time always give the same matrices.
 */
#include "render/preview_camera.h"

#include <cmath>

namespace
{
// Approximately pi / 180.
constexpr double degrees_to_radians = 0.017453292;
constexpr float field_of_view_degrees = 65.0f;
constexpr float aspect = 1.0f;  // tiles are square
constexpr float near_distance = 0.0001f;
constexpr float far_distance = 200.0f;

// sin(rate x T degrees), the phase of one of the orbit's slow swings.
float swing(double rate, double time_seconds)
{
    // Example: at rate 4 and T = 22.5 s the angle is 90 degrees, so the swing reaches its peak of
    // 1.
    return static_cast<float>(std::sin(rate * time_seconds * degrees_to_radians));
}
}  // namespace

matrix4 preview_view_matrix(const vector3& box_min, const vector3& box_max, double time_seconds)
{
    const vector3 size = {box_max[0] - box_min[0], box_max[1] - box_min[1], box_max[2] - box_min[2]};
    const float diagonal = std::sqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]);
    const vector3 centre = {(box_min[0] + box_max[0]) / 2.0f, (box_min[1] + box_max[1]) / 2.0f,
                            (box_min[2] + box_max[2]) / 2.0f};

    // The factor swings between 0.45 and 0.95; a box with diagonal 10 is seen from distance 7 at T
    // = 0, with the eye at (7, 3.5, 7).
    const float distance = (swing(4.0, time_seconds) * 0.25f + 0.7f) * diagonal;
    const vector3 eye = {distance, (swing(3.0, time_seconds) * 0.5f + 0.5f) * distance, distance};
    const float turn = static_cast<float>(8.0 * time_seconds * degrees_to_radians);
    const matrix4 rotation = rotate_matrix(identity_matrix, turn, {0.0f, 1.0f, 0.0f});
    // The rotation is the right-hand factor, so it acts on model points before the view.
    return matrix_multiply(look_at(eye, centre, {0.0f, 1.0f, 0.0f}), rotation);
}

matrix4 preview_projection_matrix()
{
    const float half_fov = field_of_view_degrees / 2.0f * static_cast<float>(degrees_to_radians);
    // focal is 1 / tan(32.5 degrees), which scales y so that the 65-degree field fills clip space.
    const float focal = 1.0f / std::tan(half_fov);
    matrix4 m{};
    m[0] = focal / aspect;
    m[5] = focal;
    // With near 0.0001 and far 200 this is about -1.000001, and m[14] is about -0.0002, so depth
    // maps near to -1 and far to +1 in normalised device coordinates.
    m[10] = -(far_distance + near_distance) / (far_distance - near_distance);
    m[11] = -1.0f;  // column 2, row 3
    m[14] = -2.0f * far_distance * near_distance / (far_distance - near_distance);
    return m;
}
