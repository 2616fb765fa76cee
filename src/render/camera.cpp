/*
 * Keeps a perspective camera's view, projection and combined matrices and, optionally, its six
 * frustum planes. Setters store a value and mark the view or the projection stale. update()
 * rebuilds only what is stale, then the combined matrix and the planes, and clears both marks;
 * every getter calls it first. The planes come from the frustum's eight corners, which are worked
 * out in the mirrored space of the negated eye and turned back into world planes by plane_through.
 */
#include "render/camera.h"

#include <cmath>

namespace
{
vector3 normalise(const vector3& v)
{
    const float inverse_length = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] * inverse_length, v[1] * inverse_length, v[2] * inverse_length};
}

vector3 cross(const vector3& a, const vector3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const vector3& a, const vector3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

vector3 operator+(const vector3& a, const vector3& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

vector3 operator-(const vector3& a, const vector3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

vector3 operator*(const vector3& v, float s)
{
    return {v[0] * s, v[1] * s, v[2] * s};
}

// Takes the unit normal of a × b and d = n·p. With p a mirrored corner, the true corner is q = -p,
// so n·q + d = -n·p + n·p = 0 and the plane passes through it. Negating both edges leaves a × b
// unchanged, so the normal keeps its direction.
vector4 plane_through(const vector3& a, const vector3& b, const vector3& p)
{
    const vector3 n = normalise(cross(a, b));
    return {n[0], n[1], n[2], dot(n, p)};
}
}  // namespace

camera::camera(float fov, float aspect, float near_distance, float far_distance)
    : m_fov(fov), m_aspect(aspect), m_near(near_distance), m_far(far_distance)
{
    // Both marks start set, so this builds every matrix, and the planes while they update, before
    // the first getter.
    update();
}

void camera::set_rotation(float yaw, float pitch)
{
    m_yaw = yaw;
    m_pitch = pitch;
    m_view_dirty = true;
}

void camera::set_position(const vector3& position)
{
    m_position = position;
    m_view_dirty = true;
}

void camera::set_fov(float radians)
{
    m_fov = radians;
    m_projection_dirty = true;
}

void camera::set_aspect(float aspect)
{
    m_aspect = aspect;
    m_projection_dirty = true;
}

void camera::set_near(float distance)
{
    m_near = distance;
    m_projection_dirty = true;
}

void camera::set_far(float distance)
{
    m_far = distance;
    m_projection_dirty = true;
}

matrix4 camera::get_view()
{
    update();
    return m_view;
}

matrix4 camera::get_projection()
{
    update();
    return m_projection;
}

matrix4 camera::get_view_projection()
{
    update();
    return m_view_projection;
}

void camera::update()
{
    if (m_view_dirty)
    {
        // Translates by the stored position, which already holds the negated eye, and then
        // rotates, so a world point is first moved relative to the eye.
        m_view = matrix_multiply(euler_angle_xyz(m_pitch, m_yaw, 0.0f), translation_matrix(m_position));
    }
    if (m_projection_dirty)
    {
        const float t = std::tan(m_fov / 2.0f);
        // Zeroed first, because every entry not set below, element 15 included, must be 0 so that
        // w comes out as -z. Example: a fov of π/2 gives t = 1; with aspect 2, near 1 and far 3
        // the entries become 0.5, 1, -2, -1 and -3.
        m_projection = matrix4{};
        m_projection[0] = 1.0f / (t * m_aspect);
        m_projection[5] = 1.0f / t;
        m_projection[10] = -(m_far + m_near) / (m_far - m_near);
        m_projection[11] = -1.0f;
        m_projection[14] = -(2.0f * m_far * m_near) / (m_far - m_near);
    }
    if (!m_view_dirty && !m_projection_dirty)
    {
        return;
    }
    m_view_projection = matrix_multiply(m_projection, m_view);
    if (frustum_updating)
    {
        update_frustum_planes();
    }
    // The marks are cleared only after the planes have been rebuilt from the same angles and
    // distances.
    m_view_dirty = false;
    m_projection_dirty = false;
}

void camera::update_frustum_planes()
{
    const matrix4 r = euler_angle_xyz(m_pitch, m_yaw, 0.0f);
    // The rows of the rotation part: the eye's right, up and back directions in world space.
    const vector3 right = normalise({r[0], r[4], r[8]});
    const vector3 up = normalise({r[1], r[5], r[9]});
    const vector3 back = normalise({r[2], r[6], r[10]});

    // Example: fov π/2, near 1 and aspect 2 give a near rectangle 2 high and 4 wide; the far
    // rectangle scales the same way with far.
    const float near_height = static_cast<float>(2.0 * std::tan(static_cast<double>(m_fov / 2.0f)) * m_near);
    const float near_width = m_aspect * near_height;
    const float far_height = 2.0f * std::tan(m_fov / 2.0f) * m_far;
    const float far_width = m_aspect * far_height;

    // `position` is the negated eye and `back` points backwards, so these corners are the frustum's
    // mirrored through the origin; the plane formulas below undo the mirroring.
    const vector3 near_centre = m_position + back * m_near;
    const vector3 far_centre = m_position + back * m_far;
    const vector3 ntl = near_centre + up * (near_height / 2) - right * (near_width / 2);
    const vector3 ntr = near_centre + up * (near_height / 2) + right * (near_width / 2);
    const vector3 nbl = near_centre - up * (near_height / 2) - right * (near_width / 2);
    const vector3 nbr = near_centre - up * (near_height / 2) + right * (near_width / 2);
    const vector3 ftl = far_centre + up * (far_height / 2) - right * (far_width / 2);
    const vector3 ftr = far_centre + up * (far_height / 2) + right * (far_width / 2);
    const vector3 fbl = far_centre - up * (far_height / 2) - right * (far_width / 2);
    const vector3 fbr = far_centre - up * (far_height / 2) + right * (far_width / 2);

    // Mirroring through the origin swaps top with bottom and left with right, so each side plane
    // is built from the corners named for the opposite side. The order of the two edge vectors
    // decides which way the normal points.
    planes[bottom_plane] = plane_through(ntl - ntr, ftl - ntl, ntr);
    planes[top_plane] = plane_through(nbr - nbl, fbr - nbr, nbl);
    planes[right_plane] = plane_through(nbl - ntl, fbl - nbl, ntl);
    planes[left_plane] = plane_through(ntr - nbr, fbr - ntr, nbr);
    planes[near_plane] = plane_through(ntr - ntl, nbr - ntr, ntl);
    planes[far_plane] = plane_through(ftl - ftr, fbl - ftl, ftr);
}
