// The editor's frame in its real window (run it under Xvfb), on the sample-data tool's large level
// ("--instances 20000 --actors 300": 20,000 placed instances of 300 actor definitions): an idle frame
// (the level open, nothing to redraw, nothing selected: the panels over the last scene picture)
// beside a bare GUI frame of the same window (input, an empty GUI frame, buffer swap); a frame that
// redraws the scene, and one whose camera turns a little first, as a drag in the level view does;
// the level load up to its first drawn frame beside its floor (the level's files read once and the
// GPU buffers of its distinct meshes built once); and the resident memory with the level open beside
// the editor's own before any level was opened and the level's file bytes; the frame of a key typed
// into the sidebar's name field while an actor is selected, beside the idle frame; and the CPU time
// of ten idle seconds, also with an actor selected and with a text field focused (see below).
// The editor logs to the console; keep it out of the figures. Start the X server with -noreset:
// one that resets as its last client leaves turns away the next window for a moment.
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" frame_bench --benchmark_out=/dev/stderr
//       --benchmark_out_format=console > /dev/null        (one line)
#include "bench_support.h"
#include "editor_bench_support.h"
#include "load_floor.h"
#include "app/application.h"
#include "app/window.h"
#include "core/catalogue.h"
#include "render/camera.h"
#include "sample_data.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "ui/panels.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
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
    std::size_t file_bytes = 0;     // every file of the sample set: the level's files
    std::size_t bare_resident = 0;  // resident bytes of the started editor before any level opened
};

// Started once for the whole run and never taken down: the process ends with the benchmarks.
editor& running_editor()
{
    static editor e = [] {
        sample_data_options options;
        options.scaled = true;
        options.instances = 20000;
        options.actors = 300;
        sample_data_summary summary;
        editor out;
        out.app = bench::start_editor("frame_bench", options, summary);
        for (int i = 0; i < 10; ++i)
            out.app->frame();
        out.file_bytes = summary.bytes;
        out.bare_resident = bench::resident_bytes();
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

// Selects the level's first actor instance as a click in the level view does, so the sidebar
// shows it.
void select_first_instance(zveditor::application& app)
{
    for (std::size_t i = 1; i < app.level->actors.size(); ++i)
        if (app.level->actors[i]->instance != nullptr)
        {
            zveditor::actor_selection_event selection(app.level.get(), app.level->actors[i].get(), nullptr,
                                                      static_cast<std::int32_t>(i), -1, -1, false);
            app.on_event(selection);
            break;
        }
    for (int i = 0; i < 5; ++i)
        app.frame();
    if (app.selected_actor() == nullptr)
        fail("no actor instance to select");
}

void deselect(zveditor::application& app)
{
    zveditor::actor_selection_event none(app.level.get(), nullptr, nullptr, -1, -1, -1, true);
    app.on_event(none);
    app.frame();
}

// Moves the pointer down the sidebar (through the window's callbacks, as a user's) until the GUI
// shows the text cursor over a field, and clicks there: the first text field, the selected actor's
// name.
void focus_first_text_field(zveditor::application& app)
{
    GLFWwindow* handle = app.window->handle;
    const ImGuiWindow* sidebar = ImGui::FindWindowByName("Tools View");
    if (sidebar == nullptr)
        fail("no sidebar");
    const float x = sidebar->Pos.x + 30.0f;
    for (float y = sidebar->Pos.y + 3.0f; y < sidebar->Pos.y + sidebar->Size.y; y += 4.0f)
    {
        glfwSetCursorPos(handle, static_cast<double>(x), static_cast<double>(y));
        zveditor::window::on_cursor_pos(handle, static_cast<double>(x), static_cast<double>(y));
        app.frame();
        app.frame();
        if (ImGui::GetMouseCursor() != ImGuiMouseCursor_TextInput)
            continue;
        zveditor::window::on_mouse_button(handle, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        app.frame();
        zveditor::window::on_mouse_button(handle, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        app.frame();
        // Off the sidebar, over the level view's picture, where the cursor rests.
        glfwSetCursorPos(handle, 300.0, 300.0);
        zveditor::window::on_cursor_pos(handle, 300.0, 300.0);
        app.frame();
        if (ImGui::GetIO().WantTextInput)
            return;
        break;
    }
    fail("no text field found in the sidebar");
}

// Leaves the focused field, as Escape does.
void leave_text_field(zveditor::application& app)
{
    zveditor::window::on_key(app.window->handle, GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    app.frame();
    zveditor::window::on_key(app.window->handle, GLFW_KEY_ESCAPE, 0, GLFW_RELEASE, 0);
    app.frame();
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

// A key typed into the selected actor's name field, then its frame: a character and a backspace in
// turn, each with its key's press and release, as a user types. Beside the idle frame above.
void BM_KeyTypedIntoFieldFrame(benchmark::State& state)
{
    zveditor::application& app = *running_editor().app;
    select_first_instance(app);
    focus_first_text_field(app);
    GLFWwindow* handle = app.window->handle;
    const GLFWcharfun typed = glfwSetCharCallback(handle, nullptr);
    glfwSetCharCallback(handle, typed);
    bool character = true;
    for (auto _ : state)
    {
        const int key = character ? GLFW_KEY_Q : GLFW_KEY_BACKSPACE;
        zveditor::window::on_key(handle, key, 0, GLFW_PRESS, 0);
        if (character)
            typed(handle, 'q');
        zveditor::window::on_key(handle, key, 0, GLFW_RELEASE, 0);
        character = !character;
        app.frame();
    }
    glFinish();
    leave_text_field(app);
    deselect(app);
}
BENCHMARK(BM_KeyTypedIntoFieldFrame)->Unit(benchmark::kMicrosecond);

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

// Inside the level, two units above the ground, turning by a small step before every frame.
void BM_CameraMovingFrame(benchmark::State& state)
{
    zveditor::application& app = *running_editor().app;
    app.selected_ids.index = -1;
    app.camera->set_position({0.0f, -2.0f, 0.0f});
    float yaw = 0.785f;
    for (auto _ : state)
    {
        yaw += 0.002f;
        app.camera->set_rotation(yaw, 0.15f);
        app.redraw = true;
        app.frame();
    }
    glFinish();
}
BENCHMARK(BM_CameraMovingFrame)->Unit(benchmark::kMillisecond);

void BM_LevelLoadToFirstDrawnFrame(benchmark::State& state)
{
    editor& e = running_editor();
    double load_seconds = 0.0;
    double floor_seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        e.app->pending_level = e.level_path;
        e.app->frame();
        glFinish();
        load_seconds += bench::seconds_since(start);
        state.PauseTiming();
        if (e.app->level == nullptr)
        {
            state.SkipWithError("the level did not load");
            return;
        }
        floor_seconds += bench::load_floor_seconds(e.app->config.game_data_path, *e.app->level, e.app->scene);
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = 1000.0 * floor_seconds / static_cast<double>(state.iterations());
    state.counters["x_floor"] = load_seconds / floor_seconds;
}
BENCHMARK(BM_LevelLoadToFirstDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The level open and drawn, then every freed page handed back: what stays is the level's.
void BM_ResidentMemoryWithLevel(benchmark::State& state)
{
    editor& e = running_editor();
    std::size_t open = 0;
    for (auto _ : state)
    {
        e.app->redraw = true;
        e.app->frame();
        glFinish();
        open = bench::resident_bytes();
    }
    constexpr double mb = 1024.0 * 1024.0;
    state.counters["bare_MB"] = static_cast<double>(e.bare_resident) / mb;
    state.counters["open_MB"] = static_cast<double>(open) / mb;
    state.counters["files_MB"] = static_cast<double>(e.file_bytes) / mb;
    state.counters["x_files_above_bare"] =
        (static_cast<double>(open) - static_cast<double>(e.bare_resident)) / static_cast<double>(e.file_bytes);
}
BENCHMARK(BM_ResidentMemoryWithLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten seconds of an idle editor (a level open, nothing selected, nothing moving, no input) as its
// main loop runs them, in CPU time of the whole process (the GL driver's threads included), beside
// a bare window with the same GUI that draws only when events arrive. Xvfb's own work is not counted.
// A smallest run watches for half a second.
double idle_seconds()
{
    return bench::smallest_run() ? 0.5 : 10.0;
}

double process_cpu_seconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs `step` until idle_seconds() have passed and reports the CPU time and frames of that span.
template <typename Step>
void measure_idle(benchmark::State& state, Step step)
{
    editor& e = running_editor();
    e.app->catalogue->wait_for_task();  // the actor-cache build asked for at start-up
    for (int i = 0; i < 10; ++i)
        e.app->frame();
    for (auto _ : state)
    {
        const double cpu_start = process_cpu_seconds();
        const double start = glfwGetTime();
        std::size_t frames = 0;
        while (glfwGetTime() - start < idle_seconds())
            frames += step(*e.app, idle_seconds() - (glfwGetTime() - start));
        const double cpu = process_cpu_seconds() - cpu_start;
        state.counters["cpu_s"] = cpu;
        state.counters["cores"] = cpu / (glfwGetTime() - start);
        state.counters["frames"] = static_cast<double>(frames);
    }
}

// The main loop as run() drives it, with `prepare` done first and undone by `finish` afterwards.
template <typename Prepare, typename Finish>
void measure_waiting(benchmark::State& state, Prepare prepare, Finish finish)
{
    zveditor::application& app = *running_editor().app;
    prepare(app);
    // The span's last wait ends on an empty event. One that arrives while a frame runs is taken by
    // that frame's poll and wakes no wait, so the alarm goes on posting until the span is over.
    std::atomic<bool> over{false};
    std::thread alarm([&over] {
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds() + 0.5));
        while (!over)
        {
            glfwPostEmptyEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    measure_idle(state, [](zveditor::application& a, double) {
        a.frame();
        a.wait_while_idle();
        return std::size_t{1};
    });
    over = true;
    alarm.join();
    glfwPollEvents();  // the alarm's last posts, which would end a wait of the next benchmark
    finish(app);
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
    measure_waiting(state, [](zveditor::application&) {}, [](zveditor::application&) {});
}
BENCHMARK(BM_IdleEditorWaiting10s)->Iterations(1)->Unit(benchmark::kSecond);

// An actor selected, nothing moving: the gizmo steps in every frame, the scene is not drawn again.
void BM_SelectedActorWaiting10s(benchmark::State& state)
{
    measure_waiting(state, select_first_instance, deselect);
}
BENCHMARK(BM_SelectedActorWaiting10s)->Iterations(1)->Unit(benchmark::kSecond);

// An actor selected and its name field focused: the loop wakes for the cursor's blinks only.
void BM_SelectedActorTextFieldWaiting10s(benchmark::State& state)
{
    measure_waiting(
        state,
        [](zveditor::application& app) {
            select_first_instance(app);
            focus_first_text_field(app);
        },
        [](zveditor::application& app) {
            leave_text_field(app);
            deselect(app);
        });
}
BENCHMARK(BM_SelectedActorTextFieldWaiting10s)->Iterations(1)->Unit(benchmark::kSecond);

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
