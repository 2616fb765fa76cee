#pragma once
// The floating panel "Memory Editor": a hex view and editor (the hex_editor kit) over the payload of
// one block of the selected actor's data (a block of its definition's tree, or one of its local or
// global variables), opened by the sidebar's "Raw Data" buttons through "show_memory_editor". Edits
// go straight into the bytes.
//
// The panel never keeps the bytes across frames. It keeps where they live (a level_bytes_key) and
// looks the block up again through the application each time it draws, so whatever frees, moves or
// replaces them meanwhile (an actor deleted, a save rebuilding payloads, a reload after a restore,
// another level) leaves it either the block's current bytes or, once the block is no longer found,
// an empty range. Main thread only.
#include "kits/memory_editor/hex_editor.h"
#include "ui/ui_panel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class actor_definition;
class block;

namespace zveditor
{
class application;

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

// The key of the block of the selected actor's data whose payload is the `size` bytes at `data`;
// false when no such block is there (or the range is empty).
bool find_level_bytes(const application& app, const std::uint8_t* data, std::size_t size, level_bytes_key& out_key);

// The block that `key` names now: null when the open level or the selection has changed since, or
// the path no longer leads to a block of that name.
block* resolve_level_bytes(const application& app, const level_bytes_key& key);

struct byte_range
{
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

class memory_editor : public ui_panel
{
public:
    memory_editor();
    ~memory_editor() override = default;

    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;

    // The bytes the panel shows at this moment, looked up afresh; empty when the block is gone. Valid
    // only until the application next runs anything.
    byte_range range() const;

    hex_editor::state editor;

private:
    bool m_has_key = false;  // a "Raw Data" range is open; false after "closed" or for an empty one
    level_bytes_key m_key;
};
}  // namespace zveditor
