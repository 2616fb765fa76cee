#pragma once
// The renderer's 4x4 matrix operations: free functions on plain single-precision values, without
// state or allocation, safe from any thread.
//
// A matrix is 16 floats, column-major: element [c][r] (column c, row r) is m[c * 4 + r], column 3
// holds the translation. Matrices apply to column vectors (p' = M * p), so in a * b the transform b
// acts first, and they reach OpenGL in this order without transposition. Angles are radians.
// Rotations are right-handed: a positive angle turns counter-clockwise seen from the positive axis.
#include <array>

using matrix4 = std::array<float, 16>;
using vector3 = std::array<float, 3>;
using vector4 = std::array<float, 4>;
using quaternion = std::array<float, 4>;  // x, y, z, w

inline constexpr matrix4 identity_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// T(v): the identity with column 3 = (v, 1).
matrix4 translation_matrix(const vector3& v);
// S(s): the diagonal (s.x, s.y, s.z, 1).
matrix4 scale_matrix(const vector3& s);

// a * b.
matrix4 matrix_multiply(const matrix4& a, const matrix4& b);
// The inverse by cofactors. The determinant is not tested: a singular matrix gives inf/NaN entries.
matrix4 matrix_inverse(const matrix4& m);
// m * v.
vector4 matrix_transform_vector(const matrix4& m, const vector4& v);

// Splits a transform into its parts (the unmatrix method of Graphics Gems II). skew is (yz, xz, xy)
// shear; perspective is (0, 0, 0, 1) for an affine matrix. The orientation is the quaternion of the
// TRANSPOSED rotation part, i.e. the conjugate of the rotation's usual quaternion: callers that turn
// it into angles negate them. Returns false, writing no output, when m[3][3] is 0 or the upper 3x3
// is singular (a zero scale).
[[nodiscard]] bool decompose_matrix(const matrix4& m, vector3& out_scale, quaternion& out_orientation,
                                    vector3& out_translation, vector3& out_skew,
                                    vector4& out_perspective);

// Rx(a) * Ry(b) * Rz(c) in the upper 3x3; column 3 and row 3 as in the identity.
matrix4 euler_angle_xyz(float a, float b, float c);
// A right-handed view matrix: the eye looks down its own -z with +y up. `up` must not be parallel
// to the line of sight, nor eye equal to centre.
matrix4 look_at(const vector3& eye, const vector3& centre, const vector3& up);
// m * R, R the rotation by `angle` about the normalised `axis` (which must not be zero).
matrix4 rotate_matrix(const matrix4& m, float angle, const vector3& axis);
