#pragma once
// Sample game data of our own, written from the file formats, so the editor can be run, tried and
// measured without any of the game's files. The output is a game data directory:
//
//   data/levels/...   level ATR files (any letter case of "atr") with their ATI files
//   data/actors/...   actor ATR files, some placing further actors through ATI files of their own
//   data/Meshes/...   mesh files, both unskinned vertex layouts and one skinned (".atf") mesh
//   data/Textures/... 32-bit uncompressed DDS images; the meshes name them as ".tga" or ".bmp"
//   zv_sample_data.txt  marks the directory as ours, so that a later run may replace it
//
// "data/levels" and "data/actors" stay lower case because the catalogue walks them by that exact
// text; below them names mix letter case, and stored paths use the game's own form (a "Y:" prefix,
// backslashes, letter case other than on disk), as the editor's case-blind lookup must cope with.
//
// The bytes are assembled through the independent writers (tools/writer), written from the layouts
// and not through the editor's block writer, so that a fault in that writer shows up as a
// difference when the editor saves the set unchanged. The tool's parts: sample_encoding (bytes,
// variables, stored paths, ATR and ATI files), sample_geometry (textures and meshes),
// sample_content (what the default and the scaled set hold) and this command.
#include <cstddef>
#include <string>
#include <vector>

// Without `scaled`, the default set: a few levels (one a ground with about thirty placed actors and a
// patrol path) and some eighty actor definitions in several actor codes. With `scaled`, one level
// "data/levels/Benchmark/Benchmark.atr" placing `instances` actors, cycling through `actors`
// definitions whose meshes hold `vertices` vertices each.
struct sample_data_options
{
    bool scaled = false;
    std::size_t instances = 1000;
    std::size_t actors = 100;
    std::size_t vertices = 1000;  // at most max_sample_vertices: one sub-mesh, 16-bit indices
};

constexpr std::size_t max_sample_vertices = 65535;
constexpr const char* sample_data_marker = "zv_sample_data.txt";

struct sample_level
{
    std::string path;             // relative to the output directory, as on disk
    std::size_t instance_count;   // actors that its ATI file places (all of them load)
};

struct sample_actor
{
    std::string path;        // relative to the output directory, as on disk
    std::string actor_code;  // empty for a file meant not to load
    bool has_mesh;
    bool loads;              // false only for the files that are broken on purpose
};

struct sample_data_summary
{
    std::vector<sample_level> levels;
    std::vector<sample_actor> actors;
    std::size_t mesh_files = 0;
    std::size_t texture_files = 0;
    std::size_t files = 0;  // every file written, the marker included
    std::size_t bytes = 0;
};

// Writes the set into `output_dir` (created when missing). A directory that is not empty is
// replaced only when it holds the marker of an earlier run; otherwise nothing is written. False
// with one log line on failure.
[[nodiscard]] bool write_sample_data(const std::string& output_dir, const sample_data_options& options,
                                     sample_data_summary& out_summary);

// The command line "OUTPUT_DIR [--instances N] [--actors M] [--vertices V]"; any of the three
// options selects the scaled set. False, with `out_error` set, for anything else.
[[nodiscard]] bool parse_sample_data_arguments(const std::vector<std::string>& arguments, std::string& out_dir,
                                               sample_data_options& out_options, std::string& out_error);
