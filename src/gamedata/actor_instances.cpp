#include "gamedata/actor_instances.h"

#include "log/log.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/backup.h"
#include "gamedata/file_header.h"
#include "gamedata/game_path.h"
#include "gamedata/save_session.h"
#include "kits/platform/file_replacement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The device and inode of the file that a load of `path` reads (found as every loader finds game
// files); false when there is none.
bool identity_on_disk(const std::string& path, platform::file_identity& out)
{
    if (game_path_climbs_out(path))
        return false;
    const std::string found = find_game_file(path);
    return !found.empty() && platform::identify_file(found, out);
}

constexpr std::size_t max_name_length = instance_name_size - 1;
constexpr std::uint32_t first_wide_header_id = 384;
constexpr std::uint8_t wide_id_header_type = 0x46;

// The floats a POS, ROT or SCALE payload holds in full; components it lacks stay 0. The payload's
// cursor is at 0 before and after.
std::array<float, 3> vec3_of(byte_stream& payload)
{
    std::array<float, 3> v{};
    for (std::size_t i = 0; i < 3 && payload.get_f32(v[i]); ++i)
    {
    }
    payload.pos = 0;
    return v;
}

bool same_bits(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}


// Writes a vector over a POS, ROT or SCALE payload from offset 0. A payload too short for three
// floats keeps its bytes unless the value was changed.
void write_vec3(byte_stream& payload, const std::array<float, 3>& v)
{
    if (payload.bytes.size() < 12 && same_bits(vec3_of(payload), v))
        return;
    for (float f : v)
        payload.put_f32(f);
}

std::uint32_t stored_id(const block& id_block)
{
    const std::size_t size = id_block.payload->bytes.size();
    return size == 1 || size == 2 ? little_endian_at(id_block.payload->bytes, 0, size) : no_id;
}

// Every child of the block with its payload's cursor at 0 before and after.
template <typename F> bool for_each_child(block& parent, F&& f)
{
    for (std::unique_ptr<block>& child : parent.children)
    {
        if (!child->payload)
            continue;
        child->payload->pos = 0;
        const bool ok = f(*child);
        child->payload->pos = 0;
        if (!ok)
            return false;
    }
    return true;
}
}  // namespace

void put_actor_id(block& id_block, std::uint32_t id, std::uint32_t largest_one_byte)
{
    byte_stream& payload = *id_block.payload;
    payload.pos = 0;
    if (id <= largest_one_byte)
        payload.put_u8(static_cast<std::uint8_t>(id));
    else
    {
        payload.put_u16(static_cast<std::uint16_t>(id));
        if (id >= first_wide_header_id)
            id_block.header_type = wide_id_header_type;
    }
    payload.pos = 0;
}

actor_variables* actor_instance::local_variables() const
{
    return link ? link->local_variables.get() : nullptr;
}

actor_variables* actor_instance::global_variables() const
{
    return link && link->definition ? link->definition->global_variables.get() : nullptr;
}

actor_instances_file::~actor_instances_file() = default;

bool actor_instances_file::lies_under(const actor_definition& definition, const std::string& owner_path) const
{
    // Instance files are not shared: two definitions that name one ATI file each load their own copy
    // of it, and a definition asked for under another name (a copy or a hard link) is one of its own.
    std::vector<platform::file_identity> own;
    for (const std::string* file : {&path, &owner_path})
    {
        platform::file_identity id;
        if (!file->empty() && identity_on_disk(*file, id))
            own.push_back(id);
    }
    const auto is_own = [&own](const std::string& file) {
        platform::file_identity id;
        return !own.empty() && identity_on_disk(file, id) &&
               std::any_of(own.begin(), own.end(), [&id](const platform::file_identity& o) {
                   return o.device == id.device && o.inode == id.inode;
               });
    };

    std::vector<const actor_definition*> pending = {&definition};
    std::unordered_set<const actor_definition*> seen = {&definition};
    while (!pending.empty())
    {
        const actor_definition* next = pending.back();
        pending.pop_back();
        if (is_own(next->file_path))
            return true;
        for (const std::unique_ptr<actor_instances_file>& nested : next->nested_instances)
        {
            if (nested.get() == this || is_own(nested->path))
                return true;
            for (const std::shared_ptr<actor_definition>& used : nested->used_definitions)
            {
                if (seen.insert(used.get()).second)
                    pending.push_back(used.get());
            }
        }
    }
    return false;
}

actor_instance* actor_instances_file::instance_for_block(std::int32_t block_index) const
{
    for (const std::unique_ptr<actor_instance>& i : instances)
    {
        if (i->block_index == block_index)
            return i.get();
    }
    return nullptr;
}

bool actor_instances_file::load(const std::string& load_path)
{
    log_message("ATI: %s\n", load_path.c_str());
    const std::unique_ptr<byte_stream> stream = read_block_file(
        load_path, "ati",
        {[](const std::string& p) { log_message("Unable to open file at path: %s\n", p.c_str()); },
         {"Unable to read header.\n", "Incorrect header, not actor instances file.\n"}},
        header);
    if (!stream)
        return false;

    while (stream->pos + 1 < stream->size())
    {
        // A block that fails to read is kept without payload: the file loads but cannot be saved.
        auto b = std::make_unique<block>();
        if (b->read(*stream, load_path) && stream->pos >= stream->size())
        {
            // The payload took the stream's end byte, which is no part of the file: the file is cut
            // short. The block is kept as unreadable, so a save cannot add a byte to the file.
            log_message("Block %s runs past the end of the file.\n", b->name.c_str());
            b->payload.reset();
            b->children.clear();
            b->post_header_string.clear();
        }
        blocks.push_back(std::move(b));
    }
    m_loading = true;
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        // An ACTOR block whose actor cannot be got stays in the file without an instance.
        if (blocks[i]->name == "ACTOR")
            (void)add_instance(static_cast<std::int32_t>(i));
    }
    m_loading = false;
    path = load_path;
    return true;
}

actor_instance* actor_instances_file::add_instance(std::int32_t block_index)
{
    block& actor = *blocks[static_cast<std::size_t>(block_index)];
    const std::string key = resolve_game_path(actor.post_header_string);
    std::shared_ptr<actor_definition> definition = cache->get(key, false);
    if (definition == nullptr)
        return nullptr;
    if (m_used.count(definition.get()) == 0)
    {
        // A file loading cannot be reached from any cached definition yet; afterwards, placing an
        // actor whose files lead back here (the level placed in itself) would make the file part
        // of itself, and every save and restore of it would descend without end.
        if (!m_loading && lies_under(*definition))
        {
            log_message("WARNING: %s refers back to itself through its instance files; that reference is left out.\n",
                        key.c_str());
            return nullptr;
        }
        m_used.insert(definition.get());
        used_definitions.push_back(definition);
        used_paths.push_back(key);
    }

    auto instance = std::make_unique<actor_instance>();
    instance->atr_path = actor.post_header_string;
    instance->block_index = block_index;
    instance->owner = this;
    instance->link = std::make_shared<actor_link>();
    instance->link->instance = instance.get();
    instance->link->definition = std::move(definition);

    // The walk never stops early: each child is taken as far as it can be read.
    block* variables_source = nullptr;  // the ACTOR_VARIABLES block the local list was read from
    (void)for_each_child(actor, [&](block& child) {
        const byte_buffer& b = child.payload->bytes;
        switch (child.block_type)
        {
        case block_types::id:
            instance->id = stored_id(child);
            break;
        case block_types::pos:
            instance->position = vec3_of(*child.payload);
            break;
        case block_types::rot:
            instance->rotation = vec3_of(*child.payload);
            break;
        case block_types::scale:
            instance->scale = vec3_of(*child.payload);
            break;
        case block_types::name:
        {
            const std::string text = child.payload->read_string(0);
            const std::size_t n = std::min(text.size(), max_name_length);
            std::memset(instance->name, 0, sizeof instance->name);
            std::memcpy(instance->name, text.data(), n);
            break;
        }
        case block_types::actor_variables:
            variables_source = &child;
            instance->link->local_variables = std::make_unique<actor_variables>();
            if (!instance->link->local_variables->read_from(child))
            {
                log_message("Unable to load actor variables.\n");
                if (!instance->local_variables_incomplete)
                    log_message("WARNING: Only part of the actor variables of %s could be read; changes to them "
                                "will not be saved.\n",
                                instance->name[0] != '\0' ? instance->name : actor.post_header_string.c_str());
                instance->local_variables_incomplete = true;
            }
            break;
        case block_types::pathid:
            instance->path_id = b.empty() ? 255 : b[0];
            break;
        default:
            break;
        }
        return true;
    });
    // A complete local list holds the variable blocks themselves rather than a second copy: every
    // write of this ACTOR block is preceded by write_instance, which puts the list back into the
    // ACTOR_VARIABLES block. An incomplete list leaves the block as read, since it is written so.
    if (variables_source != nullptr && !instance->local_variables_incomplete)
    {
        instance->link->local_variables->variables = std::move(variables_source->children);
        variables_source->children.clear();
    }

    instances.push_back(std::move(instance));
    return instances.back().get();
}

bool actor_instances_file::write_instance(std::int32_t block_index)
{
    return write_instance_into(instance_for_block(block_index), block_index);
}

bool actor_instances_file::write_instance_into(actor_instance* instance, std::int32_t block_index)
{
    if (instance == nullptr)
        return true;
    block& actor = *blocks[static_cast<std::size_t>(block_index)];

    const bool ok = for_each_child(actor, [&](block& child) {
        byte_stream& payload = *child.payload;
        switch (child.block_type)
        {
        case block_types::id:
            if (payload.bytes.size() == 2)
            {
                payload.put_u16(static_cast<std::uint16_t>(instance->id));
            }
            else if (payload.bytes.size() == 1)
                put_actor_id(child, instance->id, largest_one_byte_id);
            return true;
        case block_types::pos:
            write_vec3(payload, instance->position);
            return true;
        case block_types::rot:
            write_vec3(payload, instance->rotation);
            return true;
        case block_types::scale:
            write_vec3(payload, instance->scale);
            return true;
        case block_types::name:
            // The instance holds at most 254 characters; a longer stored name that the user did not
            // change is kept whole rather than cut.
            if (payload.read_string(0).substr(0, max_name_length) != instance->name)
            {
                payload.pos = 0;
                payload.put_string(instance->name);
            }
            return true;
        case block_types::actor_variables:
        {
            actor_variables* locals = instance->local_variables();
            if (locals == nullptr || instance->local_variables_incomplete)
                return true;  // written back as it was read
            return locals->write_into(child);
        }
        case block_types::pathid:
            payload.put_u8(static_cast<std::uint8_t>(instance->path_id & 0xFF));
            return true;
        default:
            return true;
        }
    });
    if (actor.payload)
        actor.payload->pos = 0;
    return ok;
}

namespace
{
// After an instance's ACTOR block is written, the copies the write made are let go: its rebuilt
// payload, and the ACTOR_VARIABLES blocks' copies of a complete local list. The next write of the
// block rebuilds both from the instance again, as the first one did.
void drop_written_copies(block& actor, const actor_instance& instance)
{
    if (actor.children.empty() || !actor.payload)
        return;
    actor.payload->bytes = std::vector<std::uint8_t>();
    if (instance.local_variables() == nullptr || instance.local_variables_incomplete)
        return;
    for (std::unique_ptr<block>& child : actor.children)
    {
        if (child->block_type == block_types::actor_variables && child->payload)
        {
            child->clear_children();
            child->payload->bytes = std::vector<std::uint8_t>();
        }
    }
}
}  // namespace

bool actor_instances_file::save(const std::string& save_path)
{
    save_session session(save_session::file_kind::instances);
    if (!session.first_reach(save_path))
        return true;  // already saved in this chain
    if (!back_up_once(save_path, session.target(save_path)))
        return session.finish(false, save_path);
    log_message("Saving %s\n", save_path.c_str());

    // Pairs every block with its instance once, rather than searching the instances per block.
    std::vector<actor_instance*> by_block(blocks.size(), nullptr);
    for (const std::unique_ptr<actor_instance>& i : instances)
        by_block[static_cast<std::size_t>(i->block_index)] = i.get();

    byte_stream out;
    out.put_bytes(4, header.data());
    for (std::size_t k = 0; k < blocks.size(); ++k)
    {
        const auto index = static_cast<std::int32_t>(k);
        if (blocks[k]->name == "ACTOR" && !write_instance_into(by_block[k], index))
            return session.finish(false, save_path);
        if (!blocks[k]->write(&out))
        {
            log_message("Failed to save block %d\n", index);
            return session.finish(false, save_path);
        }
        if (by_block[k] != nullptr)
            drop_written_copies(*blocks[k], *by_block[k]);
    }

    if (!write_saved_file(save_path, session.target(save_path), out))
        return session.finish(false, save_path);

    // Each actor's save logs its own failure and notes its files in the session, which names them
    // once the chain is done; the instance file itself is saved either way.
    for (std::size_t i = 0; i < used_definitions.size(); ++i)
        (void)used_definitions[i]->save(used_paths[i], true);
    // The session says "Successfully saved" once the file is in place.
    return session.finish(true, save_path);
}

std::uint16_t actor_instances_file::next_actor_id() const
{
    std::uint16_t highest = 0;
    for (const std::unique_ptr<block>& b : blocks)
    {
        if (b->name != "ACTOR")
            continue;
        for (const std::unique_ptr<block>& child : b->children)
        {
            if (child->name != "ID")
                continue;
            const std::uint32_t v = child->payload ? stored_id(*child) : no_id;
            const std::uint16_t value = v == no_id ? 0 : static_cast<std::uint16_t>(v);
            highest = std::max(highest, value);
            break;
        }
    }
    return static_cast<std::uint16_t>(highest + 1);
}

