#pragma once
// The gizmo's geometry, hit tests and drag math as plain functions, free of ImGui so that tests can
// drive them directly. Matrices are 16 floats, column-major, for column vectors (p' = M * p), as
// the editor's renderer uses them. Screen positions are pixels with y growing downwards, inside a
// rectangle that maps the whole clip space (x -1..1 left to right, y 1..-1 top to bottom).
#include <array>

namespace gizmo
{
enum class operation
{
    translate = 0,
    rotate = 1,
    scale = 2,
};

enum class mode
{
    local = 0,
    world = 1,
};

struct vec2
{
    float x = 0.0f;
    float y = 0.0f;
};

struct vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

using matrix = std::array<float, 16>;

struct screen_rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct ray
{
    vec3 origin;
    vec3 direction;  // unit length
};

constexpr int ring_segments = 64;
constexpr float pick_distance = 8.0f;           // pixels between the mouse and a handle that count as over it
constexpr float handle_length_fraction = 0.15f;  // axis length as a fraction of the rectangle's height

// ---- vector and matrix helpers ----
vec3 operator+(const vec3& a, const vec3& b);
vec3 operator-(const vec3& a, const vec3& b);
vec3 operator*(const vec3& v, float s);
float dot(const vec3& a, const vec3& b);
vec3 cross(const vec3& a, const vec3& b);
float length(const vec3& v);
vec3 normalised(const vec3& v);  // the zero vector stays zero
matrix multiply(const matrix& a, const matrix& b);
// The inverse; a singular matrix gives the zero matrix.
matrix inverse(const matrix& m);
vec3 translation_of(const matrix& m);
vec3 column_of(const matrix& m, int column);

// ---- projection ----
// False when the point lies at or behind the eye (clip w <= 0).
bool project_to_screen(const matrix& view_projection, const screen_rect& rect, const vec3& point, vec2& out_pixel);
// The world-space ray through a pixel, from the near plane away from the eye.
ray mouse_ray(const matrix& view_projection, const screen_rect& rect, const vec2& pixel);
// The world length that covers `pixels` on screen at `origin`, measured along the eye's right
// direction; 0 when the origin is behind the eye.
float world_length_for_pixels(const matrix& view, const matrix& view_projection, const screen_rect& rect,
                              const vec3& origin, float pixels);

// ---- hit tests ----
float distance_to_segment(const vec2& p, const vec2& a, const vec2& b);

// What one call draws and hit-tests: the handles projected to the screen.
struct geometry
{
    operation op = operation::translate;
    bool visible = false;     // false when the origin is behind the eye
    vec3 origin;              // world
    std::array<vec3, 3> axes;  // world, unit length: world axes, or the model's own for local mode and scale
    float world_length = 0.0f;
    vec2 origin_pixel;
    std::array<vec2, 3> axis_end_pixel;  // translate and scale
    std::array<bool, 3> axis_shown{};     // false for an axis seen end-on (too short to grab)
    std::array<std::array<vec2, ring_segments>, 3> ring_pixels{};  // rotate
    std::array<bool, 3> ring_shown{};
};

geometry compute_geometry(const matrix& view, const matrix& projection, const matrix& model,
                          const screen_rect& rect, operation op, mode m);
// The axis (0 x, 1 y, 2 z) whose handle is under the mouse, the nearest when several are; -1 for none.
int pick_handle(const geometry& g, const vec2& mouse);

// ---- drag math ----
// Parameter s of the point origin + s * axis nearest to the ray; false when they are (nearly) parallel.
bool closest_axis_parameter(const vec3& origin, const vec3& axis, const ray& r, float& out_s);
bool intersect_plane(const ray& r, const vec3& point, const vec3& normal, vec3& out_hit);
// The angle that turns `from` into `to` about `axis`, counter-clockwise seen from the axis's tip.
float signed_angle(const vec3& from, const vec3& to, const vec3& axis);
// Right-handed rotation about the unit `axis` through the matrix's own origin; keeps the translation.
matrix rotate_about_origin(const matrix& m, const vec3& axis, float angle);

struct drag_state
{
    operation op = operation::translate;
    int axis = -1;
    matrix start_model{};
    vec3 origin;
    vec3 axis_direction;
    float start_parameter = 0.0f;  // translate, scale: where on the axis line the drag began
    vec3 start_vector;             // rotate: from the origin to the grab point, in the ring's plane
    matrix last_result{};          // kept when the ray cannot be used (edge-on plane, parallel axis)
};

// False when the handle cannot be grabbed along this ray (its axis points at the eye).
bool begin_drag(const geometry& g, const matrix& model, int axis, const ray& r, drag_state& out_state);
// The model matrix for the mouse ray now: the grabbed point stays under the mouse. Translate moves
// along the axis, rotate turns about it through the model's origin, scale multiplies the model's own
// axis column by the ratio of the distances from the origin (never below 0.001).
matrix drag_update(drag_state& state, const ray& r);
}  // namespace gizmo
