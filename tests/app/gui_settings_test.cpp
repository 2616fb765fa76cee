// The GUI's saved window layout ("imgui.ini") is read as every other file: a saved layout comes
// back, and what stands there that is no regular file is left out at once, the first frame going on
// with a fresh layout instead of waiting on a pipe or reading a device without end.
#include "app/window.h"
#include "support/headless_gui.h"
#include "support/log_capture.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>
#include <string>

namespace
{
// A frame of the headless GUI that shows the window "Probe" and gives its position.
ImVec2 probe_position()
{
    ImGui::NewFrame();
    ImGui::Begin("Probe");
    const ImVec2 position = ImGui::GetWindowPos();
    ImGui::End();
    ImGui::Render();
    return position;
}
}  // namespace

TEST(GuiSettingsTest, ASavedLayoutComesBack)
{
    support::temp_dir dir;
    const std::string path = (dir.path() / "imgui.ini").string();
    std::ofstream(path) << "[Window][Probe]\nPos=123,45\nSize=200,100\nCollapsed=0\n";
    support::headless_gui gui(800, 600);
    ImGui::GetIO().IniFilename = path.c_str();
    support::log_capture log;
    zveditor::read_gui_settings();
    const ImVec2 position = probe_position();
    EXPECT_EQ(position.x, 123.0f);
    EXPECT_EQ(position.y, 45.0f);
    EXPECT_TRUE(log.messages().empty());
    ImGui::GetIO().IniFilename = nullptr;  // nothing is written back over the test's file
}

TEST(GuiSettingsTest, WhatIsNoReadableFileLeavesAFreshLayoutWithoutWaiting)
{
    for (const support::special_file kind : support::special_files)
    {
        SCOPED_TRACE(support::describe(kind));
        support::temp_dir dir;
        const std::filesystem::path path = dir.path() / "imgui.ini";
        support::make_special_file(path, kind, {'[', 'W'});
        const std::string text = path.string();
        support::log_capture log;
        // The first frame is where the toolkit would read the file itself.
        EXPECT_TRUE(support::finishes_unaided(path, [&] {
            support::headless_gui gui(800, 600);
            ImGui::GetIO().IniFilename = text.c_str();
            zveditor::read_gui_settings();
            probe_position();
            ImGui::GetIO().IniFilename = nullptr;
        }));
        EXPECT_EQ(log.messages().size(), 1u);
        ASSERT_FALSE(log.messages().empty());
        EXPECT_EQ(log.messages()[0].rfind("WARNING: " + text + " cannot be read (", 0), 0u) << log.messages()[0];
    }
}
