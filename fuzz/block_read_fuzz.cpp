// Reads arbitrary bytes as a sequence of blocks, as the instance-file loader does. Every block that
// reads and writes must then be stable: its written bytes read back into a block that writes exactly
// those bytes again, and a deep copy writes the same bytes as the original.
#include "fuzz_game_data.h"
#include "gamedata/block.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The block writer logs a line per block; keep the fuzzer fast, its console readable and
    // "./log.txt" from growing without end.
    fuzz::quiet_log();
    return 0;
}

namespace
{
void check_stable(block& b)
{
    auto copy = block::clone(b);
    byte_stream first;
    if (!b.write(&first))
        return;
    byte_stream copy_out;
    if (!copy->write(&copy_out) || copy_out.bytes != first.bytes)
        std::abort();

    first.pos = 0;
    block again;
    if (!again.read(first))
        std::abort();
    byte_stream second;
    if (!again.write(&second) || second.bytes != first.bytes)
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    byte_stream input;
    input.bytes.assign(data, data + size);
    while (input.pos + 1 < input.size())
    {
        block b;
        if (b.read(input))
            check_stable(b);
    }
    return 0;
}
