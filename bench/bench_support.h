#pragma once
// What the benchmark programs share: a main that runs every benchmark inside a temporary working
// directory of its own, removed afterwards (the log writes "./log.txt" there, hundreds of MB over a
// run), and the log's floor: the cost of the log alone for the messages an operation writes.
//
// The block writer logs and flushes two lines per block, as the editor always does, so the figure
// that matters for a write is how far it stays above that floor.
#include "log/log.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

namespace bench
{
struct log_volume
{
    std::size_t messages = 0;
    std::size_t characters = 0;
};

// What `work` logs, counted through the log's observer.
inline log_volume measure_log(const std::function<void()>& work)
{
    log_volume volume;
    logger::observer previous = get_logger()->set_observer([&volume](const std::string& message) {
        ++volume.messages;
        volume.characters += message.size();
    });
    work();
    get_logger()->set_observer(std::move(previous));
    return volume;
}

// Writes as many messages as `volume` counts, each of their average length, through the log.
inline void write_log_floor(const log_volume& volume)
{
    const std::size_t length = volume.messages == 0 ? 0 : volume.characters / volume.messages;
    const std::string text = length == 0 ? std::string() : std::string(length - 1, 'x') + "\n";
    for (std::size_t i = 0; i < volume.messages; ++i)
        log_message("%s", text.c_str());
}

inline void report_log_volume(benchmark::State& state, const log_volume& volume)
{
    state.counters["log_lines"] = static_cast<double>(volume.messages);
}

// Whether this run only checks that every benchmark still works: ZV_BENCH_SMALLEST set in the
// environment (the test command sets it). Benchmarks of several sizes then run at their smallest.
inline bool smallest_run()
{
    static const bool smallest = std::getenv("ZV_BENCH_SMALLEST") != nullptr;
    return smallest;
}

// Gives `b` the argument sets `sizes`, smallest first; a smallest run keeps the first `kept` only.
//   BENCHMARK(BM_Load)->Apply([](benchmark::internal::Benchmark* b) { bench::sizes(b, {{1000}, {4000}}); });
inline void sizes(benchmark::internal::Benchmark* b, const std::vector<std::vector<std::int64_t>>& sizes,
                  std::size_t kept = 1)
{
    const std::size_t count = smallest_run() ? std::min(kept, sizes.size()) : sizes.size();
    for (std::size_t i = 0; i < count; ++i)
        b->Args(sizes[i]);
}

// The console's report, which also remembers whether any benchmark reported an error.
class error_noting_reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            failed = failed || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }

    bool failed = false;
};

// Runs the registered benchmarks inside a fresh temporary directory and removes it afterwards.
// Fails when a benchmark reports an error or when none ran, so that a broken benchmark fails the
// command that runs it.
inline int run_in_temporary_directory(int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zv_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return EXIT_FAILURE;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    // The log opens "./log.txt" at its first message: here, inside the temporary directory.
    (void)get_logger();

    benchmark::Initialize(&argc, argv);
    int status = EXIT_SUCCESS;
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        status = EXIT_FAILURE;
    else
    {
        error_noting_reporter reporter;
        if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0 || reporter.failed)
            status = EXIT_FAILURE;
    }
    benchmark::Shutdown();

    get_logger()->close_file();
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return status;
}
}  // namespace bench
