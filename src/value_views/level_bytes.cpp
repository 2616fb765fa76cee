#include "value_views/level_bytes.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/actor_variables.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"

namespace zveditor
{
namespace
{
// The blocks the key's list starts from: the root alone for the tree, every variable for a list.
// `definition` is the instance's, or the level's for its own data (then without an instance).
std::vector<block*> list_of(const actor_definition* definition, actor_instance* instance, level_bytes_key::list in)
{
    std::vector<block*> blocks;
    if (in == level_bytes_key::list::actor_data)
    {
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

bool find_level_bytes(const level_bytes_source& source, const std::uint8_t* data, std::size_t size,
                      level_bytes_key& out_key)
{
    if (data == nullptr || size == 0 || source.level == nullptr)
        return false;
    actor_instance* instance = source.instance;
    const bool of_instance = instance != nullptr && instance->link != nullptr;
    const std::shared_ptr<actor_definition> definition = of_instance ? instance->link->definition : source.level;
    for (const level_bytes_key::list in : {level_bytes_key::list::local_variables,
                                           level_bytes_key::list::global_variables, level_bytes_key::list::actor_data})
    {
        const std::vector<block*> blocks = list_of(definition.get(), instance, in);
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            // The tree's root has no position of its own; a variable's is its place in the list.
            std::vector<std::size_t> path;
            if (in != level_bytes_key::list::actor_data)
                path.push_back(i);
            if (const block* found = find_below(*blocks[i], data, size, path))
            {
                out_key.level = source.level;
                out_key.of_instance = of_instance;
                out_key.instance = of_instance ? std::weak_ptr<actor_link>(instance->link) : std::weak_ptr<actor_link>();
                out_key.definition = definition;
                out_key.in = in;
                out_key.path = std::move(path);
                out_key.name = found->name;
                return true;
            }
        }
    }
    return false;
}

block* resolve_level_bytes(const std::shared_ptr<actor_definition>& open_level, const level_bytes_key& key)
{
    // lock() gives null once that definition is gone, so a new level at the same address never matches.
    if (open_level == nullptr || key.level.lock() != open_level)
        return nullptr;
    actor_instance* instance = nullptr;
    std::shared_ptr<actor_definition> definition = open_level;
    if (key.of_instance)
    {
        // The link goes with its instance, so a deleted instance is never mistaken for a new one
        // that happens to live at the same address.
        const std::shared_ptr<actor_link> link = key.instance.lock();
        if (link == nullptr || link->instance == nullptr || link->definition != key.definition.lock())
            return nullptr;
        instance = link->instance;
        definition = link->definition;
    }
    const std::vector<block*> blocks = list_of(definition.get(), instance, key.in);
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
}  // namespace zveditor
