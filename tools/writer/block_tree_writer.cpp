/*
 * Encodes a block_node tree depth-first, building each block's payload before its header so the
 * size field is exact. The node builders only fill in fields, and encode_block recurses through
 * children into the parent's payload. It then picks a header type wide enough with widened and
 * writes the type, header, name and payload through game_file_writer's helpers, so a container's
 * size counts its children's own headers and names.
 */
#include "writer/block_tree_writer.h"

#include <utility>

namespace support
{
namespace
{
// The largest size a type's size field holds: two bytes for 0x81, 0x82 and 0xA1, four for 0xC2 and
// 0xE1, one byte for the rest.
std::uint64_t largest_payload(std::uint8_t t)
{
    if (t == 0x81 || t == 0x82 || t == 0xA1)
        return 0xFFFF;
    if (t == 0xC2 || t == 0xE1)
        return 0xFFFFFFFF;
    return 0xFF;
}

// Steps up the family until the payload fits: a 0x45 leaf of 300 bytes becomes 0x82, and a 0x61
// block of 70000 bytes goes to 0xA1, still too small, then to 0xE1.
std::uint8_t widened(std::uint8_t t, std::uint64_t size)
{
    while (size > largest_payload(t))
    {
        if (t == 0x61 || t == 0x6C)
            t = 0xA1;
        else if (t == 0xA1)
            t = 0xE1;
        else if (t == 0x81 || t == 0x82)
            t = 0xC2;
        else
            t = 0x82;
    }
    return t;
}
}  // namespace

block_node leaf_node(std::uint8_t header_type, const std::string& name, bytes data)
{
    block_node n;
    n.header_type = header_type;
    n.name = name;
    n.data = std::move(data);
    return n;
}

block_node container_node(std::uint8_t header_type, const std::string& name, std::vector<block_node> children)
{
    block_node n;
    n.header_type = header_type;
    n.name = name;
    n.container = true;
    n.children = std::move(children);
    return n;
}

block_node named_container_node(std::uint8_t header_type, const std::string& name, const std::string& post_header,
                                std::vector<block_node> children)
{
    block_node n = container_node(header_type, name, std::move(children));
    n.flag = 0;
    n.has_post_header = true;
    n.post_header = post_header;
    return n;
}

void encode_block(const block_node& n, bytes& out)
{
    bytes payload;
    if (n.has_post_header)
        payload = post_header(n.post_header);
    if (n.container)
    {
        for (const block_node& child : n.children)
            encode_block(child, payload);
    }
    else
    {
        append(payload, n.data);
    }

    const std::uint64_t size = payload.size();
    // 0x03 is never widened; its single size byte takes the size's low 8 bits.
    const std::uint8_t t = n.header_type == 0x03 ? 0x03 : widened(n.header_type, size);
    const auto name_length = static_cast<std::uint8_t>(n.name.size() % 256);
    const std::array<std::uint8_t, 2> extra = {0, t == 0xA1 ? name_length : std::uint8_t{0}};
    out.push_back(t);
    append(out, block_header(t, static_cast<std::uint32_t>(size), n.flag, name_length, extra));
    append(out, c_string(n.name));
    append(out, payload);
}

bytes encode_block(const block_node& node)
{
    bytes out;
    encode_block(node, out);
    return out;
}
}  // namespace support
