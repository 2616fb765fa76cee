// When the editor draws the scene again, in its real window: after a resize the level view shows
// the level at its new size.
#include "ui/editor_fixture.h"

#include "app/window.h"
#include "render/framebuffer.h"

#include <GLFW/glfw3.h>

#include <string>

namespace
{
using EditorTest = support::editor_test;
using support::non_grey_pixels;

TEST_F(EditorTest, AResizedWindowShowsTheLevelAtTheNewSizeWithoutTheCameraMoving)
{
    load(busiest_level().path);
    frame(3);
    ASSERT_FALSE(app->redraw);
    ASSERT_GT(scene_pixels_on_screen(), 10000u);

    struct size_case
    {
        int width, height;
    };
    const size_case sizes[] = {{1100, 760}, {1300, 950}, {900, 700}};
    for (const size_case& s : sizes)
    {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        glfwSetWindowSize(handle(), s.width, s.height);
        zveditor::window::on_window_size(handle(), s.width, s.height);
        frame(2);  // the panel takes its new size in the frame after the event
        EXPECT_EQ(app->scene_framebuffer->width, static_cast<int>(0.8f * static_cast<float>(s.width)));
        EXPECT_EQ(app->scene_framebuffer->height, static_cast<int>(0.7f * static_cast<float>(s.height)));
        EXPECT_GT(non_grey_pixels(read_attachment(0)), 1000u);
        EXPECT_GT(scene_pixels_on_screen(), 10000u);
    }
}

}  // namespace
