#pragma once
// The floating panel "Memory Editor": a hex view and editor (the hex_editor kit) over the payload of
// one block of an actor's data (a block of its definition's tree, or one of its local or global
// variables), opened by the sidebar's "Raw Data" buttons through "show_memory_editor" on the
// selected actor. Edits go straight into the bytes.
//
// The panel never keeps the bytes across frames. It keeps where they live (a level_bytes_key, which
// holds the actor itself, not its place in the selection) and looks the block up again through the
// application each time it draws, so it stays on that actor's block whatever is selected later, and
// whatever frees, moves or replaces the bytes meanwhile (the actor deleted, a save rebuilding
// payloads, a reload after a restore, another level) leaves it either the block's current bytes or,
// once the block is no longer found, an empty range. Main thread only.
#include "kits/memory_editor/hex_editor.h"
#include "value_views/level_bytes.h"
#include "panel/ui_panel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zveditor
{
class application;

// Where the sidebar's "Raw Data" ranges come from at this moment: the open level and the selection.
level_bytes_source level_bytes_source_of(const application& app);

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

    // The part of the window's title that the toolkit knows it by, whatever title "Raw Data" gives it.
    static constexpr char window_identity[] = "###memory_editor";

private:
    bool m_has_key = false;  // a "Raw Data" range is open; false after "closed" or for an empty one
    level_bytes_key m_key;
};
}  // namespace zveditor
