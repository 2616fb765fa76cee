#pragma once
// Block trees for test and sample files, written from the documented layout like the flat builders
// in game_file_writer.h, but with every size computed from the children: a container's payload is
// its post-header string (when it has one) and its children, and a block whose payload outgrows the
// header type asked for is written with a wider type of the same family (0x61 and 0x6C become 0xA1,
// then 0xE1; 0x81 and 0x82 become 0xC2; any other 0x8-bit type 0x82), the way the editor widens
// ACTOR and ACTOR_VARIABLES blocks. Under 0xA1 the name length also stands in header byte 4, as the
// editor leaves it when it widens an ACTOR_VARIABLES block.
#include "writer/game_file_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace support
{
struct block_node
{
    std::uint8_t header_type = 0x45;
    std::string name;
    std::uint8_t flag = 1;
    bool has_post_header = false;
    std::string post_header;
    bool container = false;
    bytes data;                       // a leaf's payload
    std::vector<block_node> children; // a container's blocks, after the post-header string
};

block_node leaf_node(std::uint8_t header_type, const std::string& name, bytes data);
block_node container_node(std::uint8_t header_type, const std::string& name, std::vector<block_node> children);
// An ACTOR or PATH block: flag byte 0, and a post-header string naming the actor's ATR file (or the
// path) before the children.
block_node named_container_node(std::uint8_t header_type, const std::string& name, const std::string& post_header,
                                std::vector<block_node> children);

// Appends the block, and everything in it, to `out`.
void encode_block(const block_node& node, bytes& out);
bytes encode_block(const block_node& node);
}  // namespace support
