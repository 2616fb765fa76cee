// The scene pass over a large level: 20,000 placed instances of 300 actor definitions (1,000-vertex
// meshes, the sample-data tool's "--instances 20000 --actors 300"), seen from inside the level near
// the ground so that most instances lie outside the frustum; with culling on and off, in parts (see
// BM_ScenePassParts), its draw calls without their triangles (BM_DrawCallsAlone), into scene
// framebuffers from one pixel up (BM_PassAtSize), and with the camera turning a little before every
// pass. The way from choosing the level to its first drawn
// frame (loading every file, building the GPU meshes and textures, one pass) beside its floor:
// reading the same files' bytes and building the GPU buffers of the level's distinct meshes once.
// And the resident memory with the level open, beside the bare window's and the level's file bytes.
//
// Needs a display (run under xvfb-run); GL work is finished (glFinish) inside each iteration, so
// the figures include the drawing, not only its submission. Start the X server with -noreset:
// one that resets as its last client leaves turns away the next window for a moment.
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" scene_bench --benchmark_out=/dev/stderr
//       --benchmark_out_format=console > /dev/null        (one line)
#include "bench_support.h"
#include "load_floor.h"

#include "gamedata/actor_definition_cache.h"
#include "gamedata/game_path.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/shader.h"
#include "render/texture.h"
#include "sample_data.h"
#include "scene/gpu_mesh.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "scene/scene_context.h"
#include "scene/scene_pass.h"
#include "scene/texture_cache.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr const char* level_path = "data/levels/Benchmark/Benchmark.atr";
constexpr std::size_t instance_count = 20000;
constexpr std::size_t actor_count = 300;
// The scene framebuffer of the editor's default 1200 x 900 window.
constexpr int view_width = 900;
constexpr int view_height = 630;

// The editor's renderer objects around one hidden window: shader, scene framebuffer with four
// attachments, default texture, camera, caches and the scene context.
struct renderer
{
    GLFWwindow* window = nullptr;  // owned
    std::unique_ptr<::shader> program;
    std::unique_ptr<framebuffer> target;
    std::vector<std::unique_ptr<texture>> attachments;
    std::unique_ptr<texture> default_texture;
    std::unique_ptr<::camera> view_camera;
    std::unique_ptr<texture_cache> textures;
    std::unique_ptr<actor_definition_cache> definitions;
    actor_ids selected;
    gizmo_op gizmo_operation = gizmo_op::translate;
    scene_context context;

    bool open()
    {
        if (glfwInit() != GLFW_TRUE)
            return false;
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
        window = glfwCreateWindow(64, 64, "scene bench", nullptr, nullptr);
        if (window == nullptr)
            return false;
        glfwMakeContextCurrent(window);
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK)
            return false;
        (void)glGetError();
        fit_texture_anisotropy_to_renderer();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);

        program = std::make_unique<::shader>(std::string(ZV_SOURCE_DIR) + "/editor_data");
        program->bind_attribute("position", 0);
        program->bind_attribute("normal", 1);
        program->bind_attribute("texc", 2);
        if (!program->load("shaders/simple.vsh", "shaders/simple.fsh"))
            return false;
        target = std::make_unique<framebuffer>(view_width, view_height, true);
        for (int i = 0; i < 4; ++i)
        {
            attachments.push_back(std::make_unique<texture>(view_width, view_height, GL_RGB, GL_UNSIGNED_BYTE, true, nullptr));
            target->attachments.push_back(attachments.back().get());
        }
        const unsigned char pixels[16] = {100, 20, 200, 255, 210, 210, 210, 210, 100, 20, 200, 255, 210, 210, 210, 210};
        default_texture = std::make_unique<texture>(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, true, pixels);
        view_camera = std::make_unique<::camera>(1.2f, static_cast<float>(view_width) / view_height, 1.0f, 1000.0f);
        context.selected_ids = &selected;
        context.gizmo_operation = &gizmo_operation;
        context.camera = view_camera.get();
        context.default_texture = default_texture.get();
        fresh_caches();
        return true;
    }

    // As after a start of the editor: nothing loaded, no texture read.
    void fresh_caches()
    {
        textures = std::make_unique<texture_cache>();
        definitions = std::make_unique<actor_definition_cache>();
        context.textures = textures.get();
        context.definitions = definitions.get();
    }

    // Inside the level, two units above the ground, looking along a diagonal: about a fifth of the
    // instances lie in the frustum.
    void place_camera()
    {
        view_camera->set_position({0.0f, -2.0f, 0.0f});
        view_camera->set_rotation(0.785f, 0.15f);
        view_camera->update();
    }

    scene_pass_stats pass(level* open_level, bool culling)
    {
        scene_pass_input input;
        input.scene_framebuffer = target.get();
        input.shader = program.get();
        input.camera = view_camera.get();
        input.level = open_level;
        input.culling = culling;
        std::array<float, 3> pick_point{};
        bool redraw = true;
        const scene_pass_stats stats = run_scene_pass(input, pick_point, redraw);
        glFinish();
        return stats;
    }

    void close()
    {
        // GL objects go while the context exists.
        program.reset();
        target.reset();
        attachments.clear();
        default_texture.reset();
        textures.reset();
        definitions.reset();
        if (window != nullptr)
            glfwDestroyWindow(window);
        window = nullptr;
        glfwTerminate();
    }
};

renderer g_renderer;
bool g_renderer_open = false;
std::size_t g_file_bytes = 0;     // every file of the sample set: the level's files
std::size_t g_bare_resident = 0;  // resident bytes with the window and renderer open, no level


renderer& gl()
{
    renderer& r = g_renderer;
    static const bool ready = [&r] {
        const fs::path dir = fs::current_path() / "scene";  // inside the run's temporary directory
        sample_data_options options;
        options.scaled = true;
        options.instances = instance_count;
        options.actors = actor_count;
        sample_data_summary summary;
        if (!write_sample_data(dir.string(), options, summary))
            return false;
        g_file_bytes = summary.bytes;
        fs::current_path(dir);
        set_game_data_path(dir.string());
        g_renderer_open = r.open();
        g_bare_resident = bench::resident_bytes();
        return g_renderer_open;
    }();
    if (!ready)
        std::abort();
    return r;
}

void BM_ScenePass(benchmark::State& state)
{
    const bool culling = state.range(0) != 0;
    renderer& r = gl();
    r.fresh_caches();
    level open_level(&r.context);
    if (!open_level.load(level_path) || open_level.actors.size() != instance_count + 1)
    {
        state.SkipWithError("the level did not load whole");
        return;
    }
    r.place_camera();
    (void)r.pass(&open_level, false);  // every world box in step with its instance
    scene_pass_stats stats;
    for (auto _ : state)
        stats = r.pass(&open_level, culling);
    state.counters["drawn"] = static_cast<double>(stats.drawn);
    state.counters["culled"] = static_cast<double>(stats.culled);
}

// Where a pass's time goes: part 0 the bind and clear of the scene framebuffer alone; part 1 the
// whole pass with rasterisation discarded (the draws' own CPU work, the driver's vertex processing
// and primitive assembly, no fragment); part 3 the whole pass with a one-pixel scissor (triangle
// set-up and binning, almost no fragment; the clear is cut to that pixel too); part 4 the whole pass
// into a one-pixel scene framebuffer (every draw and its vertex stage as at full size, next to no
// rasterising); part 2 the whole pass.
void BM_ScenePassParts(benchmark::State& state)
{
    const int part = static_cast<int>(state.range(0));
    renderer& r = gl();
    r.fresh_caches();
    level open_level(&r.context);
    if (!open_level.load(level_path))
    {
        state.SkipWithError("the level did not load");
        return;
    }
    r.place_camera();
    (void)r.pass(&open_level, false);
    for (auto _ : state)
    {
        if (part == 0)
        {
            (void)r.pass(nullptr, true);
            continue;
        }
        if (part == 1)
            glEnable(GL_RASTERIZER_DISCARD);
        if (part == 3)
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 1, 1);
        }
        if (part == 4)
            r.target->width = r.target->height = 1;
        (void)r.pass(&open_level, state.range(1) != 0);
        glDisable(GL_RASTERIZER_DISCARD);
        glDisable(GL_SCISSOR_TEST);
        r.target->width = view_width;
        r.target->height = view_height;
    }
}

// The pass's draw calls without their triangles: for every render object the pass draws (culled as
// it culls), the same uniforms, vertex arrays and textures and one glDrawElements per index list,
// each of only four indices. What is left is the per-draw work, the driver's and ours.
void BM_DrawCallsAlone(benchmark::State& state)
{
    const bool culling = state.range(0) != 0;
    renderer& r = gl();
    r.fresh_caches();
    level open_level(&r.context);
    if (!open_level.load(level_path))
    {
        state.SkipWithError("the level did not load");
        return;
    }
    r.place_camera();
    (void)r.pass(&open_level, false);
    shader& program = *r.program;
    std::size_t draws = 0;
    for (auto _ : state)
    {
        draws = 0;
        r.target->bind();
        r.target->clear({scene_background, scene_background, scene_background, 1.0f}, 1.0f);
        program.use();
        for (std::size_t i = 0; i < open_level.actors.size(); ++i)
        {
            const render_actor& actor = *open_level.actors[i];
            if (i > 0 && culling && !box_in_frustum(r.view_camera->planes, actor.world_box))
                continue;
            const matrix4 view = r.view_camera->get_view();
            const matrix4 mvp = matrix_multiply(r.view_camera->get_view_projection(), actor.model);
            program.set_matrix("model", actor.model.data());
            program.set_matrix("view", view.data());
            program.set_matrix("mvp", mvp.data());
            float id[3];
            encode_id_colour(actor.index, id);
            program.set_vec3("actor_id", id);
            program.set_float("actor_selected", 0.0f);
            glActiveTexture(GL_TEXTURE0);
            for (std::size_t m = 0; m < actor.meshes.size(); ++m)
            {
                const gpu_mesh& gpu = *actor.meshes[m];
                encode_id_colour(static_cast<std::int64_t>(m), id);
                program.set_vec3("actor_submesh_id", id);
                if (gpu.vertex_count == 0)
                    continue;
                glBindVertexArray(gpu.vao);
                program.set_float("debug_float", 0.0f);
                for (std::size_t list = 0; list < gpu.index_counts.size(); ++list)
                {
                    if (const texture* t = gpu.list_texture(list))
                        t->bind();
                    program.set_int("diffuse_map", 0);
                    encode_id_colour(static_cast<std::int64_t>(list), id);
                    program.set_vec3("actor_submesh_chunk_id", id);
                    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT,
                                   reinterpret_cast<const void*>(sizeof(std::uint16_t) * gpu.index_offsets[list]));
                    ++draws;
                }
            }
            glBindVertexArray(0);
        }
        glFinish();
    }
    state.counters["draws"] = static_cast<double>(draws);
}

// The whole pass (culling on) into scene framebuffers from one pixel to twice the editor's, with the
// triangles it hands the driver: a pass whose time hardly follows the pixel count is bound by the
// triangles' set-up and binning, one that follows it by rasterising.
void BM_PassAtSize(benchmark::State& state)
{
    renderer& r = gl();
    r.fresh_caches();
    level open_level(&r.context);
    if (!open_level.load(level_path))
    {
        state.SkipWithError("the level did not load");
        return;
    }
    r.place_camera();
    (void)r.pass(&open_level, false);
    GLuint query = 0;
    glGenQueries(1, &query);
    GLuint triangles = 0;
    r.target->width = static_cast<int>(state.range(0));
    r.target->height = static_cast<int>(state.range(1));
    for (auto _ : state)
    {
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        (void)r.pass(&open_level, true);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &triangles);
    }
    glDeleteQueries(1, &query);
    r.target->width = view_width;
    r.target->height = view_height;
    state.counters["pixels"] = static_cast<double>(state.range(0) * state.range(1));
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_LoadToFirstFrame(benchmark::State& state)
{
    renderer& r = gl();
    r.place_camera();
    scene_pass_stats stats;
    double load_seconds = 0.0;
    double floor_seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        r.fresh_caches();
        auto open_level = std::make_unique<level>(&r.context);
        if (!open_level->load(level_path))
        {
            state.SkipWithError("the level did not load");
            return;
        }
        stats = r.pass(open_level.get(), true);
        load_seconds += bench::seconds_since(start);
        state.PauseTiming();
        floor_seconds += bench::load_floor_seconds(fs::current_path(), *open_level, r.context);
        open_level.reset();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["drawn"] = static_cast<double>(stats.drawn);
    state.counters["floor_ms"] = 1000.0 * floor_seconds / n;
    state.counters["x_floor"] = load_seconds / floor_seconds;
}

// The load to the first drawn frame in its steps, each in milliseconds: the level's definition with
// everything it leads to (file reading and parsing, the placed actors' definitions and meshes), the
// render objects (GPU meshes and textures), and the first pass.
void BM_LoadToFirstFrameParts(benchmark::State& state)
{
    renderer& r = gl();
    r.place_camera();
    double definition_seconds = 0.0;
    double objects_seconds = 0.0;
    double pass_seconds = 0.0;
    double second_pass_seconds = 0.0;
    std::size_t texture_loads = 0;
    for (auto _ : state)
    {
        r.fresh_caches();
        auto start = std::chrono::steady_clock::now();
        auto open_level = std::make_unique<level>(&r.context);
        if (!open_level->load(level_path))
        {
            state.SkipWithError("the level did not load");
            return;
        }
        glFinish();
        objects_seconds += bench::seconds_since(start);
        start = std::chrono::steady_clock::now();
        (void)r.pass(open_level.get(), true);
        pass_seconds += bench::seconds_since(start);
        start = std::chrono::steady_clock::now();
        (void)r.pass(open_level.get(), true);
        second_pass_seconds += bench::seconds_since(start);
        texture_loads = r.textures->load_attempts();
        // The definition's share: the same load again from a fresh definition cache, definition only.
        open_level.reset();
        r.fresh_caches();
        start = std::chrono::steady_clock::now();
        (void)r.definitions->get(level_path, true);
        definition_seconds += bench::seconds_since(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["definition_ms"] = 1000.0 * definition_seconds / n;
    state.counters["objects_ms"] = 1000.0 * (objects_seconds - definition_seconds) / n;
    state.counters["pass_ms"] = 1000.0 * pass_seconds / n;
    state.counters["second_pass_ms"] = 1000.0 * second_pass_seconds / n;
    state.counters["texture_loads"] = static_cast<double>(texture_loads);
}

// Turning the camera a little before every pass, as a drag in the level view does: every pass sees
// a new view and new frustum planes.
void BM_CameraMovingPass(benchmark::State& state)
{
    renderer& r = gl();
    r.fresh_caches();
    level open_level(&r.context);
    if (!open_level.load(level_path))
    {
        state.SkipWithError("the level did not load");
        return;
    }
    r.place_camera();
    (void)r.pass(&open_level, false);
    float yaw = 0.785f;
    scene_pass_stats stats;
    for (auto _ : state)
    {
        yaw += 0.002f;
        r.view_camera->set_rotation(yaw, 0.15f);
        r.view_camera->update();
        stats = r.pass(&open_level, true);
    }
    state.counters["drawn"] = static_cast<double>(stats.drawn);
}

// Resident memory with the level open and drawn once, above the bare window's (window, context,
// shader and scene framebuffer, measured before any level was loaded), beside the level's file bytes.
// Being the process's first pass, it also gives the pass on a driver that has drawn nothing yet
// (first_pass_ms) beside the same pass once more (second_pass_ms).
void BM_ResidentMemory(benchmark::State& state)
{
    renderer& r = gl();
    r.fresh_caches();
    std::size_t open = 0;
    double first_pass_seconds = 0.0;
    double second_pass_seconds = 0.0;
    for (auto _ : state)
    {
        auto open_level = std::make_unique<level>(&r.context);
        if (!open_level->load(level_path))
        {
            state.SkipWithError("the level did not load");
            return;
        }
        r.place_camera();
        const auto start = std::chrono::steady_clock::now();
        (void)r.pass(open_level.get(), true);
        first_pass_seconds = bench::seconds_since(start);
        state.PauseTiming();
        open = bench::resident_bytes();
        const auto second_start = std::chrono::steady_clock::now();
        (void)r.pass(open_level.get(), true);
        second_pass_seconds = bench::seconds_since(second_start);
        open_level.reset();
        r.fresh_caches();
        state.ResumeTiming();
    }
    constexpr double mb = 1024.0 * 1024.0;
    state.counters["bare_MB"] = static_cast<double>(g_bare_resident) / mb;
    state.counters["open_MB"] = static_cast<double>(open) / mb;
    state.counters["files_MB"] = static_cast<double>(g_file_bytes) / mb;
    state.counters["first_pass_ms"] = 1000.0 * first_pass_seconds;
    state.counters["second_pass_ms"] = 1000.0 * second_pass_seconds;
    state.counters["x_files_above_bare"] =
        (static_cast<double>(open) - static_cast<double>(g_bare_resident)) / static_cast<double>(g_file_bytes);
}
}  // namespace

// The memory first, before the other benchmarks have grown the heap.
BENCHMARK(BM_ResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScenePass)->ArgName("culling")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenePassParts)
    ->ArgNames({"part", "culling"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({3, 1})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_DrawCallsAlone)->ArgName("culling")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PassAtSize)
    ->ArgNames({"width", "height"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        bench::sizes(b, {{1, 1}, {8, 6}, {90, 63}, {450, 315}, {view_width, view_height},
                         {2 * view_width, 2 * view_height}});
    })
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_CameraMovingPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadToFirstFrameParts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    const int status = bench::run_in_temporary_directory(argc, argv);
    if (g_renderer_open)
        g_renderer.close();
    return status;
}
