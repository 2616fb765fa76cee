#pragma once
// The "Actor Data" section's tree: one block and, when its header is open, everything below it, as
// nested collapsing headers labelled with the block names; leaves show their value (value_editors.h).
// `id` is the block's path identity (owner + "_" + root name, then + "_" + child name per level),
// which the leaf widgets' labels carry.
#include "value_views/value_editors.h"

#include <string>

class block;

namespace zveditor
{

void draw_block_tree(const value_context& values, block* b, const std::string& id, const std::string& owner);
}  // namespace zveditor
