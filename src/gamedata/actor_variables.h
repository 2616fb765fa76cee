#pragma once
// Actor variables: the payload of an ACTOR_VARIABLES block is a sequence of blocks, one per
// variable; a block's name is the variable's name and its payload the value's bytes. No type is
// stored: the sidebar shows each value under a display type chosen per name.
#include "gamedata/block.h"

#include <cstdint>
#include <memory>
#include <vector>

class byte_stream;

class actor_variables
{
public:
    // The first four bytes (little-endian) of the SPINX, SPINY and SPINZ variables' payloads.
    std::uint32_t spin_x = 0;
    std::uint32_t spin_y = 0;
    std::uint32_t spin_z = 0;
    std::vector<std::unique_ptr<block>> variables;  // owned, in payload order

    // Fills an empty list from an ACTOR_VARIABLES payload. False when a variable cannot be read; the
    // variables before it stay in the list.
    [[nodiscard]] bool read(byte_stream& payload);
    // The same list from an ACTOR_VARIABLES block that has been read: copies of its children, with
    // the same result as read() of its payload.
    [[nodiscard]] bool read_from(const block& variables_block);
    // Writes every variable block at the stream's cursor; false at the first that fails.
    [[nodiscard]] bool write(byte_stream& stream);
    // Appends an independent deep copy of the block.
    void add_copy(const block& variable);
    // Puts the list back into its ACTOR_VARIABLES block: the block's children and payload are
    // replaced by copies of the variables and their bytes. A stray byte run after the last variable
    // survives (with children the block writer appends it itself). False when a variable cannot be
    // written; that write has logged why.
    [[nodiscard]] bool write_into(block& variables_block);

private:
    void take_spins();
};
