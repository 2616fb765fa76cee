#pragma once
// The sample-data tool's encoding. The bytes come from the independent writers (tools/writer), which
// are written from the documented layouts and share no code with the editor's own writer, so that a
// fault in that writer shows up as a difference when the editor saves the set unchanged. Here: what
// the content adds on top (values appended to a byte list, a deterministic random source, variable
// blocks, the game's form of stored paths) and the ATR and ATI files themselves.
#include "writer/block_tree_writer.h"
#include "writer/game_file_writer.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sample
{
using bytes = support::bytes;
using node = support::block_node;
using support::c_string;
using support::container_node;
using support::leaf_node;
using support::named_container_node;

constexpr float pi = 3.14159265f;
constexpr std::uint8_t file_header_byte = 0x01;  // byte 0 of ATR and ATI files: never compared

// Little-endian values appended to `out`.
void put_u8(bytes& out, std::uint32_t v);
void put_u16(bytes& out, std::uint32_t v);
void put_u32(bytes& out, std::uint32_t v);
void put_i32(bytes& out, std::int32_t v);
void put_f32(bytes& out, float v);
void put_text(bytes& out, const std::string& s);  // the characters, no NUL
bytes floats(std::initializer_list<float> values);
// ACTOR_MESH, ACTORINSTANCES and PRECACHEFILE payloads: one leading byte (the text's length, as
// post-header strings have it), then the text and its NUL.
bytes counted_path(const std::string& s);

// A small deterministic generator, so that every run writes the same bytes.
class random_source
{
public:
    explicit random_source(std::uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}

    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Uniform in [low, high).
    float range(float low, float high)
    {
        return low + (high - low) * static_cast<float>(next() % 100000u) / 100000.0f;
    }

private:
    std::uint32_t m_state;
};

// Actor variables: one block per variable, its payload the value's bytes.
node int_variable(const std::string& name, std::int32_t v);
node float_variable(const std::string& name, float v);
node byte_variable(const std::string& name, std::uint8_t v);
node pair_variable(const std::string& name, std::uint32_t a, std::uint32_t b);
node colour_variable(const std::string& name, float r, float g, float b);
node quad_variable(const std::string& name, float a, float b, float c, float d);
node text_variable(const std::string& name, const std::string& text);
node variables_block(std::vector<node> variables);

// The game's form of a path below the game data directory: "Y:", backslashes, and letter case that
// differs from the disk's in a way that depends on `variant`.
std::string stored_path(const std::string& disk_path, std::size_t variant);
// The disk path with its extension replaced, for texture names stored as their ".tga" or ".bmp"
// sources.
std::string with_extension(const std::string& path, const std::string& extension);

// The files: the header byte, "atr" or "ati", then the root block or the top-level blocks.
bytes atr_file(const node& root);
bytes ati_file(const std::vector<node>& blocks);
}  // namespace sample
