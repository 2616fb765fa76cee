#pragma once
// Block types: a block's name selects its type, the index of the name in a fixed table of 116
// names. The type decides whether a block is a container and is how the loaders find the blocks
// they interpret.
#include <array>
#include <cstdint>
#include <string>

constexpr std::int32_t block_type_count = 116;
constexpr std::int32_t block_type_none = 116;  // the name stands nowhere in the table

// The block types the editor interprets.
namespace block_types
{
constexpr std::int32_t actor = 0;
constexpr std::int32_t path = 1;
constexpr std::int32_t id = 9;
constexpr std::int32_t pos = 10;
constexpr std::int32_t rot = 11;
constexpr std::int32_t scale = 12;
constexpr std::int32_t name = 13;
constexpr std::int32_t actor_variables = 14;
constexpr std::int32_t pathid = 18;
constexpr std::int32_t actor_code = 19;
constexpr std::int32_t actor_mesh_axis = 20;
constexpr std::int32_t actor_mesh = 27;
constexpr std::int32_t actorinstances = 28;
constexpr std::int32_t precachefile = 29;
constexpr std::int32_t spinx = 63;
constexpr std::int32_t spiny = 64;
constexpr std::int32_t spinz = 65;
constexpr std::int32_t version = 111;
}  // namespace block_types

extern const std::array<std::string, block_type_count> block_type_names;

// Index of the first table entry equal to the name (exact bytes, letter case counts), or 116.
std::int32_t block_type_from_name(const std::string& name);

// Containers hold child blocks in their payload: types 0 to 8, 14, 16 and 17.
bool is_container_block_type(std::int32_t block_type);

// The text the block writer prints in its log: the table name for 0 to 8, "ACTOR_VARIABLES",
// "ACTOR_CAUSE", "ACTOR_EVENT" for 14, 16, 17, and "unknown type" for everything else.
const char* block_type_display_name(std::int32_t block_type);
