#include "ui/memory_editor.h"

#include "app/application.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/actor_variables.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "scene/level.h"
#include "scene/render_actor.h"

#include <imgui.h>

namespace zveditor
{
namespace
{
// The selected actor's instance; null for none, the level's own geometry or an index out of range.
actor_instance* selected_instance(const application& app)
{
    const std::int32_t index = app.selected_ids.index;
    if (app.level == nullptr || index < 0 || static_cast<std::size_t>(index) >= app.level->actors.size())
        return nullptr;
    return app.level->actors[static_cast<std::size_t>(index)]->instance;
}

// The blocks the key's list starts from: the root alone for the tree, every variable for a list.
std::vector<block*> list_of(const application& app, level_bytes_key::list in)
{
    actor_instance* instance = selected_instance(app);
    std::vector<block*> blocks;
    if (in == level_bytes_key::list::actor_data)
    {
        const actor_definition* definition = nullptr;
        if (instance != nullptr && instance->link != nullptr)
            definition = instance->link->definition.get();
        else if (app.level != nullptr)
            definition = app.level->definition.get();
        if (definition != nullptr && definition->root != nullptr)
            blocks.push_back(definition->root.get());
        return blocks;
    }
    actor_variables* variables = nullptr;
    if (instance != nullptr)
        variables = in == level_bytes_key::list::local_variables ? instance->local_variables()
                                                                 : instance->global_variables();
    if (variables != nullptr)
        for (const std::unique_ptr<block>& variable : variables->variables)
            blocks.push_back(variable.get());
    return blocks;
}

bool holds(const block& b, const std::uint8_t* data, std::size_t size)
{
    return b.payload != nullptr && !b.payload->bytes.empty() && b.payload->bytes.data() == data &&
           b.payload->bytes.size() == size;
}

// Depth first below `b`; on a find, `path` leads from `b` to the block.
const block* find_below(const block& b, const std::uint8_t* data, std::size_t size, std::vector<std::size_t>& path)
{
    if (holds(b, data, size))
        return &b;
    for (std::size_t i = 0; i < b.children.size(); ++i)
    {
        path.push_back(i);
        if (const block* found = find_below(*b.children[i], data, size, path))
            return found;
        path.pop_back();
    }
    return nullptr;
}
}  // namespace

bool find_level_bytes(const application& app, const std::uint8_t* data, std::size_t size, level_bytes_key& out_key)
{
    if (data == nullptr || size == 0 || app.level == nullptr || app.level->definition == nullptr)
        return false;
    for (const level_bytes_key::list in : {level_bytes_key::list::local_variables,
                                           level_bytes_key::list::global_variables, level_bytes_key::list::actor_data})
    {
        const std::vector<block*> blocks = list_of(app, in);
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            // The tree's root has no position of its own; a variable's is its place in the list.
            std::vector<std::size_t> path;
            if (in != level_bytes_key::list::actor_data)
                path.push_back(i);
            if (const block* found = find_below(*blocks[i], data, size, path))
            {
                out_key.level = app.level->definition;
                out_key.actor = app.selected_ids.index;
                out_key.in = in;
                out_key.path = std::move(path);
                out_key.name = found->name;
                return true;
            }
        }
    }
    return false;
}

block* resolve_level_bytes(const application& app, const level_bytes_key& key)
{
    // lock() gives null once that definition is gone, so a new level at the same address never matches.
    if (app.level == nullptr || app.level->definition == nullptr || key.level.lock() != app.level->definition ||
        app.selected_ids.index != key.actor)
        return nullptr;
    const std::vector<block*> blocks = list_of(app, key.in);
    std::size_t step = 0;
    block* current = nullptr;
    if (key.in == level_bytes_key::list::actor_data)
    {
        current = blocks.empty() ? nullptr : blocks.front();
    }
    else
    {
        if (key.path.empty() || key.path.front() >= blocks.size())
            return nullptr;
        current = blocks[key.path.front()];
        step = 1;
    }
    for (; current != nullptr && step < key.path.size(); ++step)
        current = key.path[step] < current->children.size() ? current->children[key.path[step]].get() : nullptr;
    return current != nullptr && current->name == key.name ? current : nullptr;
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

byte_range memory_editor::range() const
{
    if (!m_has_key || owner == nullptr)
        return {};
    block* found = resolve_level_bytes(*owner, m_key);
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
            title = request->title;
            m_key = level_bytes_key();
            m_has_key = owner != nullptr && find_level_bytes(*owner, request->data, request->size, m_key);
            hex_editor::stop_editing(editor);
            open = true;
        }
    }
}

void memory_editor::draw()
{
    const byte_range shown = range();
    if (shown.data == nullptr)
        hex_editor::stop_editing(editor);
    hex_editor::draw_contents(editor, shown.data, shown.size, 0);
}
}  // namespace zveditor
