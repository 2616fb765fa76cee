#pragma once
// Builds game-file bytes for tests, straight from the documented layout, sharing no code with the
// editor's own writer so that a mistake in one cannot hide in the other.
//
// One block:  type byte | header bytes (length by type) | name, NUL | payload
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace support
{
using bytes = std::vector<std::uint8_t>;

bytes cat(std::initializer_list<bytes> parts);
bytes text(const std::string& s);             // characters, no NUL
bytes c_string(const std::string& s);         // characters, then NUL
bytes u16le(std::uint32_t v);
bytes u32le(std::uint32_t v);
bytes f32le(float v);
bytes f32s(std::initializer_list<float> values);

// Number of header bytes that follow the type byte; 0 for a type the format does not know.
std::size_t header_length_of(std::uint8_t header_type);

// Appends `more` to `out`.
void append(bytes& out, const bytes& more);

// The header bytes that follow the type byte, filled in: flag byte, size field (little-endian, its
// width by type), the two further bytes of 0x61, 0x6C, 0xA1 and 0xE1 (`extra`), and last the name
// length; 0x03 keeps its size in byte 0 and has no more. Throws for a type the format does not know.
bytes block_header(std::uint8_t header_type, std::uint32_t size, std::uint8_t flag, std::uint8_t name_length,
                   std::array<std::uint8_t, 2> extra = {0, 0});

// A block with its header bytes given verbatim (any length) and no size computed.
bytes raw_block(std::uint8_t header_type, const bytes& header, const std::string& name, const bytes& payload);

// A block whose header is filled in: flag byte, size field from the payload, the two extra bytes
// (zero) where the type has them, and the name length as the last header byte.
bytes block(std::uint8_t header_type, const std::string& name, const bytes& payload, std::uint8_t flag = 1);

// The payload of a container that carries a post-header string: length byte, characters, NUL.
bytes post_header(const std::string& s);

// A leaf block: 0x4B, the header type the editor gives most of its leaves, unless another is given.
bytes leaf(const std::string& name, const bytes& payload, std::uint8_t header_type = 0x4B);
}  // namespace support

// ---- actor files ----
namespace support
{
// An ATR file: any first byte, "atr", then the root block.
bytes atr_file(const bytes& root, std::uint8_t first_byte = 0);
// An ATI file: any first byte, "ati", then the top-level blocks in order.
bytes ati_file(const std::vector<bytes>& blocks, std::uint8_t first_byte = 0);
// A 0x82 container (flag byte 0, as the editor creates them) whose payload is the post-header string
// and the children: the root of an ATR file, a top-level ACTOR block, a PATH block.
bytes named_container(const std::string& name, const std::string& post_header_text, const std::vector<bytes>& children);
// A top-level ACTOR block, or the root of an actor's ATR file, naming `game_path`.
bytes actor(const std::string& game_path, const std::vector<bytes>& children);
// An ACTOR_VARIABLES block (0x61) holding the variable blocks in order, then `stray` bytes that are
// no block.
bytes variables(const std::vector<bytes>& vars, const bytes& stray = {});
// The payload of ACTOR_MESH, ACTORINSTANCES and PRECACHEFILE: one leading byte, the path, NUL.
bytes path_payload(const std::string& game_path);
// The ID, POS, ROT, SCALE and NAME children an actor placement carries, with the header types the
// editor gives new blocks; ids above 255 take two bytes.
bytes id_child(std::uint32_t id);
bytes vec3_child(const std::string& name, float x, float y, float z);
bytes name_child(const std::string& name);
// A top-level ACTOR block placing the actor at `atr_game_path`, with those five children, then
// `more` (ACTOR_VARIABLES, PATHID, anything else).
bytes placement(const std::string& atr_game_path, std::uint32_t id, const std::string& name,
                float x = 0, float y = 0, float z = 0, const std::vector<bytes>& more = {});
// A leaf of header type 0x49, a type that is read but never written: a file holding one loads, and
// the editor cannot save it.
bytes unwritable_leaf(const std::string& name);
// A sign actor (ACTOR_CODE "Sign") whose file holds such a leaf.
bytes unsaveable_sign(const std::string& game_path);
}  // namespace support

// ---- the actor cache file ----
namespace support
{
// One category record of actor_cache.bin: the name and NUL, the count as 32 bits little-endian (it
// may differ from the items given, to write files the editor must refuse), then for each item its
// path, NUL and a renderable byte.
bytes actor_cache_category(const std::string& name, std::uint32_t count,
                           const std::vector<std::pair<std::string, bool>>& items);
}  // namespace support
