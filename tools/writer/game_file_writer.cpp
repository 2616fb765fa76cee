/*
 * Builds game-file bytes bottom-up: small encoders turn strings, integers and floats into
 * little-endian bytes, block wraps a payload with its type, header, name and NUL, and the actor
 * helpers nest blocks into ATR and ATI files. Every function returns a new byte vector and keeps
 * no state. Children are therefore encoded first and their bytes passed to the container. Sizes
 * come from the payload as given and are never widened here.
 */
#include "writer/game_file_writer.h"

#include <cstring>
#include <stdexcept>

namespace support
{
bytes cat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bytes text(const std::string& s)
{
    return bytes(s.begin(), s.end());
}

bytes c_string(const std::string& s)
{
    bytes out = text(s);
    out.push_back(0);
    return out;
}

bytes u16le(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)};
}

bytes u32le(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
            static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>((v >> 24) & 0xFF)};
}

// Copies the float's bit pattern and writes it through u32le, so the bytes are little-endian
// whatever the host's order.
bytes f32le(float v)
{
    std::uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return u32le(u);
}

bytes f32s(std::initializer_list<float> values)
{
    bytes out;
    for (float v : values)
    {
        const bytes b = f32le(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// 0x41 to 0x4D and 0x4F hold flag, one size byte and name length. 0x61 and 0x6C add two extra
// bytes. 0x81 and 0x82 use a two-byte size, and 0xA1 adds the extra two. 0xC1 and 0xC2 use a
// four-byte size, and 0xE1 adds the extra two.
std::size_t header_length_of(std::uint8_t t)
{
    if (t == 0x03)
        return 2;
    if ((t >= 0x41 && t <= 0x4D && t != 0x4E) || t == 0x4F)
        return 3;
    if (t == 0x61 || t == 0x6C)
        return 5;
    if (t == 0x81 || t == 0x82)
        return 4;
    if (t == 0xA1)
        return 6;
    if (t == 0xC1 || t == 0xC2)
        return 6;
    if (t == 0xE1)
        return 8;
    return 0;
}

bytes raw_block(std::uint8_t header_type, const bytes& header, const std::string& name, const bytes& payload)
{
    return cat({{header_type}, header, c_string(name), payload});
}

void append(bytes& out, const bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

bytes block_header(std::uint8_t t, std::uint32_t size, std::uint8_t flag, std::uint8_t name_length,
                   std::array<std::uint8_t, 2> extra)
{
    const std::size_t length = header_length_of(t);
    if (length == 0)
        throw std::invalid_argument("unknown header type");
    bytes header(length, 0);
    if (t == 0x03)
    {
        // The second header byte of 0x03 stays zero.
        header[0] = static_cast<std::uint8_t>(size);
        return header;
    }
    header[0] = flag;
    // The top two bits of the type give the size width: 0x41 to 0x6C one byte, 0x81 to 0xA1 two,
    // 0xC1 and up four. Size bytes beyond that width are dropped.
    const std::size_t width = (t >> 6) == 1 ? 1 : (t >> 6) == 2 ? 2 : 4;
    for (std::size_t i = 0; i < width; ++i)
        header[1 + i] = static_cast<std::uint8_t>((size >> (8 * i)) & 0xFF);
    if (t == 0x61 || t == 0x6C || t == 0xA1 || t == 0xE1)
    {
        header[1 + width] = extra[0];
        header[2 + width] = extra[1];
    }
    // The name length is last, after any extra bytes, so 0xA1 reads flag, size low, size high,
    // extra[0], extra[1], name length.
    header[length - 1] = name_length;
    return header;
}

bytes block(std::uint8_t t, const std::string& name, const bytes& payload, std::uint8_t flag)
{
    const auto size = static_cast<std::uint32_t>(payload.size());
    // The name length keeps only its low 8 bits.
    return raw_block(t, block_header(t, size, flag, static_cast<std::uint8_t>(name.size())), name, payload);
}

bytes post_header(const std::string& s)
{
    // "a.atr" gives 5, the five characters, then 0; the length byte leaves out the NUL.
    return cat({{static_cast<std::uint8_t>(s.size())}, c_string(s)});
}

bytes leaf(const std::string& name, const bytes& payload, std::uint8_t header_type)
{
    return block(header_type, name, payload);
}
}  // namespace support

// ---- actor files ----
namespace support
{
bytes atr_file(const bytes& root, std::uint8_t first_byte)
{
    return cat({{first_byte, 'a', 't', 'r'}, root});
}

bytes ati_file(const std::vector<bytes>& blocks, std::uint8_t first_byte)
{
    bytes out{first_byte, 'a', 't', 'i'};
    for (const bytes& b : blocks)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

bytes named_container(const std::string& name, const std::string& post_header_text, const std::vector<bytes>& children)
{
    bytes payload = post_header(post_header_text);
    for (const bytes& c : children)
        payload.insert(payload.end(), c.begin(), c.end());
    return block(0x82, name, payload, 0);
}

bytes actor(const std::string& game_path, const std::vector<bytes>& children)
{
    return named_container("ACTOR", game_path, children);
}

bytes variables(const std::vector<bytes>& vars, const bytes& stray)
{
    bytes payload;
    for (const bytes& v : vars)
        payload.insert(payload.end(), v.begin(), v.end());
    payload.insert(payload.end(), stray.begin(), stray.end());
    return block(0x61, "ACTOR_VARIABLES", payload);
}

bytes path_payload(const std::string& game_path)
{
    return cat({{static_cast<std::uint8_t>(game_path.size())}, c_string(game_path)});
}

bytes id_child(std::uint32_t id)
{
    if (id <= 255)
        return block(0x45, "ID", {static_cast<std::uint8_t>(id)});
    // Ids 256 to 383 stay 0x45 with two bytes, and 384 and up use 0x46: 300 is 0x45 with 2C 01,
    // and 400 is 0x46 with 90 01. Only the low 16 bits are kept.
    return block(id >= 384 ? 0x46 : 0x45, "ID", u16le(id));
}

bytes vec3_child(const std::string& name, float x, float y, float z)
{
    return block(0x4A, name, f32s({x, y, z}));
}

bytes name_child(const std::string& name)
{
    return block(0x4B, "NAME", c_string(name));
}

bytes placement(const std::string& atr_game_path, std::uint32_t id, const std::string& name, float x, float y,
                float z, const std::vector<bytes>& more)
{
    std::vector<bytes> children = {id_child(id), name_child(name), vec3_child("POS", x, y, z),
                                   vec3_child("ROT", 0, 0, 0), vec3_child("SCALE", 1, 1, 1)};
    children.insert(children.end(), more.begin(), more.end());
    return named_container("ACTOR", atr_game_path, children);
}

bytes unwritable_leaf(const std::string& name)
{
    return block(0x49, name, {});
}

bytes unsaveable_sign(const std::string& game_path)
{
    return atr_file(actor(game_path, {leaf("ACTOR_CODE", c_string("Sign")), unwritable_leaf("TYPE")}));
}
}  // namespace support

namespace support
{
bytes actor_cache_category(const std::string& name, std::uint32_t count,
                           const std::vector<std::pair<std::string, bool>>& items)
{
    // count is written as given, whatever the number of items.
    bytes out = cat({c_string(name), u32le(count)});
    for (const auto& [path, renderable] : items)
        append(out, cat({c_string(path), bytes{static_cast<std::uint8_t>(renderable ? 1 : 0)}}));
    return out;
}
}  // namespace support
