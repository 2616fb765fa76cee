/*
 * Starts the editor in-process on sample game data written into a temporary directory, drives it
 * one frame at a time and reads back what it drew. SetUp writes the data and configuration, starts
 * the application, adds the recording panel, installs a capture of the back buffer that runs
 * before each swap, and runs one frame. TearDown and close_editor take this down again, and
 * `closed` makes the close happen once. Input helpers call the window's own GLFW callbacks
 * directly, and pixel helpers read either the scene framebuffer's attachments or the captured
 * screen. wait_while uses a second thread that watches /proc to find the main thread asleep inside
 * the wait.
 */
#include "ui/editor_fixture.h"

#include "app/window.h"
#include "log/log.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/matrix.h"
#include "ui/panels.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace support
{
void recording_panel::on_event(zveditor::event& e)
{
    // A non-input event keeps kind -1 and the default key and position.
    record r;
    r.name = e.name;
    if (const auto* input = dynamic_cast<zveditor::input_event*>(&e))
    {
        r.kind = static_cast<std::int32_t>(input->kind);
        r.key = input->key;
        r.x = input->x;
        r.y = input->y;
    }
    events.push_back(r);
}

bool recording_panel::saw(const std::string& name) const
{
    return std::any_of(events.begin(), events.end(), [&](const record& r) { return r.name == name; });
}

std::size_t recording_panel::count_input(zveditor::input_kind kind) const
{
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [&](const record& r) { return r.kind == static_cast<std::int32_t>(kind); }));
}

std::size_t non_grey_pixels(const std::vector<std::uint8_t>& pixels)
{
    std::size_t count = 0;
    // The `i + 2 < size` test skips a trailing partial pixel: 7 bytes count as two pixels, and the
    // last byte is ignored.
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
        count += pixels[i] != 128 || pixels[i + 1] != 128 || pixels[i + 2] != 128;
    return count;
}

void editor_test::SetUp()
{
    // Made first and reset last in TearDown, so it outlives the editor.
    m_cwd = std::make_unique<scoped_cwd>(fs::current_path());
    // Made canonical so that the paths written into config.json are absolute.
    const fs::path base = fs::canonical(root.path());
    game_dir = (base / "game").string();
    program_dir = (base / "program").string();
    editor_dir = (base / "editor").string();
    fs::create_directories(program_dir);
    // A copy, because the editor writes "actor_cache.bin" into its data directory.
    fs::copy(std::string(ZV_SOURCE_DIR) + "/editor_data", editor_dir, fs::copy_options::recursive);
    // A failed ASSERT returns from SetUp before the editor starts, so `app` stays null and
    // TearDown's close_editor does nothing.
    ASSERT_TRUE(write_sample_data(game_dir, sample_data_options(), summary));
    ASSERT_NO_FATAL_FAILURE(prepare_game_data());

    // Points the editor at this test's game data and editor-data copy, in a 1200 by 900 window.
    std::ofstream(program_dir + "/config.json")
        << R"({"game_data_path": ")" << game_dir << R"(", "editor_data_path": ")" << editor_dir
        << R"(", "res_x": 1200, "res_y": 900, "pos_x": 10, "pos_y": 10})";
    std::ofstream(program_dir + "/vars.json") << "{}";

    // An editor's shutdown stops the log keeping messages, for good in a real run; a test after
    // another in the same process starts from a log that keeps them, as a fresh program does.
    get_logger()->restart_keeping();
    std::string program = "zveditor";
    char* argv[] = {program.data()};
    app = new zveditor::application(1, argv, program_dir + "/zveditor");
    if (!app->init())
    {
        // What the editor logged on its way says why: for a window that cannot be made, GLFW's reason.
        std::string said;
        for (const std::string& message : get_logger()->recent_messages())
            said += message;
        // Cleans up before FAIL returns from SetUp, so `app` is null afterwards, as the header
        // promises.
        close_editor();
        FAIL() << "the editor did not start:\n" << said;
    }
    zveditor::create_ui(*app);
    // The fixture owns the panel and deletes it in TearDown only after close_editor has deleted
    // the application.
    recorder = new recording_panel();
    app->add_panel(recorder);
    app->begin_frames();
    // Runs just before the buffers swap, so the back buffer holds the finished frame; a 1200 by
    // 900 framebuffer gives 3,240,000 bytes.
    app->window->before_swap = [this] {
        glfwGetFramebufferSize(handle(), &m_screen_width, &m_screen_height);
        m_screen.resize(static_cast<std::size_t>(m_screen_width) * static_cast<std::size_t>(m_screen_height) * 3);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        // An alignment of 1 keeps each row at exactly width times 3 bytes, with no padding to 4.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_screen_width, m_screen_height, GL_RGB, GL_UNSIGNED_BYTE, m_screen.data());
    };
    // The GUI backend follows the pointer only while it is over the window or the window has focus.
    GLFWcursorenterfun enter = glfwSetCursorEnterCallback(handle(), nullptr);
    glfwSetCursorEnterCallback(handle(), enter);
    if (enter != nullptr)
        enter(handle(), GLFW_TRUE);
    frame();
}

void editor_test::TearDown()
{
    close_editor();
    delete recorder;
    recorder = nullptr;
    m_cwd.reset();
}

void editor_test::close_editor()
{
    if (closed || app == nullptr)
        return;
    closed = true;
    // Frames end and the UI is destroyed before the application shuts down and is deleted.
    app->end_frames();
    zveditor::destroy_ui();
    app->shutdown();
    delete app;
    app = nullptr;
}

namespace
{
// The calling thread's id, as /proc names it.
long thread_id()
{
    return static_cast<long>(syscall(SYS_gettid));
}

// The scheduler's state of one of this process's threads: 'S' while it sleeps (in a wait for
// events, say), 'R' while it runs; '?' when it cannot be read.
char thread_state(long id)
{
    // The stat line reads "pid (name) state ...", and a name can hold ')', hence rfind; in "123
    // (zveditor) S", ')' is at 13 and the state is at 15.
    std::ifstream in("/proc/self/task/" + std::to_string(id) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() ? stat[name_end + 2] : '?';
}
}  // namespace

bool editor_test::settles(int most)
{
    for (int i = 0; i < most; ++i)
    {
        frame();
        // A true may_wait means the main loop could now block waiting for input.
        if (app->may_wait())
            return true;
    }
    return false;
}

bool editor_test::wait_while(const std::function<void()>& meanwhile, std::chrono::seconds bound)
{
    // These atomics are shared with the helper thread, which captures them by reference; the join
    // before return keeps them alive for it.
    std::atomic<bool> returned{false};
    std::atomic<bool> watchdog_fired{false};
    std::atomic<bool> waiting{false};
    const long main_thread = thread_id();
    std::thread other([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Polls until the main thread has set `waiting` and sleeps, or 5 seconds pass, so that
        // `meanwhile` usually runs while the main thread is blocked in the wait.
        while (!(waiting && thread_state(main_thread) == 'S') && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        meanwhile();
        const auto fire = std::chrono::steady_clock::now() + bound;
        while (!returned && std::chrono::steady_clock::now() < fire)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned)
        {
            watchdog_fired = true;
            // glfwPostEmptyEvent may be called from any thread; it wakes the blocked main thread
            // so that the test fails instead of hanging.
            glfwPostEmptyEvent();
        }
    });
    waiting = true;
    app->wait_while_idle();
    returned = true;
    other.join();
    return !watchdog_fired;
}

void editor_test::frame(int count)
{
    for (int i = 0; i < count; ++i)
        app->frame();
}

void editor_test::draw_scene()
{
    for (int pass = 0; pass < 2; ++pass)
    {
        // Setting redraw makes each of the two frames draw the scene rather than skip it.
        app->redraw = true;
        frame();
    }
}

void editor_test::load(const std::string& path)
{
    zveditor::load_level_event request(path);
    app->on_event(request);
    frame();
}

GLFWwindow* editor_test::handle() const
{
    return app->window->handle;
}

void editor_test::move_mouse(float x, float y)
{
    glfwSetCursorPos(handle(), static_cast<double>(x), static_cast<double>(y));
    // The warp lets the GUI backend's per-frame poll find the pointer; the callback delivers the
    // move as GLFW would.
    zveditor::window::on_cursor_pos(handle(), static_cast<double>(x), static_cast<double>(y));
}

void editor_test::click(float x, float y)
{
    move_mouse(x, y);
    frame();
    zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    frame();
    zveditor::window::on_mouse_button(handle(), GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    frame();
}

void editor_test::key(int glfw_key, int action)
{
    zveditor::window::on_key(handle(), glfw_key, 0, action, 0);
}

void editor_test::tap_key(int glfw_key)
{
    key(glfw_key, GLFW_PRESS);
    frame();
    key(glfw_key, GLFW_RELEASE);
    frame();
}

std::vector<std::uint8_t> editor_test::read_attachment(int attachment) const
{
    const framebuffer& scene = *app->scene_framebuffer;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(scene.width) * static_cast<std::size_t>(scene.height) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo());
    // The attachment index is added to GL_COLOR_ATTACHMENT0; id_at reads attachment 1.
    glReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + attachment));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, scene.width, scene.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

std::size_t editor_test::scene_pixels_on_screen() const
{
    const std::array<float, 4>& rect = app->view_rect;
    std::size_t count = 0;
    // The view rectangle holds x, y, width and height in window pixels, with y from the top, hence
    // the flip below; with a height of 900, y 0 is row 899.
    for (int y = static_cast<int>(rect[1]); y < static_cast<int>(rect[1] + rect[3]); ++y)
        for (int x = static_cast<int>(rect[0]); x < static_cast<int>(rect[0] + rect[2]); ++x)
        {
            const int row = m_screen_height - 1 - y;  // the capture's rows run bottom-up
            const std::uint8_t* p = m_screen.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(m_screen_width) + static_cast<std::size_t>(x)) * 3;
            const bool grey = p[0] == 128 && p[1] == 128 && p[2] == 128;
            // This colour is the panel background, excluded so that only level pixels count.
            const bool panel = p[0] == 41 && p[1] == 38 && p[2] == 43;
            count += !grey && !panel;
        }
    return count;
}

std::int32_t editor_test::id_at(int x, int y) const
{
    const framebuffer& scene = *app->scene_framebuffer;
    const std::vector<std::uint8_t> pixels = read_attachment(1);
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(scene.width) + static_cast<std::size_t>(x)) * 3;
    // Reads the RGB bytes as a little-endian 24-bit ID; grey 128,128,128 gives 128 + 32768 +
    // 8388608 = 8421504.
    return pixels[at] + 256 * pixels[at + 1] + 65536 * pixels[at + 2];
}

bool editor_test::project(const std::array<float, 3>& point, std::array<int, 2>& out_pixel) const
{
    const matrix4 view_projection = app->camera->get_view_projection();
    const vector4 clip = matrix_transform_vector(view_projection, {point[0], point[1], point[2], 1.0f});
    // A w of zero or less puts the point on or behind the camera, where the divide would be
    // undefined or flip it.
    if (clip[3] <= 0.0f)
        return false;
    // Maps normalised x from -1..1 to 0..width; an x of 0 with a width of 800 gives 400, and y
    // counts from the bottom, like read_attachment's rows.
    const float x = (clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(app->scene_framebuffer->width);
    const float y = (clip[1] / clip[3] + 1.0f) * 0.5f * static_cast<float>(app->scene_framebuffer->height);
    out_pixel = {static_cast<int>(x), static_cast<int>(y)};
    return out_pixel[0] >= 0 && out_pixel[1] >= 0 && out_pixel[0] < app->scene_framebuffer->width &&
           out_pixel[1] < app->scene_framebuffer->height;
}

const sample_level& editor_test::busiest_level() const
{
    // On a tie, max_element returns the first level with the highest count.
    return *std::max_element(summary.levels.begin(), summary.levels.end(),
                             [](const sample_level& a, const sample_level& b) { return a.instance_count < b.instance_count; });
}
}  // namespace support
