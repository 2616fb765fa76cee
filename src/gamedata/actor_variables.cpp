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
    for (const std::unique_ptr<block>& v : variables)
    {
        if (v->block_type == block_types::spinx)
            take_spin(*v, spin_x);
        else if (v->block_type == block_types::spiny)
            take_spin(*v, spin_y);
        else if (v->block_type == block_types::spinz)
            take_spin(*v, spin_z);
    }
    return true;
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
    for (const std::unique_ptr<block>& variable : variables)
        variables_block.children.push_back(block::clone(*variable));
    if (!write(payload))
        return false;
    if (variables_block.children.empty() && !variables_block.trailing.empty())
        payload.put_bytes(variables_block.trailing.size(), variables_block.trailing.data());
    return true;
}
