#pragma once
// What both benchmark programs share: a main that runs every benchmark inside a temporary working
// directory of its own, removed afterwards (the log writes "./log.txt" there, hundreds of MB over a
// run), and the log's floor: the cost of the log alone for the messages an operation writes.
//
// The block writer logs and flushes two lines per block, as the editor always does, so the figure
// that matters for a write is how far it stays above that floor.
#include "log/log.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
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

// Runs the registered benchmarks inside a fresh temporary directory and removes it afterwards.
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
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    get_logger()->close_file();
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return status;
}
}  // namespace bench
