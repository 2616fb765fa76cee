/*
 * Keeps one process-wide gizmo state that the free functions share, and turns the mouse and the
 * matrices given to manipulate into an in-place change of the model matrix and a picture drawn
 * later. Each frame, begin_frame advances the frame count and ends a drag whose button is up.
 * manipulate then stamps its frame, applies a drag in progress, lays out the handles, hit-tests
 * the mouse and may start a drag. draw_into draws that layout only within the same frame, and
 * is_over and is_using answer only while the last manipulate was this frame or the one before.
 */
#include "kits/gizmo/gizmo.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace gizmo
{
namespace
{
// Indexed by axis, 0 to 2 for x, y and z, the same index pick_handle and the drag's axis use.
constexpr ImU32 axis_colours[3] = {IM_COL32(230, 50, 50, 255), IM_COL32(60, 200, 60, 255),
                                   IM_COL32(60, 100, 240, 255)};
constexpr ImU32 highlight_colour = IM_COL32(255, 215, 0, 255);
constexpr ImU32 centre_colour = IM_COL32(240, 240, 240, 255);
constexpr float line_thickness = 3.0f;

// Frame stamps of 0 read as never, so a manipulate before the first begin_frame counts as none.
struct gizmo_context
{
    screen_rect rect;
    bool enabled = true;
    unsigned frame = 0;                  // counts begin_frame calls
    unsigned last_manipulate_frame = 0;  // frame of the last manipulate, 0 = never
    bool over = false;
    bool dragging = false;
    drag_state drag;
    std::string window;            // the window the gizmo belongs to; empty = any
    geometry laid_out;             // what the last manipulate laid out, for draw_into
    // The axis drawn in highlight_colour; -1 matches no index, so nothing is highlighted.
    int highlighted = -1;
    unsigned laid_out_frame = 0;   // frame of laid_out, 0 = never
};

gizmo_context& context()
{
    // Built on first use and shared by every call, which is why one drag at a time is all the
    // gizmo keeps.
    static gizmo_context instance;
    return instance;
}

matrix to_matrix(const float* values)
{
    matrix m{};
    // `values` must point at 16 floats; they are copied as they stand, column-major.
    std::memcpy(m.data(), values, sizeof(float) * 16);
    return m;
}

ImVec2 to_imvec(const vec2& p)
{
    return {p.x, p.y};
}

// With last_manipulate_frame 5, frames 5 and 6 give true and frame 7 false, since 5 + 1 < 7.
bool fresh(const gizmo_context& c)
{
    // A gizmo not manipulated last frame (nothing selected any more) is neither over nor in use.
    return c.last_manipulate_frame != 0 && c.last_manipulate_frame + 1 >= c.frame;
}

void draw_arrow_head(ImDrawList* list, const vec2& from, const vec2& tip, ImU32 colour)
{
    const float dx = tip.x - from.x, dy = tip.y - from.y;
    // Clamped so that a zero-length axis on screen divides by no zero.
    const float l = std::max(1e-3f, std::hypot(dx, dy));
    const float ux = dx / l, uy = dy / l;
    const float size = 10.0f;
    // The head's base sits 10 px back from the axis end, 10 px wide across it, and its point 4 px
    // beyond the end.
    const ImVec2 base(tip.x - ux * size, tip.y - uy * size);
    list->AddTriangleFilled(ImVec2(tip.x + ux * 4.0f, tip.y + uy * 4.0f),
                            ImVec2(base.x - uy * size * 0.5f, base.y + ux * size * 0.5f),
                            ImVec2(base.x + uy * size * 0.5f, base.y - ux * size * 0.5f), colour);
}

// Whether ImGui finds the gizmo's own window under the mouse (any window when none is named): a
// popup, a menu or another window in front of it takes the mouse there.
bool window_hovered(const gizmo_context& c)
{
    if (c.window.empty())
    {
        return true;
    }
    const ImGuiWindow* hovered = ImGui::GetCurrentContext()->HoveredWindow;
    // The hovered window's root is compared, so a child window inside the named window counts as
    // it.
    return hovered != nullptr && hovered->RootWindow != nullptr && c.window == hovered->RootWindow->Name;
}

void draw(ImDrawList* list, const geometry& g, int highlighted)
{
    if (!g.visible || list == nullptr)
    {
        return;
    }
    for (std::size_t i = 0; i < 3; ++i)
    {
        const ImU32 colour = static_cast<int>(i) == highlighted ? highlight_colour : axis_colours[i];
        if (g.op == operation::rotate)
        {
            if (!g.ring_shown[i])
            {
                continue;
            }
            ImVec2 points[ring_segments];
            for (std::size_t k = 0; k < ring_segments; ++k)
            {
                points[k] = to_imvec(g.ring_pixels[i][k]);
            }
            // The highlighted ring is drawn 4 px thick, the others 2.5 px.
            list->AddPolyline(points, ring_segments, colour, ImDrawFlags_Closed,
                              static_cast<int>(i) == highlighted ? line_thickness + 1.0f : line_thickness - 0.5f);
            continue;
        }
        if (!g.axis_shown[i])
        {
            continue;
        }
        list->AddLine(to_imvec(g.origin_pixel), to_imvec(g.axis_end_pixel[i]), colour, line_thickness);
        if (g.op == operation::translate)
        {
            draw_arrow_head(list, g.origin_pixel, g.axis_end_pixel[i], colour);
        }
        else
        {
            const vec2& end = g.axis_end_pixel[i];
            // Scale handles are 12 px squares centred on each axis end.
            list->AddRectFilled(ImVec2(end.x - 6.0f, end.y - 6.0f), ImVec2(end.x + 6.0f, end.y + 6.0f), colour);
        }
    }
    list->AddCircleFilled(to_imvec(g.origin_pixel), 4.0f, centre_colour);
}
}  // namespace

void begin_frame()
{
    gizmo_context& c = context();
    ++c.frame;
    // A released button, or a missing ImGui context, ends the drag here, so is_using turns false
    // before the next manipulate runs.
    if (c.dragging && (ImGui::GetCurrentContext() == nullptr || !ImGui::GetIO().MouseDown[0]))
    {
        c.dragging = false;
    }
}

void enable(bool enabled)
{
    gizmo_context& c = context();
    c.enabled = enabled;
    if (!enabled)
    {
        // Cleared so that enabling again resumes no old drag.
        c.dragging = false;
        c.over = false;
    }
}

void set_window(const char* window_name)
{
    context().window = window_name != nullptr ? window_name : "";
}

void set_rect(float x, float y, float width, float height)
{
    context().rect = {x, y, width, height};
}

bool is_over()
{
    const gizmo_context& c = context();
    return c.enabled && fresh(c) && (c.over || c.dragging);
}

bool is_using()
{
    const gizmo_context& c = context();
    return c.enabled && fresh(c) && c.dragging;
}

bool manipulate(const float* view, const float* projection, operation op, mode m, float* model_matrix)
{
    gizmo_context& c = context();
    if (!c.enabled || ImGui::GetCurrentContext() == nullptr || c.rect.width <= 0.0f || c.rect.height <= 0.0f)
    {
        // Returning before the stamp leaves the gizmo stale, so is_over and is_using turn false a
        // frame later.
        return false;
    }
    c.last_manipulate_frame = c.frame;
    const matrix view_matrix = to_matrix(view);
    const matrix projection_matrix = to_matrix(projection);
    matrix model = to_matrix(model_matrix);
    // Projection times view, the order for column vectors.
    const matrix view_projection = multiply(projection_matrix, view_matrix);
    const ImGuiIO& io = ImGui::GetIO();
    const vec2 mouse = {io.MousePos.x, io.MousePos.y};
    const ray mouse_line = mouse_ray(view_projection, c.rect, mouse);

    // A drag begun under another operation is dropped, since its drag_state was built for that
    // one.
    if (c.dragging && (!io.MouseDown[0] || c.drag.op != op))
    {
        c.dragging = false;
    }
    bool changed = false;
    if (c.dragging)
    {
        const matrix result = drag_update(c.drag, mouse_line);
        // The matrix is written back only when the drag moved it, so `changed` means a real
        // change.
        if (result != model)
        {
            model = result;
            std::memcpy(model_matrix, model.data(), sizeof(float) * 16);
            changed = true;
        }
    }

    // Laid out after the drag update, so the handles follow the moved model.
    const geometry g = compute_geometry(view_matrix, projection_matrix, model, c.rect, op, m);
    int hovered = -1;
    if (!c.dragging)
    {
        // The rectangle is half-open, right and bottom edges excluded; while dragging no hit test
        // runs, so the drag follows the mouse anywhere.
        const bool inside = mouse.x >= c.rect.x && mouse.y >= c.rect.y && mouse.x < c.rect.x + c.rect.width &&
                            mouse.y < c.rect.y + c.rect.height && window_hovered(c);
        hovered = inside ? pick_handle(g, mouse) : -1;
        if (hovered >= 0 && io.MouseClicked[0])
        {
            // A drag starts only on the frame of the click over a handle, and begin_drag may still
            // refuse it.
            c.dragging = begin_drag(g, model, hovered, mouse_line, c.drag);
        }
    }
    c.over = hovered >= 0 || c.dragging;
    c.laid_out = g;
    // The dragged axis wins over the hovered one.
    c.highlighted = c.dragging ? c.drag.axis : hovered;
    c.laid_out_frame = c.frame;
    return changed;
}

void draw_into(ImDrawList* list)
{
    const gizmo_context& c = context();
    if (c.enabled && c.laid_out_frame != 0 && c.laid_out_frame == c.frame)
    {
        draw(list, c.laid_out, c.highlighted);
    }
}
}  // namespace gizmo
