#pragma once
// A fixed camera for the gizmo tests: the eye at (0, 0, 10) looking down -z, 60 degree vertical
// field of view, an 800 x 600 picture. The origin lands at pixel (400, 300), +x to its right, +y up.
#include "kits/gizmo/gizmo_math.h"

#include <cmath>

namespace support
{
inline gizmo::matrix test_view()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
}

inline gizmo::matrix test_projection()
{
    const float t = std::tan(0.5235988f);
    const float aspect = 800.0f / 600.0f;
    const float n = 1.0f, f = 1000.0f;
    gizmo::matrix p{};
    p[0] = 1.0f / (t * aspect);
    p[5] = 1.0f / t;
    p[10] = -(f + n) / (f - n);
    p[11] = -1.0f;
    p[14] = -(2.0f * f * n) / (f - n);
    return p;
}

inline gizmo::matrix identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

constexpr gizmo::screen_rect test_rect = {0.0f, 0.0f, 800.0f, 600.0f};
}  // namespace support
