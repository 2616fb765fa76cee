// The hex editor kit in a headless ImGui context: clicks and keys are injected through ImGui's IO,
// as a platform back end would feed them.
#include "kits/memory_editor/hex_editor.h"
#include "support/headless_gui.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
constexpr int key_left = support::gui_key_left, key_right = support::gui_key_right, key_down = support::gui_key_down,
              key_up = support::gui_key_up, key_escape = support::gui_key_escape;

class HexEditorTest : public testing::Test
{
protected:
    support::headless_gui m_gui{900.0f, 700.0f};

    // Lays the window out once, so its position and the cells are known.
    void SetUp() override { frame(); }

    // One GUI frame drawing the editor over [bytes, bytes + size).
    void frame()
    {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(800.0f, 600.0f));
        ImGui::Begin("hex", nullptr, ImGuiWindowFlags_NoTitleBar);
        hex_editor::draw_contents(m_editor, m_size == 0 ? nullptr : m_memory.data() + guard, m_size);
        ImGui::End();
        ImGui::Render();
    }

    ImVec2 hex_cell(std::size_t offset) const
    {
        const hex_editor::layout& l = m_editor.last_layout;
        const std::size_t row = offset / 16, column = offset % 16;
        const float y = l.origin_y + static_cast<float>(row) * l.line_height +
                        static_cast<float>(row / 8) * l.group_gap + l.line_height * 0.5f;
        return ImVec2(l.origin_x + l.cell_width * static_cast<float>(column) + l.glyph_width, y);
    }

    void click(ImVec2 at)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }

    void type(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c)
        {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(*c));
            frame();
        }
    }

    void press(int key)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        frame();
        io.KeysDown[key] = false;
        frame();
    }

    std::uint8_t& byte(std::size_t offset) { return m_memory[guard + offset]; }

    // Guard bytes on both sides of the range show any write outside it.
    static constexpr std::size_t guard = 16;
    std::vector<std::uint8_t> m_memory = std::vector<std::uint8_t>(guard + 300 + guard, 0xEE);
    std::size_t m_size = 300;
    hex_editor::state m_editor;

    void expect_guards_untouched()
    {
        for (std::size_t i = 0; i < guard; ++i)
        {
            EXPECT_EQ(m_memory[i], 0xEE) << "before the range, " << i;
            EXPECT_EQ(m_memory[guard + m_size + i], 0xEE) << "after the range, " << i;
        }
    }
};
}  // namespace

TEST_F(HexEditorTest, ClickAByteAndTypeTwoHexDigits)
{
    click(hex_cell(18));
    EXPECT_EQ(m_editor.editing_address, 18u);
    type("7");
    EXPECT_EQ(byte(18), 0xEE) << "one digit writes nothing yet";
    type("f");
    EXPECT_EQ(byte(18), 0x7F);
    EXPECT_EQ(m_editor.editing_address, 19u) << "the edit moves on to the next byte";
    type("zA0");  // a character that is no hex digit is ignored
    EXPECT_EQ(byte(19), 0xA0);
    EXPECT_EQ(byte(17), 0xEE);
    EXPECT_EQ(byte(20), 0xEE);
    expect_guards_untouched();
}

TEST_F(HexEditorTest, CursorKeysMoveWithinTheRange)
{
    click(hex_cell(0));
    press(key_right);
    EXPECT_EQ(m_editor.editing_address, 1u);
    press(key_down);
    EXPECT_EQ(m_editor.editing_address, 17u);
    press(key_left);
    EXPECT_EQ(m_editor.editing_address, 16u);
    press(key_up);
    EXPECT_EQ(m_editor.editing_address, 0u);
    press(key_up);
    press(key_left);
    EXPECT_EQ(m_editor.editing_address, 0u) << "no move before the first byte";

    // The last byte: moving right stays, and typing fills it without stepping past the range.
    m_editor.goto_address = m_size - 1;
    frame();
    EXPECT_EQ(m_editor.editing_address, m_size - 1);
    press(key_right);
    press(key_down);
    EXPECT_EQ(m_editor.editing_address, m_size - 1);
    type("1234");
    EXPECT_EQ(byte(m_size - 1), 0x34);
    expect_guards_untouched();

    press(key_escape);
    EXPECT_EQ(m_editor.editing_address, hex_editor::none);
}

TEST_F(HexEditorTest, AnEditedByteHoldsTheKeyboardAsATextFieldDoes)
{
    // The application keeps letters typed into a text field from its own shortcuts (the view's a
    // and d fly the camera); the GUI's text-input flag is how it knows.
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
    click(hex_cell(4));
    EXPECT_TRUE(ImGui::GetIO().WantTextInput);
    type("a");
    EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "between the two digits of a byte";
    press(key_escape);
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);

    m_editor.read_only = true;  // a byte only marked takes no typing
    click(hex_cell(4));
    frame();
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
}

TEST_F(HexEditorTest, RowsStandInGroupsOfEightWithAGap)
{
    const hex_editor::layout& l = m_editor.last_layout;
    ASSERT_GT(l.group_gap, 0.0f);
    click(hex_cell(8 * 16 + 3));  // the first row of the second group lies one gap lower
    EXPECT_EQ(m_editor.editing_address, 8u * 16u + 3u);

    // A click into the gap between rows 7 and 8 picks no byte.
    const ImVec2 in_gap(hex_cell(3).x, l.origin_y + 8.0f * l.line_height + l.group_gap * 0.5f);
    click(in_gap);
    EXPECT_EQ(m_editor.editing_address, hex_editor::none);

    // The ASCII column picks the same bytes as the hex column.
    click(ImVec2(l.ascii_x + l.glyph_width * 5.5f, hex_cell(32).y));
    EXPECT_EQ(m_editor.editing_address, 37u);
}

TEST_F(HexEditorTest, ReadOnlyShowsButNeverWrites)
{
    m_editor.read_only = true;
    click(hex_cell(5));
    type("ff00");
    for (std::size_t i = 0; i < m_size; ++i)
        ASSERT_EQ(byte(i), 0xEE) << i;
}

TEST_F(HexEditorTest, AShorterRangeDropsAnEditPastItsEnd)
{
    click(hex_cell(200));
    ASSERT_EQ(m_editor.editing_address, 200u);
    m_size = 10;
    frame();
    EXPECT_EQ(m_editor.editing_address, hex_editor::none);
    type("12");
    expect_guards_untouched();
    for (std::size_t i = 0; i < 300; ++i)
        ASSERT_EQ(byte(i), 0xEE) << i;

    m_size = 0;  // an empty range draws and accepts nothing
    click(hex_cell(0));
    EXPECT_EQ(m_editor.editing_address, hex_editor::none);
}

TEST_F(HexEditorTest, ZeroBytesAreGreyed)
{
    // The vertices drawn in the greyed text colour: none while no byte is 0, some once bytes are.
    const auto grey_vertices = [] {
        const ImU32 grey = ImGui::GetColorU32(ImGuiCol_TextDisabled);
        int count = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
                count += v.col == grey ? 1 : 0;
        return count;
    };
    frame();
    EXPECT_EQ(grey_vertices(), 0);
    for (std::size_t i = 0; i < 4; ++i)
        byte(i) = 0;
    frame();
    EXPECT_GT(grey_vertices(), 0);
    m_editor.grey_out_zeroes = false;
    frame();
    EXPECT_EQ(grey_vertices(), 0);
}
