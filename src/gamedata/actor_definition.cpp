#include "gamedata/actor_definition.h"

#include "log/log.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/backup.h"
#include "gamedata/file_header.h"
#include "gamedata/game_path.h"
#include "gamedata/save_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
std::array<std::uint32_t, 3> mesh_axis_of(const byte_buffer& b)
{
    return {little_endian_at(b, 0, 4), little_endian_at(b, 4, 4), little_endian_at(b, 8, 4)};
}

// The text after the one leading byte of ACTOR_MESH, ACTORINSTANCES and PRECACHEFILE payloads.
std::string path_after_leading_byte(byte_stream& payload)
{
    if (payload.size() > 0)
        (void)payload.get_u8();  // the leading byte, skipped
    return payload.read_string(0);
}
}  // namespace

actor_definition::actor_definition() = default;
actor_definition::~actor_definition() = default;

bool actor_definition::load(const std::string& path, actor_definition_cache& cache)
{
    file_path = path;
    log_message("ATR: %s\n", path.c_str());
    file = read_block_file(path, "atr",
                           {[](const std::string&) { log_message("Unable to open file.\n"); },
                            {"Unable to read header. (Empty file?)\n", "Invalid ATR header.\n"}},
                           header);
    if (!file)
        return false;

    root = std::make_unique<block>();
    if (!root->read(*file, path))
        return false;
    // The stream's last byte is the end byte, not file content: a root that took it runs past the
    // end of the file.
    if (file->pos >= file->size())
    {
        log_message("Root block %s runs past the end of the file.\n", root->name.c_str());
        return false;
    }
    root_path = root->post_header_string;
    root->payload->pos = 0;
    read_root(cache);
    return true;
}

void actor_definition::read_root(actor_definition_cache& cache)
{
    for (std::unique_ptr<block>& child : root->children)
    {
        byte_stream& payload = *child->payload;
        payload.pos = 0;
        switch (child->block_type)
        {
        case block_types::actor_variables:
            global_variables = std::make_unique<actor_variables>();
            if (!global_variables->read_from(*child))
            {
                log_message("Failed to load global actor variables for %s\n", root_path.c_str());
                global_variables.reset();
            }
            break;
        case block_types::actor_code:
            actor_code = payload.read_string(0);
            break;
        case block_types::actor_mesh_axis:
            mesh_axis = mesh_axis_of(payload.bytes);
            break;
        case block_types::actor_mesh:
            mesh_path = path_after_leading_byte(payload);
            mesh = std::make_unique<::mesh>();
            if (!mesh->load(resolve_game_path(mesh_path)))
                mesh.reset();
            break;
        case block_types::actorinstances:
        {
            instances_path = path_after_leading_byte(payload);
            auto nested = std::make_unique<actor_instances_file>();
            nested->cache = &cache;
            if (nested->load(resolve_game_path(instances_path)))
                nested_instances.push_back(std::move(nested));
            break;
        }
        case block_types::precachefile:
            precache_path = path_after_leading_byte(payload);
            break;
        case block_types::version:
            version = little_endian_at(payload.bytes, 0, 4);
            break;
        default:
            break;
        }
        payload.pos = 0;
    }
}

bool actor_definition::store_globals()
{
    // The global list was read from the last ACTOR_VARIABLES child; only that one takes it back, so
    // the variables of an earlier one are not replaced by another block's.
    block* globals_block = nullptr;
    for (std::unique_ptr<block>& child : root->children)
    {
        if (child->block_type == block_types::actor_variables)
            globals_block = child.get();
    }
    for (std::unique_ptr<block>& child : root->children)
    {
        byte_stream& payload = *child->payload;
        payload.pos = 0;
        if (child.get() == globals_block && global_variables)
        {
            if (!global_variables->write_into(*child))
                return false;
        }
        else if (child->block_type == block_types::actor_mesh_axis)
        {
            // A payload shorter than the three values stays as it was unless the axis was changed.
            if (payload.bytes.size() >= 12 || mesh_axis_of(payload.bytes) != mesh_axis)
            {
                for (std::uint32_t v : mesh_axis)
                    payload.put_u32(v);
            }
        }
        payload.pos = 0;
    }
    return true;
}

bool actor_definition::save(const std::string& path, bool save_nested, std::vector<std::string>* out_not_saved,
                            std::vector<std::string>* out_saved)
{
    if (out_not_saved != nullptr)
        out_not_saved->clear();
    if (out_saved != nullptr)
        out_saved->clear();
    save_session session(save_session::file_kind::definition);
    if (!session.first_reach(path))
        return true;  // already saved in this chain
    if (!back_up_once(path, session.target(path)))
        return session.finish(false, path, out_not_saved, out_saved);
    log_message("Saving %s\n", path.c_str());
    // A variable that cannot be written fails the tree's write below as well, which then fails the save.
    (void)store_globals();

    byte_stream out;
    out.put_bytes(4, header.data());
    root->payload->pos = 0;
    if (!root->write(&out) || !write_saved_file(path, session.target(path), out))
        return session.finish(false, path, out_not_saved, out_saved);

    if (save_nested)
    {
        // Each nested save logs its own failure and notes its files in the session, which names
        // them once the chain is done; the definition itself is saved either way.
        for (std::unique_ptr<actor_instances_file>& nested : nested_instances)
            (void)nested->save(nested->path);
    }
    // The session says "Successfully saved" once the file is in place.
    return session.finish(true, path, out_not_saved, out_saved);
}

namespace
{
// Follows the save's own descent. A definition that several instance files use is saved once for
// each of them at the same path, so each (definition, path) pair is walked once.
void collect_saved_files(const actor_definition& definition, const std::string& path,
                         std::vector<std::pair<const actor_definition*, std::string>>& walked,
                         std::vector<std::string>& out)
{
    const std::pair<const actor_definition*, std::string> key(&definition, path);
    if (std::find(walked.begin(), walked.end(), key) != walked.end())
        return;
    walked.push_back(key);
    auto add = [&out](const std::string& p) {
        if (std::find(out.begin(), out.end(), p) == out.end())
            out.push_back(p);
    };
    add(path);
    for (const std::unique_ptr<actor_instances_file>& nested : definition.nested_instances)
    {
        add(nested->path);
        for (std::size_t i = 0; i < nested->used_definitions.size(); ++i)
            collect_saved_files(*nested->used_definitions[i], nested->used_paths[i], walked, out);
    }
}
}  // namespace

std::vector<std::string> actor_definition::files_saved_with(const std::string& path) const
{
    std::vector<std::pair<const actor_definition*, std::string>> walked;
    std::vector<std::string> out;
    collect_saved_files(*this, path, walked, out);
    return out;
}
