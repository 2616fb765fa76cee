#pragma once
// One loaded ATR file: an actor that levels place, or a level. The file:
//   offset 0  1 byte   any value, kept and written back unchanged
//   offset 1  3 bytes  "atr"
//   offset 4           exactly one root block; bytes after it are dropped by a save
// Children of the root that the editor interprets: ACTOR_VARIABLES (global variables), ACTOR_CODE,
// ACTOR_MESH_AXIS, ACTOR_MESH, ACTORINSTANCES (one nested ATI file each), PRECACHEFILE, VERSION.
// Everything else is carried through unchanged.
//
// Definitions are made only by actor_definition_cache, which shares them with their holders.
#include "gamedata/actor_variables.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "gamedata/mesh.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class actor_definition_cache;
class actor_instances_file;

class actor_definition
{
public:
    actor_definition();
    ~actor_definition();
    actor_definition(const actor_definition&) = delete;
    actor_definition& operator=(const actor_definition&) = delete;

    std::array<std::uint8_t, 4> header{};
    std::uint32_t version = 0;
    std::array<std::uint32_t, 3> mesh_axis{};  // raw bits
    std::string actor_code;
    std::string mesh_path;       // game paths as stored, not resolved
    std::string instances_path;
    std::string precache_path;
    std::unique_ptr<byte_stream> file;  // owned: the whole file and its end byte
    std::unique_ptr<block> root;        // owned
    std::string root_path;              // the root's post-header string
    std::string file_path;              // the path load was given: the cache key
    std::unique_ptr<::mesh> mesh;       // owned; null without ACTOR_MESH or when it failed to load
    std::unique_ptr<actor_variables> global_variables;                 // owned; may be null
    std::vector<std::unique_ptr<actor_instances_file>> nested_instances;  // owned; a level uses the first

    // Fills this empty definition from the ATR file at `path`. Nested instance files get their
    // definitions through `cache`.
    [[nodiscard]] bool load(const std::string& path, actor_definition_cache& cache);
    void read_root(actor_definition_cache& cache);
    // Writes the definition to `path` after its backup step; with save_nested, then saves every
    // nested instances file at its own path. True when the definition's own file was written,
    // whatever became of the nested files; `out_not_saved`, when given, receives the name of each
    // file of the save's chain that was not saved (as the saves were given them; empty when all
    // were), and `out_saved` that of each file it put in place. A file below one that was not saved
    // is not reached, and is in neither.
    [[nodiscard]] bool save(const std::string& path, bool save_nested, std::vector<std::string>* out_not_saved = nullptr,
                            std::vector<std::string>* out_saved = nullptr);
    [[nodiscard]] bool store_globals();
    // The files that save(path, true) writes, in the order it first writes them, each named once:
    // `path`, then each nested instances file followed by every definition it uses, at the path
    // that save gives it, with what lies below.
    std::vector<std::string> files_saved_with(const std::string& path) const;
};
