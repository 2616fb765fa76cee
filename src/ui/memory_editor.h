#pragma once
// The floating panel "Memory Editor": a hex view and editor (the hex_editor kit) over a byte range of
// the open level's data, a block payload or an actor variable's value, opened by the sidebar's
// "Raw Data" buttons through "show_memory_editor". Edits go straight into the bytes.
//
// The range is borrowed and nothing owns it on the panel's behalf, so the panel lets go of it on
// every event after which the bytes may have been freed or moved: a level unloaded or loaded (also
// the reload after a backup restore), an actor deleted or added (duplicating writes the source's
// variables into their blocks), a save or a test run (both rebuild ACTOR_VARIABLES children and write
// text edits into payloads, which may grow them). After that it shows an empty range until the next
// "Raw Data" button is pressed. Main thread only.
#include "kits/memory_editor/hex_editor.h"
#include "ui/ui_panel.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zveditor
{
class memory_editor : public ui_panel
{
public:
    memory_editor();
    ~memory_editor() override = default;

    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;

    std::uint8_t* data = nullptr;  // not owned: the open level's bytes; null when the range is let go
    std::size_t size = 0;
    hex_editor::state editor;

private:
    void forget_range();
};

// Whether the bytes a memory editor may point at can be freed or moved by the event of this name.
bool event_invalidates_level_bytes(const std::string& name);
}  // namespace zveditor
