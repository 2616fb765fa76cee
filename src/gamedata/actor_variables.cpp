#include "gamedata/actor_variables.h"

#include "gamedata/byte_stream.h"

namespace
{
// A payload of fewer than four bytes leaves the value as it was.
void take_spin(block& variable, std::uint32_t& out_value)
{
    byte_stream& payload = *variable.payload;
    payload.pos = 0;
    (void)payload.get_u32(out_value);
    payload.pos = 0;
}
}  // namespace

bool actor_variables::read(byte_stream& payload)
{
    payload.pos = 0;
    while (payload.pos + 1 < payload.size())
    {
        auto variable = std::make_unique<block>();
        if (!variable->read(payload))
            return false;
        variables.push_back(std::move(variable));
    }
    take_spins();
    return true;
}

bool actor_variables::read_from(const block& variables_block)
{
    // The block read its payload as children already; those are the variables, copied rather than
    // read from the bytes again. Two or more bytes left after them mean a variable that could not
    // be read; a single stray byte is no variable at all.
    variables.reserve(variables_block.children.size());
    for (const std::unique_ptr<block>& child : variables_block.children)
        variables.push_back(block::clone(*child));
    take_spins();
    return variables_block.trailing().size() < 2;
}

void actor_variables::take_spins()
{
    for (const std::unique_ptr<block>& v : variables)
    {
        if (v->block_type == block_types::spinx)
            take_spin(*v, spin_x);
        else if (v->block_type == block_types::spiny)
            take_spin(*v, spin_y);
        else if (v->block_type == block_types::spinz)
            take_spin(*v, spin_z);
    }
}

bool actor_variables::write(byte_stream& stream)
{
    for (std::unique_ptr<block>& v : variables)
    {
        if (!v->write(&stream))
            return false;
    }
    return true;
}

void actor_variables::add_copy(const block& variable)
{
    variables.push_back(block::clone(variable));
}

bool actor_variables::write_into(block& variables_block)
{
    byte_stream& payload = *variables_block.payload;
    variables_block.clear_children();
    payload.bytes.clear();
    payload.pos = 0;
    // The list is written before it is copied, so that the copies take what the write settled (a
    // variable's edited bytes read as its blocks again, or kept as typed) and the block's own write
    // repeats it without a second report. A failed write still leaves every copy in the block, so
    // that the block's write fails as well.
    const bool written = write(payload);
    for (const std::unique_ptr<block>& variable : variables)
        variables_block.children.push_back(block::clone(*variable));
    if (!written)
        return false;
    if (variables_block.children.empty() && !variables_block.trailing().empty())
        payload.put_bytes(variables_block.trailing().size(), variables_block.trailing().data());
    return true;
}
