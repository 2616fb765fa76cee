#pragma once
// Builds mesh-file bytes for tests from the documented layout, sharing no code with the reader.
//
//   u32 count | count x 24-byte entry (tag, 3 words, u32 offset, i32 size) | chunk data
//
// A tag is the chunk's name spelled backwards ("VRTS" is stored "STRV"); a three-letter name is
// stored behind a zero byte.
#include "writer/game_file_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace support
{
struct mesh_chunk_entry
{
    bytes tag;                           // the four tag bytes exactly as stored
    bytes data;                          // placed after the directory unless `offset` is given
    bool no_data = false;                // writes offset 0 and size -1, and no data
    std::optional<std::uint32_t> offset; // stored verbatim instead of the computed one
    std::optional<std::int32_t> size;    // stored verbatim instead of the data's length
    std::array<std::uint32_t, 3> words{};
};

// The four tag bytes for a chunk name: reversed, and behind a zero byte when it has three letters.
bytes mesh_tag(const std::string& name);

// An entry for the named chunk holding `data`.
mesh_chunk_entry mesh_entry(const std::string& name, const bytes& data);

// The whole file. With `data_backwards` the chunks' data is laid out in reverse directory order, so
// the reader cannot rely on data following the directory in order.
bytes mesh_file(const std::vector<mesh_chunk_entry>& entries, bool data_backwards = false);

// Record and vertex builders; bytes not named are zero. The fields after the ones the editor follows
// (vertex count, colours, flags, bone indices and weights) are values of the writer's own.
bytes info_record(std::int32_t rnst_index, std::uint32_t vertex_format, std::uint32_t vertex_count = 0);
bytes mtrl_record(std::int32_t rnst_index, std::array<float, 4> colour = {});
bytes rnst_record(std::int32_t txst_index, std::uint32_t flags = 0);
bytes txst_record(std::int32_t texture_index);
//   plain (36 bytes):    position, normal, colour (u32), uv
//   extended (44 bytes): position, normal, colour (u32), uv, second uv
//   skinned (50 bytes):  position, normal, uv, bone indices (u32), three weights, two bytes
bytes plain_vertex(std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv,
                   std::uint32_t colour = 0);
bytes extended_vertex(std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv,
                      std::uint32_t colour = 0, std::array<float, 2> second_uv = {});
bytes skinned_vertex(std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv,
                     std::uint32_t bones = 0, std::array<float, 3> weights = {});
}  // namespace support
