// zv_make_sample_data: writes a game data directory of our own sample files, for trying the editor
// and for benchmarks. See sample_data.h for what it holds.
#include "sample_data.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Prints to stderr; the %zu takes max_sample_vertices, the upper bound for V.
void print_usage()
{
    std::fprintf(stderr,
                 "usage: zv_make_sample_data OUTPUT_DIR [--instances N --actors M --vertices V]\n"
                 "  Without options: the default set (a few levels, some eighty actors).\n"
                 "  With options: one level placing N instances of M actors whose meshes hold V vertices\n"
                 "  (defaults 1000, 100, 1000; V from 4 to %zu).\n"
                 "  An OUTPUT_DIR that is not empty is replaced only when an earlier run wrote it.\n",
                 max_sample_vertices);
}
}  // namespace

int main(int argc, char** argv)
{
    // Skips argv[0], the program name, so only the real arguments reach the parser.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string output_dir;
    sample_data_options options;
    std::string error;
    // Exit status 2 marks bad arguments and 1 a failed write, so callers can tell the two apart.
    if (!parse_sample_data_arguments(arguments, output_dir, options, error))
    {
        std::fprintf(stderr, "zv_make_sample_data: %s\n", error.c_str());
        print_usage();
        return 2;
    }

    // Only the writing is timed; argument parsing happens before the clock starts.
    const auto start = std::chrono::steady_clock::now();
    sample_data_summary summary;
    if (!write_sample_data(output_dir, options, summary))
        return 1;  // the reason is in the log
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // Instances are summed over every level in the summary, so the scaled set's one level and the
    // default set's several are reported alike.
    std::size_t instances = 0;
    for (const sample_level& level : summary.levels)
        instances += level.instance_count;
    // Every count printed here comes from the summary that write_sample_data filled in.
    std::printf("Wrote %zu files (%zu bytes) to %s in %.1f ms: %zu levels placing %zu instances, %zu actor files, "
                "%zu meshes, %zu textures\n",
                summary.files, summary.bytes, output_dir.c_str(), ms, summary.levels.size(), instances,
                summary.actors.size(), summary.mesh_files, summary.texture_files);
    return 0;
}
