/*
 * Draws a block and its descendants recursively as collapsing headers, with leaf values drawn by
 * draw_block_value. The id grows by each child's name at every level. Every call indents by 10 px
 * on entry and unindents on every exit path, so the indent follows the tree's depth.
 */
#include "value_views/block_tree.h"

#include "gamedata/block.h"
#include "value_views/value_editors.h"

#include <imgui.h>

namespace zveditor
{
void draw_block_tree(const value_context& values, block* b, const std::string& id, const std::string& owner)
{
    ImGui::Indent(10.0f);
    if (b == nullptr)
    {
        ImGui::TextUnformatted("No data. Please report this with a screenshot");
        ImGui::Unindent(10.0f);
        return;
    }
    if (ImGui::CollapsingHeader(b->name.c_str()))
    {
        ImGui::Indent(10.0f);
        if (b->children.empty())
        {
            draw_block_value(values, *b, id, owner);
        }
        else
        {
            // Only children flagged by repeated_names get their index pushed as an ID scope.
            // Headers with the same label then stay distinct, while uniquely named children keep
            // IDs that do not depend on their position.
            const std::vector<bool> repeated = repeated_names(b->children);
            for (std::size_t i = 0; i < b->children.size(); ++i)
            {
                block* child = b->children[i].get();
                if (repeated[i])
                    ImGui::PushID(static_cast<int>(i));
                draw_block_tree(values, child, id + "_" + child->name, owner);
                if (repeated[i])
                    ImGui::PopID();
            }
        }
        ImGui::Unindent(10.0f);
    }
    ImGui::Unindent(10.0f);
}
}  // namespace zveditor
