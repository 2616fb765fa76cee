#pragma once
// Finding the blocks a test looks at: in a saved file's bytes, among a block's children, in a
// variable list, and an instance's ACTOR block by the name it stores.
#include "gamedata/actor_variables.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace support
{
// The bytes up to the first NUL, or all of them, as text.
template <typename Bytes> std::string text_of(const Bytes& bytes)
{
    std::string s;
    for (const std::uint8_t c : bytes)
    {
        if (c == 0)
            break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

// The top-level blocks of an ATR or ATI file's bytes (after their four-byte signature), up to the
// first that cannot be read.
inline std::vector<std::unique_ptr<block>> top_level_blocks(std::vector<std::uint8_t> file)
{
    std::vector<std::unique_ptr<block>> blocks;
    byte_stream stream;
    stream.bytes = std::move(file);
    stream.pos = 4;
    while (stream.remaining() > 1)
    {
        auto b = std::make_unique<block>();
        if (!b->read(stream))
            break;
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// The first child of that name; null when there is none.
inline const block* child_named(const block& parent, const std::string& name)
{
    for (const auto& child : parent.children)
        if (child->name == name)
            return child.get();
    return nullptr;
}

// The first variable of that name; null when there is none or no list.
inline block* variable_named(actor_variables* list, const std::string& name)
{
    if (list == nullptr)
        return nullptr;
    for (const auto& v : list->variables)
        if (v->name == name)
            return v.get();
    return nullptr;
}

// The ACTOR block among `blocks` whose NAME child holds `name`, taken out of the list; null when none does.
inline std::unique_ptr<block> actor_named(std::vector<std::unique_ptr<block>> blocks, const std::string& name)
{
    for (auto& b : blocks)
    {
        if (b->name != "ACTOR")
            continue;
        const block* stored = child_named(*b, "NAME");
        if (stored != nullptr && stored->payload != nullptr && text_of(stored->payload->bytes) == name)
            return std::move(b);
    }
    return nullptr;
}
}  // namespace support
