/*
 * Checks the column-major matrix helpers against results worked by hand: products, transforms of
 * single vectors, the inverse, and decompose_matrix. decompose_matrix splits a matrix into scale,
 * orientation quaternion, translation, skew and perspective. The table-driven tests run each case
 * under SCOPED_TRACE so a failure names its case, and expect_near_all compares component by
 * component. usual_quaternion_xyz is an independent reference. The tests expect decompose_matrix
 * to return the conjugate of that Hamilton quaternion, with its sign chosen so that w is not
 * negative.
 */
#include "render/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{
constexpr float pi = 3.14159265358979f;
// Absolute tolerance and the default for expect_near_all; calls that need more slack, such as
// quaternions and large translations, pass 1e-4 instead.
constexpr float tolerance = 1e-5f;

template <std::size_t N>
void expect_near_all(const std::array<float, N>& actual, const std::array<float, N>& expected,
                     float eps = tolerance)
{
    // Every component is checked, so all mismatches are reported at once, each tagged with its
    // index.
    for (std::size_t i = 0; i < N; ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], eps) << "component " << i;
    }
}

// Indices 0, 5, 10 and 15 are the diagonal of a column-major matrix. diagonal(a, b, c, 1) is a
// pure scale, and d sets the homogeneous element.
matrix4 diagonal(float a, float b, float c, float d)
{
    matrix4 m{};
    m[0] = a;
    m[5] = b;
    m[10] = c;
    m[15] = d;
    return m;
}

// The usual (Hamilton) quaternion of Rx(a)*Ry(b)*Rz(c), built from axis quaternions so that it
// shares no arithmetic with the decomposition.
quaternion usual_quaternion_xyz(float a, float b, float c)
{
    auto product = [](const quaternion& p, const quaternion& q) -> quaternion {
        // Hamilton product with components stored as (x, y, z, w), w last.
        return {p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1],
                p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
                p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3],
                p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
    };
    const quaternion qx = {std::sin(a / 2), 0, 0, std::cos(a / 2)};
    const quaternion qy = {0, std::sin(b / 2), 0, std::cos(b / 2)};
    const quaternion qz = {0, 0, std::sin(c / 2), std::cos(c / 2)};
    // (qx * qy) * qz applies z first to a vector, the same order as Rx * Ry * Rz acting on a
    // column vector.
    return product(product(qx, qy), qz);
}
}  // namespace

TEST(MatrixTest, TransformsOfTheConvention)
{
    const vector3 v = {1.0f, 2.0f, 3.0f};
    const vector3 s = {4.0f, 5.0f, 6.0f};
    struct transform_case
    {
        const char* what;
        matrix4 m;
        vector4 input;
        vector4 expected;
    };
    // T(v) * S(s) applied to (1, 1, 1, 1) scales to (4, 5, 6) and then adds v, giving (5, 7, 9).
    // S(s) * T(v) adds v first, giving (2, 3, 4), and then scales to (8, 15, 24). The rotation
    // inputs have w 0, so they behave as directions. In the translation-column case, (1, 0, 0, 1)
    // turns to (0, 1, 0) and then gains (1, 2, 3), giving (1, 3, 3, 1).
    const transform_case cases[] = {
        {"T(v)*S(s): scale acts first", matrix_multiply(translation_matrix(v), scale_matrix(s)),
         {1, 1, 1, 1}, {5, 7, 9, 1}},
        {"S(s)*T(v): translation acts first", matrix_multiply(scale_matrix(s), translation_matrix(v)),
         {1, 1, 1, 1}, {8, 15, 24, 1}},
        {"euler z by pi/2", euler_angle_xyz(0, 0, pi / 2), {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"euler x by pi/2", euler_angle_xyz(pi / 2, 0, 0), {0, 1, 0, 0}, {0, 0, 1, 0}},
        {"euler y by pi/2", euler_angle_xyz(0, pi / 2, 0), {0, 0, 1, 0}, {1, 0, 0, 0}},
        // Rx(a)*Ry(b): y first, then x.
        {"euler x then y order", euler_angle_xyz(pi / 2, pi / 2, 0), {0, 0, 1, 0}, {1, 0, 0, 0}},
        {"euler applies z first", euler_angle_xyz(pi / 2, 0, pi / 2), {1, 0, 0, 0}, {0, 0, 1, 0}},
        {"rotate about a long z axis", rotate_matrix(identity_matrix, pi / 2, {0, 0, 2}), {1, 0, 0, 0},
         {0, 1, 0, 0}},
        {"rotate keeps the translation column",
         rotate_matrix(translation_matrix({1, 2, 3}), pi / 2, {0, 0, 1}), {1, 0, 0, 1}, {1, 3, 3, 1}},
        {"look_at maps the eye to the origin", look_at({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), {0, 0, 5, 1},
         {0, 0, 0, 1}},
        {"look_at maps the centre down -z", look_at({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), {0, 0, 0, 1},
         {0, 0, -5, 1}},
        {"look_at from the side: -z is to the right", look_at({5, 0, 0}, {0, 0, 0}, {0, 1, 0}),
         {0, 0, -1, 1}, {1, 0, -5, 1}},
    };
    for (const transform_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        expect_near_all(matrix_transform_vector(c.m, c.input), c.expected);
    }
}

TEST(MatrixTest, MultiplyIsColumnMajor)
{
    // The values run 1 to 16 and 16 to 1. All products and sums are small integers, exact in
    // float, so EXPECT_EQ is used rather than a tolerance.
    matrix4 a{};
    matrix4 b{};
    for (int i = 0; i < 16; ++i)
    {
        a[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
        b[static_cast<std::size_t>(i)] = static_cast<float>(16 - i);
    }
    const matrix4 product = matrix_multiply(a, b);
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            float expected = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                // Element [c][r] lives at c * 4 + r. This is row r of a times column c of b, the
                // usual product of column-major matrices.
                expected += a[static_cast<std::size_t>(k * 4 + r)] * b[static_cast<std::size_t>(c * 4 + k)];
            }
            EXPECT_EQ(product[static_cast<std::size_t>(c * 4 + r)], expected) << "[" << c << "][" << r << "]";
        }
    }
}

TEST(MatrixTest, InverseUndoesAGeneralTransform)
{
    matrix4 m = matrix_multiply(translation_matrix({3, -2, 7}),
                                matrix_multiply(euler_angle_xyz(0.3f, -1.1f, 2.0f), scale_matrix({2, 0.5f, 3})));
    // Index 3 is column 0, row 3, so the matrix is no longer affine.
    m[3] = 0.01f;  // a little perspective, so the full cofactor expansion is exercised
    // m times its inverse must give the identity to within 1e-5 in every element.
    const matrix4 product = matrix_multiply(m, matrix_inverse(m));
    expect_near_all(product, identity_matrix, 1e-5f);
}

TEST(DecomposeTest, DegenerateMatricesFailAndWriteNothing)
{
    matrix4 no_w = identity_matrix;
    // The homogeneous element is zero, so nothing can be divided by it.
    no_w[15] = 0.0f;
    struct failure_case
    {
        const char* what;
        matrix4 m;
    };
    const failure_case cases[] = {
        {"identity with m[3][3] = 0", no_w},
        {"zero scale on x", diagonal(0, 1, 1, 1)},
        {"zero scale on z", diagonal(1, 1, 0, 1)},
    };
    for (const failure_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Sentinel sevens: any write made before the failure is reported would change one of them.
        vector3 scale = {7, 7, 7};
        quaternion orientation = {7, 7, 7, 7};
        vector3 translation = {7, 7, 7};
        vector3 skew = {7, 7, 7};
        vector4 perspective = {7, 7, 7, 7};
        EXPECT_FALSE(decompose_matrix(c.m, scale, orientation, translation, skew, perspective));
        EXPECT_EQ(scale, (vector3{7, 7, 7}));
        EXPECT_EQ(orientation, (quaternion{7, 7, 7, 7}));
        EXPECT_EQ(translation, (vector3{7, 7, 7}));
        EXPECT_EQ(skew, (vector3{7, 7, 7}));
        EXPECT_EQ(perspective, (vector4{7, 7, 7, 7}));
    }
}

TEST(DecomposeTest, PartsOfSpecialMatrices)
{
    matrix4 homogeneous = diagonal(1, 1, 1, 2);
    // Translation x of 4 with m[3][3] = 2. After dividing the whole matrix by 2, the scale is 0.5
    // and the translation is 2.
    homogeneous[12] = 4.0f;
    matrix4 with_perspective = identity_matrix;
    with_perspective[3] = 0.5f;  // [0][3]
    matrix4 sheared = identity_matrix;
    // Column 1, row 0: x gains 0.5 y, which is expected back as the third skew component.
    sheared[4] = 0.5f;  // [1][0]
    // Perspective behind a translation: only transpose(inverse(P)) gives w 0.5 here; the plain
    // inverse would give (-0.5, -2, -3, 1).
    matrix4 translated_perspective = translation_matrix({1, 2, 3});
    translated_perspective[3] = 0.5f;  // [0][3]
    const float almost_pi = pi - 0.005f;
    // (1, 2, 3) divided by sqrt(14). A rotation just short of pi gives a quaternion vector part
    // close to this axis, with a small w expected as -cos(almost_pi / 2).
    const vector3 axis = {0.26726124f, 0.53452248f, 0.80178373f};

    struct decompose_case
    {
        const char* what;
        matrix4 m;
        vector3 scale;
        quaternion orientation;
        vector3 translation;
        vector3 skew;
        vector4 perspective;
    };
    const decompose_case cases[] = {
        {"identity", identity_matrix, {1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}},
        {"divided by m[3][3]", homogeneous, {0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, {2, 0, 0}, {0, 0, 0},
         {0, 0, 0, 1}},
        {"perspective row", with_perspective, {1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0},
         {0.5f, 0, 0, 1}},
        {"perspective row behind a translation", translated_perspective, {1, 1, 1}, {0, 0, 0, 1},
         {1, 2, 3}, {0, 0, 0}, {0.5f, 0, 0, 0.5f}},
        {"xy shear", sheared, {1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0.5f}, {0, 0, 0, 1}},
        {"mirrored on x", diagonal(-2, 1, 1, 1), {-2, -1, -1}, {1, 0, 0, 0}, {0, 0, 0}, {0, 0, 0},
         {0, 0, 0, 1}},
        {"half turn about x (second branch)", euler_angle_xyz(pi, 0, 0), {1, 1, 1}, {1, 0, 0, 0},
         {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}},
        {"half turn about y (third branch)", euler_angle_xyz(0, pi, 0), {1, 1, 1}, {0, 1, 0, 0},
         {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}},
        {"almost half turn about (1, 2, 3) (fourth branch)", rotate_matrix(identity_matrix, almost_pi, {1, 2, 3}),
         {1, 1, 1}, {axis[0], axis[1], axis[2], -std::cos(almost_pi / 2)}, {0, 0, 0}, {0, 0, 0},
         {0, 0, 0, 1}},
        {"quarter turn about z is the conjugate", euler_angle_xyz(0, 0, pi / 2), {1, 1, 1},
         {0, 0, -std::sin(pi / 4), std::cos(pi / 4)}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const decompose_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from zeroed outputs; ASSERT stops that case if decomposition fails.
        vector3 scale{}, translation{}, skew{};
        quaternion orientation{};
        vector4 perspective{};
        ASSERT_TRUE(decompose_matrix(c.m, scale, orientation, translation, skew, perspective));
        expect_near_all(scale, c.scale);
        // Orientation is compared more loosely, 1e-4, than the other parts.
        expect_near_all(orientation, c.orientation, 1e-4f);
        expect_near_all(translation, c.translation);
        expect_near_all(skew, c.skew);
        expect_near_all(perspective, c.perspective);
    }
}

TEST(DecomposeTest, MirroredPartsMultiplyBackToTheInput)
{
    vector3 scale{}, translation{}, skew{};
    quaternion orientation{};
    vector4 perspective{};
    // The determinant is negative, so decompose_matrix is expected to negate all three scales,
    // giving (-2, -1, -1), and to report a half turn about x.
    const matrix4 input = diagonal(-2, 1, 1, 1);
    ASSERT_TRUE(decompose_matrix(input, scale, orientation, translation, skew, perspective));
    // The quaternion (1, 0, 0, 0) is the rotation diag(1, -1, -1).
    expect_near_all(matrix_multiply(diagonal(1, -1, -1, 1), scale_matrix(scale)), input);
}

TEST(DecomposeTest, RandomTransformsComeBackAsTheirParts)
{
    std::mt19937 random(20240611u);
    // Angles stay within plus or minus 1.2 radians and scale factors are positive, so no sample is
    // mirrored.
    std::uniform_real_distribution<float> angle(-1.2f, 1.2f);
    std::uniform_real_distribution<float> offset(-100.0f, 100.0f);
    std::uniform_real_distribution<float> factor(0.1f, 10.0f);
    for (int i = 0; i < 200; ++i)
    {
        const float a = angle(random), b = angle(random), c = angle(random);
        const vector3 t = {offset(random), offset(random), offset(random)};
        const vector3 s = {factor(random), factor(random), factor(random)};
        SCOPED_TRACE("sample " + std::to_string(i));
        // Composed as T * R * S, the order in which decompose_matrix is expected to split a
        // transform.
        const matrix4 m =
            matrix_multiply(translation_matrix(t), matrix_multiply(euler_angle_xyz(a, b, c), scale_matrix(s)));

        vector3 scale{}, translation{}, skew{};
        quaternion orientation{};
        vector4 perspective{};
        ASSERT_TRUE(decompose_matrix(m, scale, orientation, translation, skew, perspective));
        expect_near_all(translation, t, 1e-4f);
        for (std::size_t k = 0; k < 3; ++k)
        {
            // The tolerance is relative to each factor, so 0.1 and 10 are held to the same
            // precision.
            EXPECT_NEAR(scale[k], s[k], 1e-4f * s[k]);
        }
        expect_near_all(skew, {0, 0, 0}, 1e-4f);
        expect_near_all(perspective, {0, 0, 0, 1});

        quaternion usual = usual_quaternion_xyz(a, b, c);
        // q and -q are the same rotation. Flipping to w >= 0 makes the reference comparable, one
        // to one, with the decomposed quaternion.
        if (usual[3] < 0.0f)
        {
            usual = {-usual[0], -usual[1], -usual[2], -usual[3]};
        }
        // The expected orientation is the conjugate: the vector part is negated and w kept.
        expect_near_all(orientation, {-usual[0], -usual[1], -usual[2], usual[3]}, 1e-4f);
    }
}
