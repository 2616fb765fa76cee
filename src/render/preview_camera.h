#pragma once
// The slowly orbiting camera of the import browser's preview tiles, as plain maths so that it is
// tested without a window. Every preview is seen by the same camera at the same moment, placed
// from the size of the preview's model-space box:
//   distance  (0.25 sin(4 T deg) + 0.7) x the box diagonal: in and out every 90 s
//   eye       (distance, (0.5 sin(3 T deg) + 0.5) x distance, distance): up and down every 120 s,
//             measured from the world origin, not from the box centre
//   turn      the model about the world's vertical axis through the origin, a turn every 45 s
// and the view looks from the eye at the box centre. T is the GLFW time in seconds.
#include "render/matrix.h"

// look_at(eye, box centre, +y) x R(8 T deg about +y): the model is turned first, then seen.
matrix4 preview_view_matrix(const vector3& box_min, const vector3& box_max, double time_seconds);

// The OpenGL perspective matrix of a square tile: 65 degrees vertical field of view, near 0.0001,
// far 200.
matrix4 preview_projection_matrix();
