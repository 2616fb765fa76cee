// The first save of a level whose actors share one directory with thousands of others: every file
// of the chain gets its backup then, and each backup name is missing until it is written. Sizes are
// the number of actor files in "data/actors/Bench" (and of placements in the level); "per_actor" is
// the CPU time of a save divided by them, which stays flat as the folder grows when the cost of each
// file does not depend on how many others share its directory.
//
// Saving logs a few lines per block; keep the terminal out of it:
//   first_save_bench --benchmark_out=/dev/stderr --benchmark_out_format=console > /dev/null
// The game data is written to a directory under the system's temporary directory and removed at exit.
#include "bench_support.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/game_path.h"
#include "sample_data.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>
#include <string>

namespace fs = std::filesystem;

namespace
{
constexpr const char* level_path = "data/levels/Benchmark/Benchmark.atr";

struct bench_dir
{
    fs::path path = fs::temp_directory_path() / ("zv_first_save_bench_" + std::to_string(::getpid()));
    ~bench_dir()
    {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(path, ignored);
    }
};

const fs::path& game_data_for(std::size_t actors)
{
    static bench_dir dir;
    static std::map<std::size_t, fs::path> made;
    auto found = made.find(actors);
    if (found != made.end())
        return found->second;
    const fs::path out = dir.path / std::to_string(actors);
    sample_data_options options;
    options.scaled = true;
    options.instances = actors;
    options.actors = actors;
    options.vertices = 4;
    sample_data_summary summary;
    if (!write_sample_data(out.string(), options, summary))
        std::abort();
    return made.emplace(actors, out).first->second;
}

void remove_backups(const fs::path& dir)
{
    for (const auto& e : fs::recursive_directory_iterator(dir / "data"))
    {
        if (e.path().extension() == ".editorbak")
            fs::remove(e.path());
    }
}

void BM_FirstSave(benchmark::State& state)
{
    const std::size_t actors = static_cast<std::size_t>(state.range(0));
    const fs::path& dir = game_data_for(actors);
    fs::current_path(dir);
    set_game_data_path(dir.string());
    for (auto _ : state)
    {
        state.PauseTiming();
        remove_backups(dir);
        forget_game_file_listings();
        auto cache = std::make_unique<actor_definition_cache>();
        const auto level = cache->get(level_path, true);
        if (level == nullptr)
        {
            state.SkipWithError("the level did not load");
            break;
        }
        const std::string save_path = game_data_root() + "/" + level->file_path;
        state.ResumeTiming();

        if (!level->save(save_path, true))
            state.SkipWithError("the save failed");

        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.counters["per_actor"] = benchmark::Counter(
        static_cast<double>(actors), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(BM_FirstSave)
    ->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {{1000}, {4000}, {16000}}); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::run_in_temporary_directory(argc, argv);
}
