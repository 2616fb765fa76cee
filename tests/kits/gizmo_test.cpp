// The gizmo front end, driven through a headless ImGui context with synthetic mouse input.
#include "kits/gizmo/gizmo.h"
#include "kits/gizmo_test_view.h"
#include "support/headless_gui.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace
{
class GizmoTest : public testing::Test
{
protected:
    support::headless_gui m_gui{800.0f, 600.0f};

    void TearDown() override
    {
        gizmo::enable(true);
        gizmo::set_window(nullptr);
    }

    // One GUI frame with the mouse at `mouse`; returns whether manipulate changed the matrix. The
    // gizmo is drawn into the window "View" that fills the display, without a background of its
    // own; a `cover` window, when asked for, stands in front of it at (350, 250) to (650, 350).
    bool frame(float x, float y, bool down, gizmo::operation op = gizmo::operation::translate, bool cover = false)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        gizmo::begin_frame();
        gizmo::enable(true);
        gizmo::set_rect(0.0f, 0.0f, 800.0f, 600.0f);
        const bool changed = gizmo::manipulate(m_view.data(), m_projection.data(), op, gizmo::mode::world,
                                               m_model.data());
        m_vertices_before_drawing = 0;
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(800.0f, 600.0f));
        ImGui::Begin("View", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                          ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImDrawList* list = ImGui::GetWindowDrawList();
        m_vertices_before_drawing = list->VtxBuffer.Size;
        gizmo::draw_into(list);
        m_drawn_vertices = list->VtxBuffer.Size - m_vertices_before_drawing;
        ImGui::End();
        if (cover)
        {
            ImGui::SetNextWindowPos(ImVec2(350.0f, 250.0f));
            ImGui::SetNextWindowSize(ImVec2(300.0f, 100.0f));
            ImGui::Begin("Cover", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::End();
        }
        ImGui::Render();
        m_foreground_vertices = ImGui::GetForegroundDrawList()->VtxBuffer.Size;
        return changed;
    }

    float origin_pixel_x() const
    {
        gizmo::vec2 pixel;
        EXPECT_TRUE(gizmo::project_to_screen(gizmo::multiply(m_projection, m_view), support::test_rect,
                                             gizmo::translation_of(m_model), pixel));
        return pixel.x;
    }

    gizmo::matrix m_view = support::test_view();
    gizmo::matrix m_projection = support::test_projection();
    gizmo::matrix m_model = support::identity();
    int m_vertices_before_drawing = 0;
    int m_drawn_vertices = 0;       // what draw_into added to the window's list
    int m_foreground_vertices = 0;  // what reached the foreground list, which is above every window
};
}  // namespace

TEST_F(GizmoTest, TranslateDragFollowsTheMouse)
{
    const float grab_x = 400.0f + 0.6f * gizmo::handle_length_fraction * 600.0f;
    EXPECT_FALSE(frame(100.0f, 100.0f, false));
    EXPECT_FALSE(gizmo::is_over());
    EXPECT_GT(m_drawn_vertices, 0);  // drawn into the list it was given
    EXPECT_EQ(m_foreground_vertices, 0);  // and nowhere above the other windows

    EXPECT_FALSE(frame(grab_x, 301.0f, false));
    EXPECT_TRUE(gizmo::is_over());
    EXPECT_FALSE(gizmo::is_using());

    EXPECT_FALSE(frame(grab_x, 301.0f, true));  // the press grabs the x arrow
    EXPECT_TRUE(gizmo::is_using());

    for (int step = 1; step <= 5; ++step)
    {
        EXPECT_TRUE(frame(grab_x + 20.0f * static_cast<float>(step), 301.0f + 3.0f * static_cast<float>(step), true));
        EXPECT_NEAR(origin_pixel_x(), 400.0f + 20.0f * static_cast<float>(step), 0.5f) << "step " << step;
    }
    EXPECT_GT(m_model[12], 0.0f);
    EXPECT_EQ(m_model[13], 0.0f);
    EXPECT_EQ(m_model[14], 0.0f);
    EXPECT_TRUE(gizmo::is_using());

    // Release: the drag ends and later moves leave the matrix alone.
    const gizmo::matrix released = m_model;
    EXPECT_FALSE(frame(grab_x + 100.0f, 301.0f, false));
    EXPECT_FALSE(gizmo::is_using());
    EXPECT_FALSE(frame(grab_x + 200.0f, 301.0f, false));
    EXPECT_EQ(m_model, released);
}

TEST_F(GizmoTest, PressAwayFromTheHandlesDoesNothing)
{
    EXPECT_FALSE(frame(600.0f, 500.0f, false));
    EXPECT_FALSE(frame(600.0f, 500.0f, true));
    EXPECT_FALSE(gizmo::is_using());
    EXPECT_FALSE(frame(500.0f, 300.0f, true));  // dragging onto a handle grabs nothing either
    EXPECT_FALSE(gizmo::is_using());
    EXPECT_EQ(m_model, support::identity());
}

TEST_F(GizmoTest, DisabledOrUnusedGizmoIsNotOver)
{
    const float grab_x = 400.0f + 0.6f * gizmo::handle_length_fraction * 600.0f;
    frame(grab_x, 300.0f, false);
    EXPECT_TRUE(gizmo::is_over());
    gizmo::enable(false);
    EXPECT_FALSE(gizmo::is_over());
    gizmo::enable(true);

    // Two frames without manipulate (nothing selected): the old hover no longer counts.
    for (int i = 0; i < 2; ++i)
    {
        ImGui::NewFrame();
        gizmo::begin_frame();
        ImGui::Render();
    }
    EXPECT_FALSE(gizmo::is_over());
}

TEST_F(GizmoTest, HandleUnderAnotherWindowIsNeitherHoveredNorGrabbed)
{
    // The x arrow runs from (400, 300) to the right, through the cover window.
    const float grab_x = 400.0f + 0.6f * gizmo::handle_length_fraction * 600.0f;
    gizmo::set_window("View");
    // The GUI finds the window under the mouse from the windows of the frame before.
    frame(grab_x, 301.0f, false);
    frame(grab_x, 301.0f, false);
    EXPECT_TRUE(gizmo::is_over()) << "nothing covers the handle yet";

    frame(grab_x, 301.0f, false, gizmo::operation::translate, true);
    frame(grab_x, 301.0f, false, gizmo::operation::translate, true);
    EXPECT_FALSE(gizmo::is_over());
    EXPECT_FALSE(frame(grab_x, 301.0f, true, gizmo::operation::translate, true));
    EXPECT_FALSE(gizmo::is_using());
    EXPECT_FALSE(frame(grab_x + 60.0f, 301.0f, true, gizmo::operation::translate, true));
    EXPECT_EQ(m_model, support::identity());

    // Without a window named the gizmo takes the mouse wherever it is.
    gizmo::set_window(nullptr);
    frame(grab_x, 301.0f, false, gizmo::operation::translate, true);
    EXPECT_TRUE(gizmo::is_over());
}

TEST_F(GizmoTest, DrawsNothingInAFrameWithoutManipulate)
{
    frame(100.0f, 100.0f, false);
    ASSERT_GT(m_drawn_vertices, 0);
    // A frame in which nothing is selected: no manipulate, so the old handles are not drawn again.
    ImGui::NewFrame();
    gizmo::begin_frame();
    ImGui::Begin("View");
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int before = list->VtxBuffer.Size;
    gizmo::draw_into(list);
    EXPECT_EQ(list->VtxBuffer.Size, before);
    ImGui::End();
    ImGui::Render();
}
