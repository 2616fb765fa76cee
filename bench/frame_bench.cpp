// The editor's frame in its real window (run it under Xvfb): an idle frame (a level open, nothing
// to redraw, nothing selected: the panels over the last scene picture) beside a bare GUI frame of the
// same window (input, an empty GUI frame, buffer swap), and a level load up to its first drawn frame;
// and the CPU time of ten idle seconds (see below).
// The editor logs to the console; keep it out of the figures:
//   xvfb-run -a -s "-screen 0 1920x1080x24" frame_bench --benchmark_out=/dev/stderr
//       --benchmark_out_format=console > /dev/null        (one line)
#include "bench_support.h"
#include "editor_bench_support.h"
#include "core/application.h"
#include "core/catalogue.h"
#include "core/window.h"
#include "sample_data.h"
#include "scene/level.h"
#include "ui/panels.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <thread>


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
// Ten seconds of an idle editor (a level open, nothing selected, nothing moving, no input) as its
// main loop runs them, in CPU time of the whole process (the GL driver's threads included), beside
// a bare window with the same GUI that draws only when events arrive. Xvfb's own work is not counted.
constexpr double idle_seconds = 10.0;

double process_cpu_seconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs `step` until idle_seconds have passed and reports the CPU time and frames of that span.
template <typename Step>
void measure_idle(benchmark::State& state, Step step)
{
    editor& e = running_editor();
    e.app->catalogue->wait_for_task();  // the actor-cache build asked for at start-up
    e.app->selected_ids.index = -1;
    for (int i = 0; i < 10; ++i)
        e.app->frame();
    for (auto _ : state)
    {
        const double cpu_start = process_cpu_seconds();
        const double start = glfwGetTime();
        std::size_t frames = 0;
        while (glfwGetTime() - start < idle_seconds)
            frames += step(*e.app, idle_seconds - (glfwGetTime() - start));
        const double cpu = process_cpu_seconds() - cpu_start;
        state.counters["cpu_s"] = cpu;
        state.counters["cores"] = cpu / (glfwGetTime() - start);
        state.counters["frames"] = static_cast<double>(frames);
    }
}

// The main loop as it ran before it learnt to wait: a frame after the other.
void BM_IdleEditorPolling10s(benchmark::State& state)
{
    measure_idle(state, [](zveditor::application& app, double) {
        app.frame();
        return std::size_t{1};
    });
}
BENCHMARK(BM_IdleEditorPolling10s)->Iterations(1)->Unit(benchmark::kSecond);

// The main loop as run() drives it. Nothing arrives while it waits: an empty event at the end of
// the span lets it return.
void BM_IdleEditorWaiting10s(benchmark::State& state)
{
    running_editor();  // started before the alarm is set
    std::thread alarm([] {
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds + 0.5));
        glfwPostEmptyEvent();
    });
    measure_idle(state, [](zveditor::application& app, double) {
        app.frame();
        app.wait_while_idle();
        return std::size_t{1};
    });
    alarm.join();
}
BENCHMARK(BM_IdleEditorWaiting10s)->Iterations(1)->Unit(benchmark::kSecond);

// The floor: the same window and GUI, an empty frame drawn only after events.
void BM_BareWindowWaiting10s(benchmark::State& state)
{
    measure_idle(state, [](zveditor::application& app, double remaining) {
        if (!app.window->wait_events(remaining))
            return std::size_t{0};
        app.window->new_frame();
        app.window->end_frame();
        return std::size_t{1};
    });
}
BENCHMARK(BM_BareWindowWaiting10s)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

int main(int argc, char** argv)
{
    return bench::run_in_temporary_directory(argc, argv);
}
