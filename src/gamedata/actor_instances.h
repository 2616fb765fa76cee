#pragma once
// One loaded ATI file: the actors a level places. The file:
//   offset 0  1 byte   any value, kept and written back unchanged
//   offset 1  3 bytes  "ati"
//   offset 4           top-level blocks to the end of the file
// Each top-level ACTOR block places one actor: its post-header string is the game path of the
// actor's ATR file, its children ID, POS, ROT, SCALE, NAME, ACTOR_VARIABLES and PATHID carry the
// placement. Other blocks are written back untouched. Instances are edited in memory and written
// into their blocks only when the file is saved.
#include "gamedata/actor_variables.h"
#include "gamedata/block.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class actor_definition;
class actor_definition_cache;
class actor_instance;
class actor_instances_file;

constexpr std::uint32_t no_id = 0xFFFFFFFF;
constexpr std::size_t instance_name_size = 255;  // 254 characters and a NUL

// The width of a stored actor ID. An ID block holds one byte or two little-endian bytes, and from
// 384 on its header type is 0x46 instead of 0x45. A new ID block never takes the one-byte value 255
// (0xFF, also what a read past the end of a payload gives): creation writes one byte up to 254 only.
// An ID that is already stored in one byte keeps that width up to 255 when it is written again, so
// an edit changes no more bytes of the file than it must.
constexpr std::uint32_t largest_new_one_byte_id = 254;
constexpr std::uint32_t largest_one_byte_id = 255;

// Writes `id` at offset 0 of the ID block's payload (cursor at 0 afterwards): one byte when it is at
// most `largest_one_byte`, else two bytes little-endian; bytes beyond those written stay. From 384
// on the block's header type becomes 0x46.
void put_actor_id(block& id_block, std::uint32_t id, std::uint32_t largest_one_byte);

// What an instance and its variables share.
struct actor_link
{
    actor_instance* instance = nullptr;                // not owned
    std::unique_ptr<actor_variables> local_variables;  // owned; null without ACTOR_VARIABLES
    std::shared_ptr<actor_definition> definition;      // shared with the cache and the file's used_definitions
};

class actor_instance
{
public:
    std::string atr_path;  // the ACTOR block's post-header string as stored
    // Owned by the instance alone; shared only so that whoever refers to the instance across frames
    // can hold a weak_ptr, which expires with the instance.
    std::shared_ptr<actor_link> link;
    std::int32_t block_index = 0;      // index of its ACTOR block in the owner's blocks
    actor_instances_file* owner = nullptr;  // not owned
    std::uint32_t id = no_id;
    std::uint32_t path_id = no_id;
    std::array<float, 3> position{};
    std::array<float, 3> rotation{};  // degrees
    std::array<float, 3> scale{};
    char name[instance_name_size] = {};
    // Set when the ACTOR_VARIABLES block could be read only in part: the block is then written back
    // as it was read, so the variables after the unreadable one survive.
    bool local_variables_incomplete = false;

    actor_variables* local_variables() const;
    actor_variables* global_variables() const;
};

class actor_instances_file
{
public:
    actor_instances_file() = default;
    ~actor_instances_file();
    actor_instances_file(const actor_instances_file&) = delete;
    actor_instances_file& operator=(const actor_instances_file&) = delete;

    std::array<std::uint8_t, 4> header{};
    std::vector<std::unique_ptr<block>> blocks;             // owned, file order
    std::vector<std::unique_ptr<actor_instance>> instances;  // owned
    std::vector<std::shared_ptr<actor_definition>> used_definitions;  // shared with the cache, distinct
    std::vector<std::string> used_paths;                    // parallel: the resolved path each was got by
    actor_definition_cache* cache = nullptr;                // not owned
    std::string path;                                       // resolved path the file was loaded from

    [[nodiscard]] bool load(const std::string& path);
    // Makes and appends the instance of the ACTOR block at index i; null when its actor cannot be got.
    actor_instance* add_instance(std::int32_t block_index);
    // Writes the instance paired with block i into the block's children; true when there is none.
    [[nodiscard]] bool write_instance(std::int32_t block_index);
    // Writes the file after its backup step, then saves every actor definition it uses. True when
    // the file itself was written, whatever became of the definitions.
    [[nodiscard]] bool save(const std::string& path);
    // One more than the highest ID stored in the ACTOR blocks, in 16 bits.
    std::uint16_t next_actor_id() const;

    actor_instance* instance_for_block(std::int32_t block_index) const;
    // Whether this file, or `owner_path` (the ATR file that holds it, when given), is one of the
    // files under `definition` at any depth (the definition's own file, its instance files, the
    // definitions they place and theirs): placing that definition here would make the file part of
    // itself. Files are told apart by object and by identity on disk, so a copy or a hard link of the
    // level's ATR file under another name, which is a definition of its own but whose instance file
    // is this one, is found as well.
    bool lies_under(const actor_definition& definition, const std::string& owner_path = {}) const;

private:
    bool write_instance_into(actor_instance* instance, std::int32_t block_index);

    std::unordered_set<const actor_definition*> m_used;  // the entries of used_definitions
    bool m_loading = false;  // inside load: no definition can lead back to this file yet
};
