#pragma once
// The memory editor "Memory Editor": a range of bytes of the open level (a block payload or a
// variable's value) as hex and ASCII, edited in place. Opens on "show_memory_editor" with the range;
// forgets the range when closed.
#include "ui/ui_panel.h"

#include <cstddef>
#include <cstdint>

namespace zveditor
{
class memory_editor : public ui_panel
{
public:
    memory_editor();
    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;

    std::uint8_t* data = nullptr;  // not owned: the open level's bytes
    std::size_t size = 0;
};
}  // namespace zveditor
