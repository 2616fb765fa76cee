#pragma once
// What the benchmarks of the whole editor share: the editor started in its real window on sample
// data written into the benchmark's temporary working directory, with its configuration and a copy
// of the editor data there (the editor writes "actor_cache.bin" into the latter). Run under Xvfb.
#include "app/application.h"
#include "sample_data.h"
#include "ui/panels.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench
{
[[noreturn]] inline void fail(const char* program, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", program, what);
    std::abort();
}

// Initialised with its panels and ready for frames; never taken down, the process ends with the
// benchmarks. Ends the process when the editor cannot start.
inline zveditor::application* start_editor(const char* program, const sample_data_options& options,
                                           sample_data_summary& out_summary)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::current_path();
    const fs::path game = base / "game";
    const fs::path program_dir = base / "program";
    const fs::path editor_data = base / "editor_data";
    fs::create_directories(program_dir);
    fs::create_directories(editor_data);
    fs::copy(fs::path(ZV_SOURCE_DIR) / "editor_data", editor_data, fs::copy_options::recursive);
    fs::remove(editor_data / "actor_cache.bin");  // built here, from this sample data
    if (!write_sample_data(game.string(), options, out_summary))
        fail(program, "cannot write the sample data");
    std::ofstream(program_dir / "config.json")
        << R"({"game_data_path": ")" << game.string() << R"(", "editor_data_path": ")" << editor_data.string()
        << R"(", "res_x": 1200, "res_y": 900, "pos_x": 0, "pos_y": 0})";
    std::ofstream(program_dir / "vars.json") << "{}";

    static std::string name = "zveditor";
    static char* argv[] = {name.data()};
    auto* app = new zveditor::application(1, argv, (program_dir / "zveditor").string());
    if (!app->init())
        fail(program, "the editor does not start");
    zveditor::create_ui(*app);
    app->begin_frames();
    return app;
}
}  // namespace bench
