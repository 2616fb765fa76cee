#include "ui/memory_editor.h"

#include <imgui.h>

namespace zveditor
{
bool event_invalidates_level_bytes(const std::string& name)
{
    static const char* const invalidating[] = {
        "level_unloaded", "level_loaded",  "backup_restore_completed", "actor_deleted",
        "actor_added",    "save_level",    "test_level",
    };
    for (const char* candidate : invalidating)
        if (name == candidate)
            return true;
    return false;
}

memory_editor::memory_editor()
{
    title = "Memory Editor";
    open = false;
}

void memory_editor::on_attach()
{
    request_position(50.0f, 50.0f);
}

void memory_editor::forget_range()
{
    data = nullptr;
    size = 0;
    hex_editor::stop_editing(editor);
}

void memory_editor::on_event(event& e)
{
    if (e.name == "opened")
    {
        request_size(800.0f, 600.0f);
    }
    else if (e.name == "closed")
    {
        forget_range();
    }
    else if (e.name == "show_memory_editor")
    {
        if (const auto* request = dynamic_cast<open_memory_editor_event*>(&e))
        {
            title = request->title;
            data = request->size == 0 ? nullptr : request->data;
            size = data == nullptr ? 0 : request->size;
            hex_editor::stop_editing(editor);
            open = true;
        }
    }
    else if (event_invalidates_level_bytes(e.name))
    {
        forget_range();
    }
}

void memory_editor::draw()
{
    hex_editor::draw_contents(editor, data, size, 0);
}
}  // namespace zveditor
