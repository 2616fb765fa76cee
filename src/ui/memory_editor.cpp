#include "ui/memory_editor.h"

#include "core/application.h"

namespace zveditor
{
memory_editor::memory_editor()
{
    title = "Memory Editor";
    open = false;
}

void memory_editor::on_attach()
{
    request_position(50.0f, 50.0f);
}

void memory_editor::on_event(event& e)
{
    if (e.name == "opened")
    {
        request_size(800.0f, 600.0f);
    }
    else if (e.name == "closed")
    {
        data = nullptr;
        size = 0;
    }
    else if (e.name == "show_memory_editor")
    {
        if (const auto* request = dynamic_cast<open_memory_editor_event*>(&e))
        {
            title = request->title;
            data = request->data;
            size = request->size;
            open = true;
        }
    }
}

void memory_editor::draw()
{
}
}  // namespace zveditor
