/*
 * Implements the column-major helpers declared in the header. A row/column accessor and small
 * vector helpers in an anonymous namespace feed the public functions, and one cofactor routine
 * serves both matrix_inverse and the singularity test in decompose_matrix. Each function builds
 * its result in a local and returns it by value, and nothing is kept between calls.
 */
#include "render/matrix.h"

#include <cmath>

namespace
{
// Maps (column, row) to the flat index column * 4 + row; for example column 3, row 1 is m[13], the
// y of a translation.
float& at(matrix4& m, int column, int row)
{
    return m[static_cast<std::size_t>(column * 4 + row)];
}

float at(const matrix4& m, int column, int row)
{
    return m[static_cast<std::size_t>(column * 4 + row)];
}

float dot(const vector3& a, const vector3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

vector3 cross(const vector3& a, const vector3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float length(const vector3& v)
{
    return std::sqrt(dot(v, v));
}

// A zero-length vector makes the inverse length infinite and the components NaN, which is why
// look_at and rotate_matrix require non-zero directions.
vector3 normalise(const vector3& v)
{
    const float inverse_length = 1.0f / length(v);
    return {v[0] * inverse_length, v[1] * inverse_length, v[2] * inverse_length};
}

vector3 scaled(const vector3& v, float s)
{
    return {v[0] * s, v[1] * s, v[2] * s};
}

vector3 minus(const vector3& a, const vector3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// The adjugate (transposed cofactors) and the determinant together, so the decomposition can test
// the determinant with the same arithmetic the inverse uses. The expansion is symmetric in storage
// order, so it serves column-major matrices unchanged.
float adjugate(const matrix4& m, matrix4& out)
{
    // Each out entry is a signed 3x3 minor of m, placed transposed. The determinant is then formed
    // from m[0..3] and the cofactors out[0], out[4], out[8], out[12], with no separate expansion;
    // for the identity every diagonal cofactor is 1 and the result is 1.
    out[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    out[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    out[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    out[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    out[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    out[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    out[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    out[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    out[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    out[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    out[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    out[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    out[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    out[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    out[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    out[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    return m[0] * out[0] + m[1] * out[4] + m[2] * out[8] + m[3] * out[12];
}
}  // namespace

matrix4 translation_matrix(const vector3& v)
{
    // Indices 12, 13 and 14 are column 3, rows 0 to 2.
    matrix4 m = identity_matrix;
    m[12] = v[0];
    m[13] = v[1];
    m[14] = v[2];
    return m;
}

matrix4 scale_matrix(const vector3& s)
{
    // Indices 0, 5 and 10 are the diagonal of the upper 3x3.
    matrix4 m = identity_matrix;
    m[0] = s[0];
    m[5] = s[1];
    m[10] = s[2];
    return m;
}

matrix4 matrix_multiply(const matrix4& a, const matrix4& b)
{
    matrix4 result{};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                // Element (c, r) is row r of a dotted with column c of b. For example, a =
                // translation (1,2,3) and b = scale 2 give column 3 = a * (0,0,0,1) = (1,2,3,1),
                // so points are scaled first and then moved.
                sum += at(a, k, r) * at(b, c, k);
            }
            at(result, c, r) = sum;
        }
    }
    return result;
}

matrix4 matrix_inverse(const matrix4& m)
{
    matrix4 result{};
    // For a scale of 2 on each axis the determinant is 8 and the adjugate diagonal is (4,4,4,8),
    // so the result is the diagonal (0.5,0.5,0.5,1).
    const float inverse_determinant = 1.0f / adjugate(m, result);
    for (float& element : result)
    {
        element *= inverse_determinant;
    }
    return result;
}

vector4 matrix_transform_vector(const matrix4& m, const vector4& v)
{
    vector4 result{};
    for (int r = 0; r < 4; ++r)
    {
        // Row r of m dotted with v; a w of 1 picks up the translation in column 3, a w of 0
        // ignores it.
        result[static_cast<std::size_t>(r)] =
            at(m, 0, r) * v[0] + at(m, 1, r) * v[1] + at(m, 2, r) * v[2] + at(m, 3, r) * v[3];
    }
    return result;
}

bool decompose_matrix(const matrix4& m, vector3& out_scale, quaternion& out_orientation,
                      vector3& out_translation, vector3& out_skew, vector4& out_perspective)
{
    // Exact comparisons with zero on purpose: only a truly degenerate matrix is refused.
    if (at(m, 3, 3) == 0.0f)
    {
        // Every output is written only at the end, so refusing here leaves the caller's values
        // untouched.
        return false;
    }
    matrix4 local = m;
    const float w = at(m, 3, 3);
    for (float& element : local)
    {
        element /= w;
    }

    // With its bottom row set to (0,0,0,1), this matrix has the same determinant as the upper 3x3,
    // so a zero below means a singular upper 3x3.
    matrix4 perspective_part = local;
    at(perspective_part, 0, 3) = 0.0f;
    at(perspective_part, 1, 3) = 0.0f;
    at(perspective_part, 2, 3) = 0.0f;
    at(perspective_part, 3, 3) = 1.0f;
    // Only the determinant is wanted; the cofactors written here are dropped.
    matrix4 unused{};
    if (adjugate(perspective_part, unused) == 0.0f)
    {
        return false;
    }

    vector4 perspective = {0.0f, 0.0f, 0.0f, 1.0f};
    // `!(x == 0)` so that a NaN counts as a perspective part, as in the published method.
    if (!(at(local, 0, 3) == 0.0f) || !(at(local, 1, 3) == 0.0f) || !(at(local, 2, 3) == 0.0f))
    {
        // The bottom row of local equals right_side read as a row, times perspective_part, so the
        // perspective vector is that row times the inverse, computed as the transposed inverse
        // times a column.
        const vector4 right_side = {at(local, 0, 3), at(local, 1, 3), at(local, 2, 3), at(local, 3, 3)};
        const matrix4 inverse = matrix_inverse(perspective_part);
        for (int r = 0; r < 4; ++r)
        {
            // transpose(inverse) * right_side
            perspective[static_cast<std::size_t>(r)] = at(inverse, r, 0) * right_side[0] +
                                                       at(inverse, r, 1) * right_side[1] +
                                                       at(inverse, r, 2) * right_side[2] +
                                                       at(inverse, r, 3) * right_side[3];
        }
        // With the bottom row reset, the remaining steps work on an affine matrix.
        at(local, 0, 3) = 0.0f;
        at(local, 1, 3) = 0.0f;
        at(local, 2, 3) = 0.0f;
        at(local, 3, 3) = 1.0f;
    }

    const vector3 translation = {at(local, 3, 0), at(local, 3, 1), at(local, 3, 2)};

    // r0, r1 and r2 hold columns 0, 1 and 2 of the upper 3x3, the images of the x, y and z axes.
    vector3 r0 = {at(local, 0, 0), at(local, 0, 1), at(local, 0, 2)};
    vector3 r1 = {at(local, 1, 0), at(local, 1, 1), at(local, 1, 2)};
    vector3 r2 = {at(local, 2, 0), at(local, 2, 1), at(local, 2, 2)};
    vector3 scale{};
    vector3 skew{};

    // Gram-Schmidt: each column is made orthogonal to those before it, the removed projections
    // become the shear, and the lengths become the scale. For example, columns (2,0,0), (1,1,0),
    // (0,0,1) give scale (2,1,1) and skew[2] = 1, since r1 loses (1,0,0) and keeps length 1.
    scale[0] = length(r0);
    r0 = normalise(r0);
    skew[2] = dot(r0, r1);
    r1 = minus(r1, scaled(r0, skew[2]));
    scale[1] = length(r1);
    r1 = normalise(r1);
    skew[2] /= scale[1];
    skew[1] = dot(r0, r2);
    r2 = minus(r2, scaled(r0, skew[1]));
    skew[0] = dot(r1, r2);
    r2 = minus(r2, scaled(r1, skew[0]));
    scale[2] = length(r2);
    r2 = normalise(r2);
    skew[1] /= scale[2];
    skew[0] /= scale[2];

    // A negative triple product means the axes are mirrored. Negating all three scales and axes
    // makes the rotation proper and leaves the reflection in the scale. For example, scale
    // (-1,1,1) becomes scale (-1,-1,-1) with axes (1,0,0), (0,-1,0), (0,0,-1).
    if (dot(r0, cross(r1, r2)) < 0.0f)
    {
        for (int i = 0; i < 3; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            scale[k] = -scale[k];
            r0[k] = -r0[k];
            r1[k] = -r1[k];
            r2[k] = -r2[k];
        }
    }

    // The quaternion of the transposed rotation: callers rely on this sign convention.
    quaternion q{};
    // t is the trace plus one, which equals 4w squared. While it is clearly positive, w comes from
    // it directly; otherwise the largest diagonal element chooses whether x, y or z is computed
    // first, so no division is by a value near zero. For the identity, t = 4, s = 0.25 and q =
    // (0,0,0,1).
    const float t = r0[0] + r1[1] + r2[2] + 1.0f;
    if (t > 1e-4f)
    {
        const float s = 0.5f / std::sqrt(t);
        // r2[1] is row 1 of column 2, so each difference here is the transpose of the usual one.
        q = {(r2[1] - r1[2]) * s, (r0[2] - r2[0]) * s, (r1[0] - r0[1]) * s, 0.25f / s};
    }
    else if (r0[0] > r1[1] && r0[0] > r2[2])
    {
        const float s = 2.0f * std::sqrt(1.0f + r0[0] - r1[1] - r2[2]);
        q = {0.25f * s, (r0[1] + r1[0]) / s, (r0[2] + r2[0]) / s, (r2[1] - r1[2]) / s};
    }
    else if (r1[1] > r2[2])
    {
        const float s = 2.0f * std::sqrt(1.0f + r1[1] - r0[0] - r2[2]);
        q = {(r0[1] + r1[0]) / s, 0.25f * s, (r1[2] + r2[1]) / s, (r0[2] - r2[0]) / s};
    }
    else
    {
        const float s = 2.0f * std::sqrt(1.0f + r2[2] - r0[0] - r1[1]);
        q = {(r0[2] + r2[0]) / s, (r1[2] + r2[1]) / s, 0.25f * s, (r1[0] - r0[1]) / s};
    }

    out_scale = scale;
    out_orientation = q;
    out_translation = translation;
    out_skew = skew;
    out_perspective = perspective;
    return true;
}

matrix4 euler_angle_xyz(float a, float b, float c)
{
    const float ca = std::cos(a), sa = std::sin(a);
    const float cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);
    // Rx(a) * Ry(b) * Rz(c), written out row by row.
    const float rows[3][3] = {
        {cb * cc, -cb * sc, sb},
        {sa * sb * cc + ca * sc, -sa * sb * sc + ca * cc, -sa * cb},
        {-ca * sb * cc + sa * sc, ca * sb * sc + sa * cc, ca * cb},
    };
    // rows[r][col] goes to column col, row r, turning the row-major table into column-major
    // storage.
    matrix4 m = identity_matrix;
    for (int r = 0; r < 3; ++r)
    {
        for (int col = 0; col < 3; ++col)
        {
            at(m, col, r) = rows[r][col];
        }
    }
    return m;
}

matrix4 look_at(const vector3& eye, const vector3& centre, const vector3& up)
{
    // s = f x up and u = s x f give orthonormal axes even when up is not perpendicular to the line
    // of sight. Example: eye (0,0,5), centre at the origin and up +y give f = (0,0,-1), s =
    // (1,0,0), u = (0,1,0) and column 3 = (0,0,-5), so the eye maps to the origin.
    const vector3 f = normalise(minus(centre, eye));
    const vector3 s = normalise(cross(f, up));
    const vector3 u = cross(s, f);
    matrix4 m = identity_matrix;
    for (int i = 0; i < 3; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        at(m, i, 0) = s[k];
        at(m, i, 1) = u[k];
        at(m, i, 2) = -f[k];
    }
    at(m, 3, 0) = -dot(s, eye);
    at(m, 3, 1) = -dot(u, eye);
    at(m, 3, 2) = dot(f, eye);
    return m;
}

matrix4 rotate_matrix(const matrix4& m, float angle, const vector3& axis)
{
    const vector3 k = normalise(axis);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float one_minus_c = 1.0f - c;
    // R = c*I + (1 - c)*k*k^T + s*K, in column-major storage.
    matrix4 rotation = identity_matrix;
    // cross_rows is K, the cross-product matrix of k, written by rows.
    const float cross_rows[3][3] = {{0.0f, -k[2], k[1]}, {k[2], 0.0f, -k[0]}, {-k[1], k[0], 0.0f}};
    for (int r = 0; r < 3; ++r)
    {
        for (int col = 0; col < 3; ++col)
        {
            const float identity_part = r == col ? c : 0.0f;
            at(rotation, col, r) = identity_part +
                                   one_minus_c * k[static_cast<std::size_t>(r)] * k[static_cast<std::size_t>(col)] +
                                   s * cross_rows[r][col];
        }
    }
    // Only columns 0 to 2 change, each becoming m times a column of R; R's column 3 would be
    // (0,0,0,1), so m's translation stays as copied. A quarter turn about +z on the identity makes
    // column 0 (0,1,0).
    matrix4 result = m;
    for (int j = 0; j < 3; ++j)
    {
        for (int r = 0; r < 4; ++r)
        {
            at(result, j, r) = at(m, 0, r) * at(rotation, j, 0) + at(m, 1, r) * at(rotation, j, 1) +
                               at(m, 2, r) * at(rotation, j, 2);
        }
    }
    return result;
}
