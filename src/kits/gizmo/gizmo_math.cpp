/*
 * Implements the gizmo's projection, hit tests and drag math on column-major 4x4 matrices.
 * compute_geometry turns the view, projection and model into screen-space handles: a line per axis
 * for translate and scale, and a ring per axis for rotate. pick_handle tests the mouse against
 * those handles. Once a handle is grabbed, begin_drag records the start of the drag from a mouse
 * ray, usually built with mouse_ray, into a drag_state. Each later drag_update call rebuilds the
 * model from that saved start, so drag_update is only meaningful after begin_drag has returned
 * true.
 */
#include "kits/gizmo/gizmo_math.h"

#include <algorithm>
#include <cmath>

namespace gizmo
{
namespace
{
// Full turn in radians, used to space the ring points evenly.
constexpr float two_pi = 6.28318530718f;

// Multiplies the column-major matrix by the column vector (x, y, z, w): row r reads m[r], m[4+r],
// m[8+r] and m[12+r], so with w = 1 the translation in m[12..14] is added.
std::array<float, 4> transform(const matrix& m, float x, float y, float z, float w)
{
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r)
    {
        const auto row = static_cast<std::size_t>(r);
        out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * w;
    }
    return out;
}

vec3 unproject(const matrix& inverse_view_projection, float x, float y, float z)
{
    const std::array<float, 4> p = transform(inverse_view_projection, x, y, z, 1.0f);
    // Perspective divide back from homogeneous to ordinary coordinates.
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

float distance(const vec2& a, const vec2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
}  // namespace

// ---- vector and matrix helpers ----

vec3 operator+(const vec3& a, const vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

vec3 operator-(const vec3& a, const vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

vec3 operator*(const vec3& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

float dot(const vec3& a, const vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

vec3 cross(const vec3& a, const vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(const vec3& v)
{
    return std::sqrt(dot(v, v));
}

vec3 normalised(const vec3& v)
{
    const float l = length(v);
    return l > 0.0f ? v * (1.0f / l) : vec3{};
}

// Column-major product: element (r, c) sums a(r, k) * b(k, c), so multiply(a, b) applied to a
// point applies b first and then a.
matrix multiply(const matrix& a, const matrix& b)
{
    matrix out{};
    for (std::size_t c = 0; c < 4; ++c)
    {
        for (std::size_t r = 0; r < 4; ++r)
        {
            float sum = 0.0f;
            for (std::size_t k = 0; k < 4; ++k)
            {
                sum += a[k * 4 + r] * b[c * 4 + k];
            }
            out[c * 4 + r] = sum;
        }
    }
    return out;
}

matrix inverse(const matrix& m)
{
    // Gauss-Jordan with partial pivoting, in double: view-projections with a far plane at 1000
    // lose too much in single-precision cofactors for pixel-exact rays.
    double a[4][8] = {};
    // Builds the augmented matrix [M | I] row by row, reading element (r, c) of M from its
    // column-major slot c * 4 + r.
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = m[static_cast<std::size_t>(c * 4 + r)];
        }
        a[r][4 + r] = 1.0;
    }
    // Pivot on the largest remaining magnitude in the column to limit rounding.
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
        {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
            {
                pivot = r;
            }
        }
        if (std::fabs(a[pivot][col]) < 1e-12)
        {
            return matrix{};
        }
        if (pivot != col)
        {
            for (int k = 0; k < 8; ++k)
            {
                std::swap(a[pivot][k], a[col][k]);
            }
        }
        // Scales the pivot row so the pivot becomes 1, then subtracts it from every other row,
        // above as well as below, so that the left half ends as the identity.
        const double scale = 1.0 / a[col][col];
        for (int k = 0; k < 8; ++k)
        {
            a[col][k] *= scale;
        }
        for (int r = 0; r < 4; ++r)
        {
            if (r != col && a[r][col] != 0.0)
            {
                const double f = a[r][col];
                for (int k = 0; k < 8; ++k)
                {
                    a[r][k] -= f * a[col][k];
                }
            }
        }
    }
    // The right half now holds the inverse; it is stored back column-major and narrowed to float.
    matrix out{};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            out[static_cast<std::size_t>(c * 4 + r)] = static_cast<float>(a[r][4 + c]);
        }
    }
    return out;
}

vec3 translation_of(const matrix& m)
{
    // The translation is column 3, stored at indices 12..14.
    return {m[12], m[13], m[14]};
}

vec3 column_of(const matrix& m, int column)
{
    // Columns 0..2 are the model's x, y and z axes, each still carrying that axis's scale.
    const auto c = static_cast<std::size_t>(column * 4);
    return {m[c], m[c + 1], m[c + 2]};
}

// ---- projection ----

bool project_to_screen(const matrix& view_projection, const screen_rect& rect, const vec3& point, vec2& out_pixel)
{
    const std::array<float, 4> clip = transform(view_projection, point.x, point.y, point.z, 1.0f);
    // A small positive threshold rather than zero keeps the divide below finite for points almost
    // in the eye's plane.
    if (clip[3] <= 1e-6f)
    {
        return false;
    }
    const float ndc_x = clip[0] / clip[3];
    const float ndc_y = clip[1] / clip[3];
    // NDC x -1..1 maps to rect.x..rect.x+width, and y is flipped so that +1 is the top edge; for
    // example, NDC (0, 0) in a 800x600 rect at (0, 0) gives pixel (400, 300).
    out_pixel = {rect.x + (ndc_x * 0.5f + 0.5f) * rect.width, rect.y + (0.5f - ndc_y * 0.5f) * rect.height};
    return true;
}

ray mouse_ray(const matrix& view_projection, const screen_rect& rect, const vec2& pixel)
{
    const matrix inverse_view_projection = inverse(view_projection);
    // Inverts the mapping of project_to_screen to get NDC x and y back from a pixel.
    const float ndc_x = (pixel.x - rect.x) / rect.width * 2.0f - 1.0f;
    const float ndc_y = 1.0f - (pixel.y - rect.y) / rect.height * 2.0f;
    // NDC z -1 and 1 are the near and far planes; the ray starts on the near plane and points
    // towards the far one.
    const vec3 near_point = unproject(inverse_view_projection, ndc_x, ndc_y, -1.0f);
    const vec3 far_point = unproject(inverse_view_projection, ndc_x, ndc_y, 1.0f);
    return {near_point, normalised(far_point - near_point)};
}

float world_length_for_pixels(const matrix& view, const matrix& view_projection, const screen_rect& rect,
                              const vec3& origin, float pixels)
{
    // Elements 0, 4 and 8 form row 0 of the view matrix, the eye's right direction in world space;
    // normalising it removes any scale in the view.
    const vec3 right = normalised({view[0], view[4], view[8]});
    vec2 a, b;
    if (!project_to_screen(view_projection, rect, origin, a) ||
        !project_to_screen(view_projection, rect, origin + right, b))
    {
        return 0.0f;
    }
    // The number of pixels one world unit spans at the origin; for example, with 50 pixels per
    // unit, asking for 90 pixels gives 1.8 units.
    const float pixels_per_unit = distance(a, b);
    return pixels_per_unit > 1e-6f ? pixels / pixels_per_unit : 0.0f;
}

// ---- hit tests ----

float distance_to_segment(const vec2& p, const vec2& a, const vec2& b)
{
    // Projects p onto the line through a and b, clamping t to 0..1 so the nearest point stays on
    // the segment; for a zero-length segment t stays 0 and the distance to a is returned.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length_squared = dx * dx + dy * dy;
    float t = 0.0f;
    if (length_squared > 0.0f)
    {
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length_squared, 0.0f, 1.0f);
    }
    return distance(p, {a.x + t * dx, a.y + t * dy});
}

geometry compute_geometry(const matrix& view, const matrix& projection, const matrix& model,
                          const screen_rect& rect, operation op, mode m)
{
    geometry g;
    g.op = op;
    g.origin = translation_of(model);
    // Scale always works on the model's own axes: scaling a turned model along world axes would shear it.
    const bool own_axes = m == mode::local || op == operation::scale;
    for (int i = 0; i < 3; ++i)
    {
        vec3 world_axis{};
        (i == 0 ? world_axis.x : i == 1 ? world_axis.y : world_axis.z) = 1.0f;
        const vec3 axis = own_axes ? normalised(column_of(model, i)) : world_axis;
        // A model column of zero length, as from a zero scale, falls back to the world axis so
        // that every axis stays unit length.
        g.axes[static_cast<std::size_t>(i)] = length(axis) > 0.0f ? axis : world_axis;
    }
    // The view is applied first, then the projection.
    const matrix view_projection = multiply(projection, view);
    // For example, 0.15 of a 600-pixel-high rect gives handles 90 pixels long.
    const float pixels = handle_length_fraction * rect.height;
    g.world_length = world_length_for_pixels(view, view_projection, rect, g.origin, pixels);
    g.visible = g.world_length > 0.0f && project_to_screen(view_projection, rect, g.origin, g.origin_pixel);
    if (!g.visible)
    {
        return g;
    }
    for (std::size_t i = 0; i < 3; ++i)
    {
        if (op == operation::rotate)
        {
            // Ring i lies in the plane of the other two axes, so it is perpendicular to axis i,
            // with radius world_length.
            const vec3& u = g.axes[(i + 1) % 3];
            const vec3& v = g.axes[(i + 2) % 3];
            bool all_projected = true;
            for (int k = 0; k < ring_segments; ++k)
            {
                const float angle = two_pi * static_cast<float>(k) / ring_segments;
                const vec3 point = g.origin + (u * std::cos(angle) + v * std::sin(angle)) * g.world_length;
                // The projection comes before the && so that every ring point is computed even
                // after one has failed; the ring is shown only if all of them projected.
                all_projected = project_to_screen(view_projection, rect, point, g.ring_pixels[i][static_cast<std::size_t>(k)]) &&
                                all_projected;
            }
            g.ring_shown[i] = all_projected;
        }
        else
        {
            const bool projected =
                project_to_screen(view_projection, rect, g.origin + g.axes[i] * g.world_length, g.axis_end_pixel[i]);
            // An axis that points at the eye shrinks to a dot and cannot be dragged along sensibly.
            g.axis_shown[i] = projected && distance(g.axis_end_pixel[i], g.origin_pixel) > 0.2f * pixels;
        }
    }
    return g;
}

int pick_handle(const geometry& g, const vec2& mouse)
{
    if (!g.visible)
    {
        return -1;
    }
    int best = -1;
    // Only handles within pick_distance can win; with <=, a later axis at an equal distance takes
    // over.
    float best_distance = pick_distance;
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Starts just beyond the pick distance, so a handle that never gets closer cannot win.
        float d = pick_distance + 1.0f;
        if (g.op == operation::rotate)
        {
            if (!g.ring_shown[i])
            {
                continue;
            }
            for (std::size_t k = 0; k < ring_segments; ++k)
            {
                // The ring is tested as a closed polyline; the modulo joins the last point back to
                // the first.
                d = std::min(d, distance_to_segment(mouse, g.ring_pixels[i][k], g.ring_pixels[i][(k + 1) % ring_segments]));
            }
        }
        else
        {
            if (!g.axis_shown[i])
            {
                continue;
            }
            d = distance_to_segment(mouse, g.origin_pixel, g.axis_end_pixel[i]);
            if (g.op == operation::scale)
            {
                // The box at the end is a little larger than the line.
                d = std::min(d, std::max(0.0f, distance(mouse, g.axis_end_pixel[i]) - 4.0f));
            }
        }
        if (d <= best_distance)
        {
            best_distance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// ---- drag math ----

bool closest_axis_parameter(const vec3& origin, const vec3& axis, const ray& r, float& out_s)
{
    // Closest points between two lines; the denominator is |axis × direction|², which goes to zero
    // as they turn parallel. The ray is treated as an unbounded line, so its nearest point may lie
    // behind the ray's origin.
    const vec3 w0 = origin - r.origin;
    const float b = dot(axis, r.direction);
    const float denominator = dot(axis, axis) * dot(r.direction, r.direction) - b * b;
    if (denominator < 1e-6f)
    {
        return false;
    }
    const float d = dot(axis, w0);
    const float e = dot(r.direction, w0);
    out_s = (b * e - d * dot(r.direction, r.direction)) / denominator;
    return true;
}

bool intersect_plane(const ray& r, const vec3& point, const vec3& normal, vec3& out_hit)
{
    const float facing = dot(r.direction, normal);
    // A ray almost parallel to the plane has no usable hit.
    if (std::fabs(facing) < 1e-4f)
    {
        return false;
    }
    // t is not checked for sign, so a hit behind the ray's origin is still returned.
    const float t = dot(point - r.origin, normal) / facing;
    out_hit = r.origin + r.direction * t;
    return true;
}

float signed_angle(const vec3& from, const vec3& to, const vec3& axis)
{
    // With a unit axis and both vectors in the plane normal to it, the two dots give
    // |from||to|·sin and |from||to|·cos, so their lengths cancel; for example, from x to y about z
    // gives +π/2.
    return std::atan2(dot(axis, cross(from, to)), dot(from, to));
}

matrix rotate_about_origin(const matrix& m, const vec3& axis, float angle)
{
    const vec3 k = normalised(axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    // Rodrigues' rotation matrix, rows.
    const float rot[3][3] = {
        {c + t * k.x * k.x, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y},
        {t * k.x * k.y + s * k.z, c + t * k.y * k.y, t * k.y * k.z - s * k.x},
        {t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, c + t * k.z * k.z},
    };
    // Replaces each of the upper three columns with R times that column; the translation column
    // and the bottom row are copied unchanged, so the model turns in place about its own origin.
    matrix out = m;
    for (std::size_t column = 0; column < 3; ++column)
    {
        for (std::size_t row = 0; row < 3; ++row)
        {
            out[column * 4 + row] =
                rot[row][0] * m[column * 4] + rot[row][1] * m[column * 4 + 1] + rot[row][2] * m[column * 4 + 2];
        }
    }
    return out;
}

bool begin_drag(const geometry& g, const matrix& model, int axis, const ray& r, drag_state& out_state)
{
    if (!g.visible || axis < 0 || axis > 2)
    {
        return false;
    }
    // Filled in locally and copied out only on success, so out_state is left untouched when the
    // drag cannot start.
    drag_state state;
    state.op = g.op;
    state.axis = axis;
    state.start_model = model;
    state.last_result = model;
    state.origin = g.origin;
    state.axis_direction = g.axes[static_cast<std::size_t>(axis)];
    if (g.op == operation::rotate)
    {
        vec3 hit;
        // For rotate, the grab point is where the ray meets the ring's plane through the origin.
        if (!intersect_plane(r, state.origin, state.axis_direction, hit))
        {
            return false;
        }
        state.start_vector = hit - state.origin;
        // A grab exactly at the origin gives no direction to measure angles from.
        if (length(state.start_vector) < 1e-6f)
        {
            return false;
        }
    }
    else
    {
        if (!closest_axis_parameter(state.origin, state.axis_direction, r, state.start_parameter))
        {
            return false;
        }
        // drag_update divides by start_parameter, so a scale drag that starts at the origin is
        // refused.
        if (g.op == operation::scale && std::fabs(state.start_parameter) < 1e-6f)
        {
            return false;
        }
    }
    out_state = state;
    return true;
}

matrix drag_update(drag_state& state, const ray& r)
{
    // Every update starts again from start_model rather than from the last result, so rounding
    // does not build up over a long drag; an unusable ray keeps the previous result.
    if (state.op == operation::rotate)
    {
        vec3 hit;
        if (intersect_plane(r, state.origin, state.axis_direction, hit) && length(hit - state.origin) > 1e-6f)
        {
            const float angle = signed_angle(state.start_vector, hit - state.origin, state.axis_direction);
            state.last_result = rotate_about_origin(state.start_model, state.axis_direction, angle);
        }
        return state.last_result;
    }
    float s = 0.0f;
    if (!closest_axis_parameter(state.origin, state.axis_direction, r, s))
    {
        return state.last_result;
    }
    matrix result = state.start_model;
    if (state.op == operation::translate)
    {
        // Moves along the unit axis by the distance travelled along it; for example, a start at 2
        // and a current parameter of 3.5 move the model 1.5 units.
        const vec3 moved = translation_of(state.start_model) + state.axis_direction * (s - state.start_parameter);
        result[12] = moved.x;
        result[13] = moved.y;
        result[14] = moved.z;
    }
    else
    {
        // For example, a start at 2 and a current parameter of 3 give a factor of 1.5; the floor
        // keeps a drag past the origin from flipping or collapsing the axis.
        const float factor = std::max(0.001f, s / state.start_parameter);
        // Scales the model's own column for the grabbed axis, which matches the model axes that
        // compute_geometry uses for scale.
        const auto c = static_cast<std::size_t>(state.axis * 4);
        result[c] *= factor;
        result[c + 1] *= factor;
        result[c + 2] *= factor;
    }
    state.last_result = result;
    return result;
}
}  // namespace gizmo
