// Loading a mesh file whose directory entries all point at the same bytes: 7,000 entries of
// 172,000 bytes each in a file of 340 KB. Reports the time of the load and, as "peak_bytes", the
// most memory the process held through operator new during it, beside the file's size.
//   mesh_bench --benchmark_out=/dev/stderr --benchmark_out_format=console > /dev/null
// The file is written to a directory under the system's temporary directory and removed at exit.
#include "bench_support.h"

#include "gamedata/game_path.h"
#include "gamedata/mesh.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* counted_alloc(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    const std::size_t now = held += malloc_usable_size(p);
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now))
    {
    }
    return p;
}

void counted_free(void* p)
{
    if (p == nullptr)
        return;
    held -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace
{
constexpr std::uint32_t entries = 7000;
constexpr std::uint32_t shared_size = 172000;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

struct amplifying_file
{
    fs::path dir = fs::temp_directory_path() / ("zv_mesh_bench_" + std::to_string(::getpid()));
    std::string path;
    std::size_t size = 0;

    amplifying_file()
    {
        fs::create_directories(dir);
        set_game_data_path(dir.string());
        std::vector<std::uint8_t> bytes;
        put_u32(bytes, entries);
        const std::uint32_t offset = 4 + 24 * entries;
        for (std::uint32_t i = 0; i < entries; ++i)
        {
            for (char c : {'E', 'L', 'I', 'F'})  // the FILE chunk: loaded, not interpreted
                bytes.push_back(static_cast<std::uint8_t>(c));
            for (int word = 0; word < 3; ++word)
                put_u32(bytes, 0);
            put_u32(bytes, offset);
            put_u32(bytes, shared_size);
        }
        bytes.resize(bytes.size() + shared_size, 0x5A);
        size = bytes.size();
        std::FILE* f = std::fopen((dir / "amplify.msh").c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            std::abort();
        std::fclose(f);
        path = resolve_game_path("\\amplify.msh");
    }
    ~amplifying_file()
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

void BM_LoadAmplifyingMesh(benchmark::State& state)
{
    static const amplifying_file file;
    std::size_t worst = 0;
    bool loaded = false;
    for (auto _ : state)
    {
        const std::size_t before = held.load();
        peak = before;
        {
            mesh m;
            loaded = m.load(file.path);
            benchmark::DoNotOptimize(m.chunks.data());
        }
        worst = std::max(worst, peak.load() - before);
    }
    state.counters["peak_bytes"] = static_cast<double>(worst);
    state.counters["file_bytes"] = static_cast<double>(file.size);
    state.counters["loaded"] = loaded ? 1 : 0;
}
}  // namespace

BENCHMARK(BM_LoadAmplifyingMesh)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::run_in_temporary_directory(argc, argv);
}
