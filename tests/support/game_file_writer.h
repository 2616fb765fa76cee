#pragma once
// Builds game-file bytes for tests, straight from the documented layout, sharing no code with the
// editor's own writer so that a mistake in one cannot hide in the other.
//
// One block:  type byte | header bytes (length by type) | name, NUL | payload
#include <cstdint>
#include <initializer_list>
#include <string>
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

// A block with its header bytes given verbatim (any length) and no size computed.
bytes raw_block(std::uint8_t header_type, const bytes& header, const std::string& name, const bytes& payload);

// A block whose header is filled in: flag byte, size field from the payload, the two extra bytes
// (zero) where the type has them, and the name length as the last header byte.
bytes block(std::uint8_t header_type, const std::string& name, const bytes& payload, std::uint8_t flag = 1);

// The payload of a container that carries a post-header string: length byte, characters, NUL.
bytes post_header(const std::string& s);
}  // namespace support
