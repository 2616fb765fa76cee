#pragma once
// Where the memory editor's bytes live: a block of the selected actor's data, named by a key that is
// looked up again against the open level as it stands whenever the bytes are needed. Only game data:
// what of the open level a lookup reads is handed in (level_bytes_source), so the lookup runs without
// the application, its window or GL. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class actor_definition;
class actor_instance;
class block;

namespace zveditor
{
// Where a block of the selected actor's data lives, as the sidebar reaches it.
struct level_bytes_key
{
    enum class list
    {
        actor_data,        // the definition's block tree: the selected instance's, else the level's own
        local_variables,   // the selected instance's local variables
        global_variables,  // the selected instance's global variables
    };
    std::weak_ptr<actor_definition> level;  // the open level's definition when the block was chosen
    std::int32_t actor = -1;                // the selected render object then (-1: none)
    list in = list::actor_data;
    std::vector<std::size_t> path;          // positions from the tree's root, or in the variable list, down
    std::string name;                       // the block's name
};

// What a lookup reads of the open level at this moment.
struct level_bytes_source
{
    std::shared_ptr<actor_definition> level;  // the open level's definition; null without a level
    std::int32_t actor = -1;                  // the selected render object (-1: none)
    actor_instance* instance = nullptr;       // its instance; null for none, the level's own geometry or
                                              // an index out of range
};

// The key of the block of the selected actor's data whose payload is the `size` bytes at `data`;
// false when no such block is there (or the range is empty).
bool find_level_bytes(const level_bytes_source& source, const std::uint8_t* data, std::size_t size,
                      level_bytes_key& out_key);

// The block that `key` names now: null when the open level or the selection has changed since, or
// the path no longer leads to a block of that name.
block* resolve_level_bytes(const level_bytes_source& source, const level_bytes_key& key);
}  // namespace zveditor
