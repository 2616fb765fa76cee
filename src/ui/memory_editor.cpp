/*
 * Keeps the memory editor on one block's bytes through a key, not a pointer. A show request is
 * turned into a level_bytes_key by find_level_bytes over the application's current level and
 * selection. Each draw calls range(), which looks the key up again against the open level before
 * the bytes go to the hex editor. Closing the panel drops the key and stops editing.
 */
#include "ui/memory_editor.h"

#include "app/application.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "scene/level.h"
#include "scene/render_actor.h"

#include <imgui.h>

namespace zveditor
{
// With no open level, both fields stay null. A negative index, or one at or past actors.size(),
// leaves instance null, so only the level's own data can match.
level_bytes_source level_bytes_source_of(const application& app)
{
    level_bytes_source source;
    if (app.level == nullptr)
        return source;
    source.level = app.level->definition;
    const std::int32_t index = app.selected_ids.index;
    if (index >= 0 && static_cast<std::size_t>(index) < app.level->actors.size())
        source.instance = app.level->actors[static_cast<std::size_t>(index)]->instance;
    return source;
}

memory_editor::memory_editor()
{
    title = std::string("Memory Editor") + window_identity;
    open = false;
}

void memory_editor::on_attach()
{
    request_position(50.0f, 50.0f);
}

byte_range memory_editor::range() const
{
    if (!m_has_key || owner == nullptr)
        return {};
    block* found = resolve_level_bytes(owner->level != nullptr ? owner->level->definition : nullptr, m_key);
    // A block whose payload is missing or empty gives the same empty range as a block that is
    // gone.
    if (found == nullptr || found->payload == nullptr || found->payload->bytes.empty())
        return {};
    return {found->payload->bytes.data(), found->payload->bytes.size()};
}

void memory_editor::on_event(event& e)
{
    if (e.name == event_names::opened)
    {
        request_size(800.0f, 600.0f);
    }
    else if (e.name == event_names::closed)
    {
        m_has_key = false;
        m_key = level_bytes_key();
        hex_editor::stop_editing(editor);
    }
    else if (e.name == event_names::show_memory_editor)
    {
        if (const auto* request = dynamic_cast<open_memory_editor_event*>(&e))
        {
            // The toolkit knows a window by its title; the part after "###" alone is its identity, so
            // a new title keeps the window's place and size.
            title = request->title + window_identity;
            m_key = level_bytes_key();
            // The key is false without an owner, or when the range is not found among the selected
            // instance's variables or the definition tree; the panel then opens empty.
            m_has_key = owner != nullptr && find_level_bytes(level_bytes_source_of(*owner), request->data, request->size, m_key);
            hex_editor::stop_editing(editor);
            open = true;
        }
    }
}

void memory_editor::draw()
{
    const byte_range shown = range();
    // Editing stops while the block is gone, before the empty range is drawn.
    if (shown.data == nullptr)
        hex_editor::stop_editing(editor);
    hex_editor::draw_contents(editor, shown.data, shown.size, 0);
}
}  // namespace zveditor
