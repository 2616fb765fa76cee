// The editor's frame in its real window (run it under Xvfb): an idle frame (a level open, nothing
// to redraw, nothing selected: the panels over the last scene picture) beside a bare GUI frame of the
// same window (input, an empty GUI frame, buffer swap), and a level load up to its first drawn frame.
// The editor logs to the console; keep it out of the figures:
//   xvfb-run -a -s "-screen 0 1920x1080x24" frame_bench --benchmark_out=/dev/stderr
//       --benchmark_out_format=console > /dev/null        (one line)
#include "bench_support.h"
#include "editor_bench_support.h"
#include "app/application.h"
#include "app/window.h"
#include "sample_data.h"
#include "scene/level.h"
#include "ui/panels.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>


namespace
{
void fail(const char* what)
{
    bench::fail("frame_bench", what);
}

struct editor
{
    zveditor::application* app = nullptr;
    std::string level_path;  // the sample level with the most placed actors
};

// Started once for the whole run and never taken down: the process ends with the benchmarks.
editor& running_editor()
{
    static editor e = [] {
        sample_data_summary summary;
        editor out;
        out.app = bench::start_editor("frame_bench", sample_data_options(), summary);
        out.level_path = std::max_element(summary.levels.begin(), summary.levels.end(), [](const auto& a, const auto& b) {
                             return a.instance_count < b.instance_count;
                         })->path;
        out.app->load_level(out.level_path);
        if (out.app->level == nullptr)
            fail("the sample level does not load");
        for (int i = 0; i < 10; ++i)
            out.app->frame();
        return out;
    }();
    return e;
}

void BM_IdleFrame(benchmark::State& state)
{
    zveditor::application& app = *running_editor().app;
    app.selected_ids.index = -1;
    for (auto _ : state)
    {
        app.redraw = false;
        app.frame();
    }
    glFinish();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_BareGuiFrame(benchmark::State& state)
{
    zveditor::application& app = *running_editor().app;
    for (auto _ : state)
    {
        app.window->poll_events();
        app.window->new_frame();
        app.window->end_frame();
    }
    glFinish();
}
BENCHMARK(BM_BareGuiFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameWithSceneRedraw(benchmark::State& state)
{
    zveditor::application& app = *running_editor().app;
    for (auto _ : state)
    {
        app.redraw = true;
        app.frame();
    }
    glFinish();
}
BENCHMARK(BM_FrameWithSceneRedraw)->Unit(benchmark::kMicrosecond);

void BM_LevelLoadToFirstDrawnFrame(benchmark::State& state)
{
    editor& e = running_editor();
    for (auto _ : state)
    {
        e.app->pending_level = e.level_path;
        e.app->frame();
        glFinish();
    }
}
BENCHMARK(BM_LevelLoadToFirstDrawnFrame)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    return bench::run_in_temporary_directory(argc, argv);
}
