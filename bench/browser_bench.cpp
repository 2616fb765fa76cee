// The actor import browser's cost per frame, in the editor's real window (run it under Xvfb): a
// frame that shows a category of 70 renderable tiles and one of 2,000 (only the tiles in view are
// rendered, through the one preview framebuffer), beside a frame whose tile area shows no tiles and
// a frame without the bottom panel;
// and the first frame of a category, which builds its 70 previews (GPU meshes; the definitions are
// already in the definition cache, loaded by the actor-cache build), beside the frames after it.
//
// Sample data: 70 actors with the actor code "Actor" and a mesh of 500 vertices each, so they fill
// "Actor [page: 1]" exactly. The editor logs to the console; keep it out of the figures. Start the X
// server with -noreset: one that resets as its last client leaves turns away the next window for
// a moment.
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" browser_bench --benchmark_out=/dev/stderr
//       --benchmark_out_format=console > /dev/null        (one line)
#include "bench_support.h"
#include "editor_bench_support.h"
#include "app/application.h"
#include "core/catalogue.h"
#include "sample_data.h"
#include "scene/render_actor.h"
#include "ui/bottom_panel.h"
#include "ui/panels.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>


namespace
{
constexpr const char* full_category = "Actor [page: 1]";
constexpr const char* missing_category = "No such category";
// A category of 2,000 tiles, each an actor of the full category again: the tile area shows the same
// few tiles as with 70, the rest lie scrolled out of view.
constexpr const char* large_category = "Large category";
constexpr std::size_t large_count = 2000;

struct editor
{
    zveditor::application* app = nullptr;
    zveditor::bottom_panel* browser = nullptr;
};

void fail(const char* what)
{
    bench::fail("browser_bench", what);
}

// Started once for the whole run and never taken down: the process ends with the benchmarks, and
// the temporary directory with the editor's files goes after them.
editor& running_editor()
{
    static editor e = [] {
        sample_data_options options;
        options.scaled = true;
        options.actors = 70;
        options.instances = 70;
        options.vertices = 500;
        sample_data_summary summary;
        editor out;
        out.app = bench::start_editor("browser_bench", options, summary);
        out.browser = zveditor::ui_panels().bottom_panel;
        // The browser asked for actor_cache.bin at attach; the frame after the build reads it.
        out.app->frame();
        out.app->catalogue->wait_for_task();
        out.app->frame();
        const auto found = out.browser->lists.categories.find(full_category);
        if (found == out.browser->lists.categories.end() || found->second.size() != 70)
            fail("the category of 70 actors is missing");
        for (const zveditor::actor_item& item : found->second)
            if (!item.renderable)
                fail("an actor of the category has no mesh");
        std::vector<zveditor::actor_item>& large = out.browser->lists.categories[large_category];
        for (std::size_t i = 0; i < large_count; ++i)
        {
            zveditor::actor_item item;
            item.path = found->second[i % found->second.size()].path;
            item.renderable = true;
            large.push_back(std::move(item));
        }
        return out;
    }();
    return e;
}

// One whole frame of the editor, finished by the GPU.
void run_frame(editor& e)
{
    e.app->frame();
    glFinish();
}

void show(editor& e, const char* category, bool panel_open)
{
    e.browser->open = panel_open;
    e.browser->current_category = category;
    for (int i = 0; i < 3; ++i)
        run_frame(e);  // previews built, textures made, the tab bar settled
}

void BM_FrameWith70Tiles(benchmark::State& state)
{
    editor& e = running_editor();
    show(e, full_category, true);
    for (auto _ : state)
        run_frame(e);
    state.counters["previews_rendered"] = static_cast<double>(e.browser->preview_renders);
}
BENCHMARK(BM_FrameWith70Tiles)->Unit(benchmark::kMillisecond);

void BM_FrameWith2000Tiles(benchmark::State& state)
{
    editor& e = running_editor();
    show(e, large_category, true);
    for (auto _ : state)
        run_frame(e);
    state.counters["previews_rendered"] = static_cast<double>(e.browser->preview_renders);
}
BENCHMARK(BM_FrameWith2000Tiles)->Unit(benchmark::kMillisecond);

void BM_FrameWithNoTiles(benchmark::State& state)
{
    editor& e = running_editor();
    show(e, missing_category, true);
    for (auto _ : state)
        run_frame(e);
}
BENCHMARK(BM_FrameWithNoTiles)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutBottomPanel(benchmark::State& state)
{
    editor& e = running_editor();
    show(e, full_category, false);
    for (auto _ : state)
        run_frame(e);
    e.browser->open = true;
}
BENCHMARK(BM_FrameWithoutBottomPanel)->Unit(benchmark::kMillisecond);

// Each iteration reads actor_cache.bin again (untimed), which drops every preview, then times the
// frame that builds all 70 again.
void BM_FirstFrameOfCategory(benchmark::State& state)
{
    editor& e = running_editor();
    show(e, full_category, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        e.browser->load_actor_cache();
        state.ResumeTiming();
        run_frame(e);
    }
}
BENCHMARK(BM_FirstFrameOfCategory)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    return bench::run_in_temporary_directory(argc, argv);
}
