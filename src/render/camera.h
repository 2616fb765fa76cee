#pragma once
// The level view's one perspective camera. Setters only store and mark what became stale; every
// getter brings the matrices (and, while `frustum_updating` is on, the frustum planes) up to date
// first. Matrices are column-major (render/matrix.h).
//
// `position` is the translation of the view, i.e. the NEGATED eye position. Yaw turns about y
// (positive: the line of sight turns from -z towards +x), pitch about x (positive: towards -y).
#include "render/matrix.h"

#include <array>

class camera
{
public:
    // Frustum planes, each (n.x, n.y, n.z, d) with n pointing inwards: a world point p is inside when
    // n.p + d >= 0 for all six. Order: bottom, top, right, left, near, far.
    using plane_set = std::array<vector4, 6>;
    static constexpr int bottom_plane = 0, top_plane = 1, right_plane = 2, left_plane = 3,
                         near_plane = 4, far_plane = 5;

    // When false, updates refresh the matrices but leave `planes` frozen (to watch culling from
    // another viewpoint). Toggled by the application.
    bool frustum_updating = true;
    // Read directly by the scene pass, which copies them before it calls any getter.
    plane_set planes{};

    camera(float fov, float aspect, float near_distance, float far_distance);

    void set_rotation(float yaw, float pitch);
    void set_position(const vector3& position);
    void set_fov(float radians);
    void set_aspect(float aspect);
    void set_near(float distance);
    void set_far(float distance);

    matrix4 get_view();
    matrix4 get_projection();
    matrix4 get_view_projection();

    // Recomputes what the setters marked stale; does nothing at all when nothing is stale.
    void update();
    void update_frustum_planes();

private:
    bool m_view_dirty = true;
    bool m_projection_dirty = true;
    float m_fov;
    float m_aspect;
    float m_near;
    float m_far;
    float m_yaw = 0.0f;
    float m_pitch = 0.0f;
    vector3 m_position = {0.0f, 0.0f, 0.0f};
    matrix4 m_view = identity_matrix;
    matrix4 m_projection = identity_matrix;
    matrix4 m_view_projection = identity_matrix;
};
