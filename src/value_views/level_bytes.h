#pragma once
// Where the memory editor's bytes live: a block of an actor's data, named by a key that is looked up
// again against the open level as it stands whenever the bytes are needed. The key holds the actor
// itself (its instance and definition, weakly), not the position it was selected at, so it goes on
// naming that actor's block whatever is selected later and names nothing once the actor is gone.
// Only game data: what of the open level a lookup reads is handed in, so the lookup runs without the
// application, its window or GL. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class actor_definition;
class actor_instance;
class block;
struct actor_link;

namespace zveditor
{
// Where a block of an actor's data lives, as the sidebar reaches it.
struct level_bytes_key
{
    enum class list
    {
        actor_data,        // the definition's block tree: the instance's, else the level's own
        local_variables,   // the instance's local variables
        global_variables,  // the instance's global variables (its definition's)
    };
    std::weak_ptr<actor_definition> level;       // the open level's definition when the block was chosen
    bool of_instance = false;                    // a placed instance's data, else the level's own
    std::weak_ptr<actor_link> instance;          // that instance: expires when it is deleted or unloaded
    std::weak_ptr<actor_definition> definition;  // the definition whose tree or globals it was (the level's
                                                 // for its own data)
    list in = list::actor_data;
    std::vector<std::size_t> path;               // positions from the tree's root, or in the variable list, down
    std::string name;                            // the block's name
};

// What the sidebar shows at this moment, where a "Raw Data" range is looked for.
struct level_bytes_source
{
    std::shared_ptr<actor_definition> level;  // the open level's definition; null without a level
    actor_instance* instance = nullptr;       // the selected instance; null for none, the level's own
                                              // geometry or an index out of range
};

// The key of the block of the selected actor's data whose payload is the `size` bytes at `data`;
// false when no such block is there (or the range is empty).
bool find_level_bytes(const level_bytes_source& source, const std::uint8_t* data, std::size_t size,
                      level_bytes_key& out_key);

// The block that `key` names now in `open_level` (null without a level): null once another level is
// open, the instance is gone or has another definition, or the path no longer leads to a block of
// that name. What is selected does not matter.
block* resolve_level_bytes(const std::shared_ptr<actor_definition>& open_level, const level_bytes_key& key);
}  // namespace zveditor
