// Reading and writing a large block tree in memory: 100,000 ACTOR blocks, each with ID, POS, ROT,
// SCALE, NAME, PATHID and ACTOR_VARIABLES children (ten variables), plus a few PATH containers;
// about 50 MB. Reported next to a plain copy of the same bytes, and the write next to the log's
// floor: the same number of log messages written through the log alone.
//
// The writer logs two lines per block (console and "./log.txt", flushed each time), as the editor
// always does. Keep the terminal out of the measurement:
//   block_bench --benchmark_out=/dev/stderr --benchmark_out_format=console > /dev/null
#include "bench_support.h"
#include "gamedata/block.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int actor_count = 100000;

std::unique_ptr<block> leaf(const char* name, std::int32_t type_for_template, std::vector<std::uint8_t> payload)
{
    std::unique_ptr<block> b = block::create(type_for_template);
    b->name = name;
    b->block_type = block_type_from_name(name);
    b->payload->bytes = std::move(payload);
    return b;
}

std::vector<std::uint8_t> floats(float a, float b, float c)
{
    std::vector<std::uint8_t> out(12);
    std::memcpy(out.data(), &a, 4);
    std::memcpy(out.data() + 4, &b, 4);
    std::memcpy(out.data() + 8, &c, 4);
    return out;
}

std::unique_ptr<block> actor(int i)
{
    std::unique_ptr<block> a = block::create(block_types::actor);
    a->post_header_string = "Y:\\Data\\Actors\\Props\\Crate" + std::to_string(i % 300) + ".atr";
    a->children.push_back(leaf("ID", block_types::id, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}));
    a->children.push_back(leaf("POS", block_types::pos, floats(static_cast<float>(i), 2.0f, 3.0f)));
    a->children.push_back(leaf("ROT", block_types::rot, floats(0.0f, 90.0f, 0.0f)));
    a->children.push_back(leaf("SCALE", block_types::scale, floats(1.0f, 1.0f, 1.0f)));
    const std::string name = "crate_" + std::to_string(i);
    a->children.push_back(leaf("NAME", block_types::name, std::vector<std::uint8_t>(name.begin(), name.end() + 1)));
    a->children.push_back(leaf("PATHID", block_types::name, {0x03}));
    std::unique_ptr<block> vars = block::create(block_types::actor_variables);
    for (int v = 0; v < 10; ++v)
    {
        const std::string var_name = "VAR_" + std::to_string(v);
        vars->children.push_back(leaf(var_name.c_str(), block_types::name, std::vector<std::uint8_t>(4 + 4 * (v % 4), 0x11)));
    }
    a->children.push_back(std::move(vars));
    return a;
}

const std::vector<std::uint8_t>& level_bytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
        byte_stream out;
        for (int i = 0; i < actor_count; ++i)
        {
            if (i % 20000 == 0)
            {
                std::unique_ptr<block> path = block::create(block_types::actor);
                path->name = "PATH";
                path->block_type = block_types::path;
                path->header_type = 0xC2;
                path->post_header_string = "route";
                for (int n = 0; n < 200; ++n)
                    path->children.push_back(leaf("HOTPS", block_types::name, floats(1.0f, 2.0f, 3.0f)));
                if (!path->write(&out))
                    std::abort();
            }
            if (!actor(i)->write(&out))
                std::abort();
        }
        return out.bytes.to_vector();
    }();
    return bytes;
}

std::vector<std::unique_ptr<block>> read_all(const std::vector<std::uint8_t>& bytes)
{
    byte_stream in;
    in.bytes = bytes;
    std::vector<std::unique_ptr<block>> blocks;
    while (in.pos + 1 < in.size())
    {
        auto b = std::make_unique<block>();
        if (!b->read(in))
            break;
        blocks.push_back(std::move(b));
    }
    return blocks;
}

void BM_PlainCopy(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = level_bytes();
    for (auto _ : state)
    {
        std::vector<std::uint8_t> copy(bytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ReadTree(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = level_bytes();
    for (auto _ : state)
    {
        auto blocks = read_all(bytes);
        benchmark::DoNotOptimize(blocks.data());
        state.PauseTiming();
        blocks.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Writes every block into one stream; false when a block fails to write.
bool write_all(std::vector<std::unique_ptr<block>>& blocks, byte_stream& out)
{
    for (auto& b : blocks)
    {
        if (!b->write(&out))
            return false;
    }
    return true;
}

void BM_WriteTree(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = level_bytes();
    auto blocks = read_all(bytes);
    for (auto _ : state)
    {
        byte_stream out;
        if (!write_all(blocks, out) || out.bytes != bytes)
            state.SkipWithError("written bytes differ from the input");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The log alone, for as many messages as one BM_WriteTree iteration writes.
void BM_WriteTreeLogFloor(benchmark::State& state)
{
    auto blocks = read_all(level_bytes());
    const bench::log_volume volume = bench::measure_log([&] {
        byte_stream out;
        (void)write_all(blocks, out);  // only what it logs counts here; BM_WriteTree checks the bytes
    });
    for (auto _ : state)
        bench::write_log_floor(volume);
    bench::report_log_volume(state, volume);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * level_bytes().size()));
}
}  // namespace

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTreeLogFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::run_in_temporary_directory(argc, argv);
}
