/*
 * Changes which actors an instances file places, in memory. New ACTOR blocks go before the first
 * top-level block that is not an ACTOR block. insert_block and delete_actor_instance shift every
 * instance's block_index so that each still names its own block. A new or copied block is written
 * with write(nullptr) before insertion, so a block too large fails before the file changes.
 * add_instance then builds the instance paired with it. Duplicating first writes the source
 * instance back to its block, so the clone carries its edits.
 */
#include "gamedata/instance_editing.h"

#include "log/log.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/paths.h"

#include <algorithm>
#include <string>

namespace
{
// Index of the first top-level block that is not an ACTOR block, or the end.
std::int32_t insertion_position(const actor_instances_file& file)
{
    // Example: blocks ACTOR, ACTOR, ENV give 2; three ACTOR blocks give 3; an empty file gives 0.
    for (std::size_t i = 0; i < file.blocks.size(); ++i)
    {
        if (file.blocks[i]->name != "ACTOR")
            return static_cast<std::int32_t>(i);
    }
    return static_cast<std::int32_t>(file.blocks.size());
}

void insert_block(actor_instances_file& file, std::int32_t at, std::unique_ptr<block> b)
{
    for (std::unique_ptr<actor_instance>& i : file.instances)
    {
        // The comparison is >= because the block at `at` moves down with everything after it: an
        // instance at 2 with at = 2 becomes 3.
        if (i->block_index >= at)
            ++i->block_index;
    }
    file.blocks.insert(file.blocks.begin() + at, std::move(b));
}

// The file name of a definition's path without its extension; only '/' separates.
std::string instance_name_for(const std::string& file_path)
{
    std::string name = last_component(file_path);
    // Only the last dot counts: "crate.old.atr" gives "crate.old", and a name without a dot stays
    // whole.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::unique_ptr<block> vec3_block(std::int32_t type, float a, float b, float c)
{
    std::unique_ptr<block> out = block::create(type);
    out->payload->put_f32(a);
    out->payload->put_f32(b);
    out->payload->put_f32(c);
    // Rewinds the cursor after the three puts so that the payload is read from its first float.
    out->payload->pos = 0;
    return out;
}

std::uint32_t id_value(const block& id_block)
{
    // The duplicate's search also takes 4-byte IDs, unlike loading; any other size counts as 0.
    const std::size_t size = id_block.payload->bytes.size();
    // A 2-byte payload reads as a little-endian 16-bit value; a 3-byte or empty payload gives 0.
    return size == 1 || size == 2 || size == 4 ? little_endian_at(id_block.payload->bytes, 0, size) : 0;
}
}  // namespace

actor_instance* create_actor_instance(actor_instances_file* file, actor_definition* definition)
{
    if (file == nullptr || definition == nullptr)
        return nullptr;
    log_message("Creating actor instance block...\n");
    std::unique_ptr<block> actor = block::create(block_types::actor);
    log_message("Writing path to .atr file\n");
    actor->post_header_string = definition->root_path;

    const std::uint16_t id = file->next_actor_id();
    const std::int32_t at = insertion_position(*file);

    log_message("Creating actor instance ID block with ID: %d\n", id);
    std::unique_ptr<block> id_block = block::create(block_types::id);
    // Creation passes largest_new_one_byte_id, where duplication passes largest_one_byte_id.
    put_actor_id(*id_block, id, largest_new_one_byte_id);
    actor->children.push_back(std::move(id_block));

    // The name comes from file_path, so ".../crate.atr" gives "crate"; root_path, stored after the
    // block header, is a separate field.
    const std::string name = instance_name_for(definition->file_path);
    log_message("Creating actor instance NAME block with name: %s\n", name.c_str());
    std::unique_ptr<block> name_block = block::create(block_types::name);
    name_block->payload->put_string(name);
    name_block->payload->pos = 0;
    actor->children.push_back(std::move(name_block));

    log_message("Creating actor instance POS block with position 0, 0, 0\n");
    actor->children.push_back(vec3_block(block_types::pos, 0.0f, 0.0f, 0.0f));
    log_message("Creating actor instance ROT block with rotation 0, 0, 0\n");
    actor->children.push_back(vec3_block(block_types::rot, 0.0f, 0.0f, 0.0f));
    log_message("Creating actor instance SCALE block with scale 1, 1, 1\n");
    actor->children.push_back(vec3_block(block_types::scale, 1.0f, 1.0f, 1.0f));
    log_message("Creating actor instance ACTOR_VARIABLES block\n");
    actor->children.push_back(block::create(block_types::actor_variables));

    log_message("Serializing actor instance block data...\n");
    // A block too large for its header fails to write (and says so); inserted anyway, it would make
    // the file unsavable.
    if (!actor->write(nullptr))
        return nullptr;
    log_message("Inserting actor instance block at the end of the instance block list\n");
    insert_block(*file, at, std::move(actor));
    log_message("Processing new actor instance block...\n");
    return file->add_instance(at);
}

actor_instance* duplicate_actor_instance(actor_instances_file* file, actor_instance* instance)
{
    if (file == nullptr || instance == nullptr)
        return nullptr;
    log_message("Finding actor instance block for actor with ID %d...\n", static_cast<int>(instance->id));

    std::int32_t source = -1;
    // The check on `source < 0` ends the outer loop once the inner break has set it, so the first
    // ACTOR block with a matching ID child wins.
    for (std::size_t i = 0; i < file->blocks.size() && source < 0; ++i)
    {
        const block& b = *file->blocks[i];
        if (b.name != "ACTOR")
            continue;
        for (const std::unique_ptr<block>& child : b.children)
        {
            // The payload is tested first because id_value reads through it.
            if (child->name == "ID" && child->payload && id_value(*child) == instance->id)
            {
                source = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    if (source < 0)
    {
        log_message("Actor instance block to duplicate not found?\n");
        return nullptr;
    }

    log_message("Found actor instance block at position %d\n", source);
    log_message("Saving modifications to instance block %d\n", source);
    // A copy of a block that did not take its instance's edits would not be the instance it claims.
    if (!file->write_instance(source))
        return nullptr;

    log_message("Cloning source actor instance block\n");
    // The clone is taken from the block just written back, so it holds the instance's current
    // values.
    std::unique_ptr<block> copy = block::clone(*file->blocks[static_cast<std::size_t>(source)]);

    const std::uint16_t id = file->next_actor_id();
    // The copy goes before the first non-ACTOR block, not next to its source.
    const std::int32_t at = insertion_position(*file);
    log_message("New actor ID: %d\n", id);

    // Only the first ID child that has a payload gets the new id.
    for (std::unique_ptr<block>& child : copy->children)
    {
        if (child->name != "ID" || !child->payload)
            continue;
        put_actor_id(*child, id, largest_one_byte_id);
        break;
    }

    log_message("Serializing actor instance block data...\n");
    // On failure the copy is dropped; only the source's write-back has already changed the file.
    if (!copy->write(nullptr))
        return nullptr;
    log_message("Inserting cloned actor instance block at the end of the instance block list\n");
    insert_block(*file, at, std::move(copy));
    log_message("Processing cloned actor instance block...\n");
    return file->add_instance(at);
}

void delete_actor_instance(actor_instances_file* file, std::int32_t block_index)
{
    if (file == nullptr)
        return;
    const auto found = std::find_if(file->instances.begin(), file->instances.end(),
                                    [&](const std::unique_ptr<actor_instance>& i) { return i->block_index == block_index; });
    // Nothing is removed when no instance names the index, even if a block sits there.
    if (found == file->instances.end())
    {
        log_message("Warning: could not find actor def to delete!\n");
        return;
    }
    file->instances.erase(found);
    // Indices above the removed block drop by one to match the block list after the erase below.
    for (std::unique_ptr<actor_instance>& i : file->instances)
    {
        if (i->block_index > block_index)
            --i->block_index;
    }
    // Reached only when an instance named this index, so the block erased is the one it was paired
    // with.
    file->blocks.erase(file->blocks.begin() + block_index);
}
