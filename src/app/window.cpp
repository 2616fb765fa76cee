#include "app/window.h"

#include "app/application.h"
#include "gamedata/backup.h"
#include "log/log.h"
#include "kits/platform/files.h"
#include "render/texture.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zveditor
{
namespace
{
constexpr const char* window_title = "Zelvane Editor";
constexpr const char* font_file = "fonts/Ruda-Bold.ttf";
constexpr float font_size = 16.0f;
// The backend's shaders need GLSL 1.50, which every 3.2 core context offers.
constexpr const char* gui_glsl_version = "#version 150";

application* owner_of(GLFWwindow* glfw_window)
{
    return static_cast<application*>(glfwGetWindowUserPointer(glfw_window));
}

struct style_colour
{
    ImGuiCol index;
    float r, g, b, a;
};

// The editor's colours. Combo lists are drawn with the popup background and the close button with
// the button colours, so neither has entries of its own; the column colours are the separator
// colours, and the modal darkening is the modal dim background.
constexpr style_colour editor_colours[] = {
    {ImGuiCol_Text, 0.60f, 0.60f, 0.63f, 1.00f},
    {ImGuiCol_TextDisabled, 0.24f, 0.23f, 0.29f, 1.00f},
    {ImGuiCol_WindowBg, 0.16f, 0.15f, 0.17f, 1.00f},
    {ImGuiCol_ChildBg, 0.07f, 0.07f, 0.09f, 1.00f},
    {ImGuiCol_PopupBg, 0.07f, 0.07f, 0.09f, 1.00f},
    {ImGuiCol_Border, 0.80f, 0.80f, 0.83f, 0.38f},
    {ImGuiCol_BorderShadow, 0.92f, 0.91f, 0.88f, 0.00f},
    {ImGuiCol_FrameBg, 0.30f, 0.29f, 0.32f, 1.00f},
    {ImGuiCol_FrameBgHovered, 0.44f, 0.43f, 0.49f, 1.00f},
    {ImGuiCol_FrameBgActive, 0.76f, 0.76f, 0.78f, 1.00f},
    {ImGuiCol_TitleBg, 0.10f, 0.09f, 0.12f, 1.00f},
    {ImGuiCol_TitleBgActive, 0.07f, 0.07f, 0.09f, 1.00f},
    {ImGuiCol_TitleBgCollapsed, 1.00f, 0.98f, 0.95f, 0.75f},
    {ImGuiCol_MenuBarBg, 0.10f, 0.09f, 0.12f, 1.00f},
    {ImGuiCol_ScrollbarBg, 0.10f, 0.09f, 0.12f, 1.00f},
    {ImGuiCol_ScrollbarGrab, 0.80f, 0.80f, 0.83f, 0.31f},
    {ImGuiCol_ScrollbarGrabHovered, 0.56f, 0.56f, 0.58f, 1.00f},
    {ImGuiCol_ScrollbarGrabActive, 0.06f, 0.05f, 0.07f, 1.00f},
    {ImGuiCol_CheckMark, 0.60f, 0.90f, 0.63f, 0.41f},
    {ImGuiCol_SliderGrab, 0.80f, 0.80f, 0.83f, 0.31f},
    {ImGuiCol_SliderGrabActive, 0.06f, 0.05f, 0.07f, 1.00f},
    {ImGuiCol_Button, 0.20f, 0.19f, 0.22f, 1.00f},
    {ImGuiCol_ButtonHovered, 0.24f, 0.23f, 0.29f, 1.00f},
    {ImGuiCol_ButtonActive, 0.56f, 0.56f, 0.58f, 1.00f},
    {ImGuiCol_Header, 0.10f, 0.09f, 0.12f, 1.00f},
    {ImGuiCol_HeaderHovered, 0.26f, 0.26f, 0.28f, 1.00f},
    {ImGuiCol_HeaderActive, 0.46f, 0.45f, 0.47f, 1.00f},
    {ImGuiCol_Separator, 0.56f, 0.56f, 0.58f, 1.00f},
    {ImGuiCol_SeparatorHovered, 0.24f, 0.23f, 0.29f, 1.00f},
    {ImGuiCol_SeparatorActive, 0.56f, 0.56f, 0.58f, 1.00f},
    {ImGuiCol_ResizeGrip, 0.00f, 0.00f, 0.00f, 0.00f},
    {ImGuiCol_ResizeGripHovered, 0.56f, 0.56f, 0.58f, 1.00f},
    {ImGuiCol_ResizeGripActive, 0.06f, 0.05f, 0.07f, 1.00f},
    {ImGuiCol_PlotLines, 0.40f, 0.39f, 0.38f, 0.63f},
    {ImGuiCol_PlotLinesHovered, 0.25f, 1.00f, 0.00f, 1.00f},
    {ImGuiCol_PlotHistogram, 0.40f, 0.39f, 0.38f, 0.63f},
    {ImGuiCol_PlotHistogramHovered, 0.25f, 1.00f, 0.00f, 1.00f},
    {ImGuiCol_TextSelectedBg, 0.25f, 1.00f, 0.00f, 0.43f},
    {ImGuiCol_ModalWindowDimBg, 1.00f, 0.98f, 0.95f, 0.73f},
};

void apply_editor_style()
{
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(2.0f, 2.0f);
    style.WindowRounding = 0.0f;
    style.FramePadding = ImVec2(2.0f, 2.0f);
    style.FrameRounding = 3.0f;
    style.ItemSpacing = ImVec2(5.0f, 1.0f);
    style.ItemInnerSpacing = ImVec2(0.0f, 0.0f);
    style.IndentSpacing = 25.0f;
    style.ScrollbarSize = 15.0f;
    style.ScrollbarRounding = 9.0f;
    style.GrabMinSize = 5.0f;
    style.GrabRounding = 3.0f;
    style.AntiAliasedLines = true;
    style.AntiAliasedFill = true;
    for (const style_colour& colour : editor_colours)
        style.Colors[colour.index] = ImVec4(colour.r, colour.g, colour.b, colour.a);
}
// GLFW's own account of its latest failure, so that a failed start can say why (no display, an X
// server that turned the connection away); kept, not logged, as GLFW also reports failures that the
// editor gets over.
std::string glfw_failure;

void remember_glfw_failure(int code, const char* description)
{
    glfw_failure = std::to_string(code) + ": " + (description != nullptr ? description : "");
}

void log_glfw_failure()
{
    if (!glfw_failure.empty())
        log_message("GLFW error %s\n", glfw_failure.c_str());
}
}  // namespace

window::window(application* app, int width, int height) : owner(app)
{
    glfwSetErrorCallback(remember_glfw_failure);
    if (glfwInit() == GLFW_FALSE)
    {
        log_message("Failed to initialize GLFW\n");
        log_glfw_failure();
    }

    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);

    handle = glfwCreateWindow(width > 0 ? width : 1200, height > 0 ? height : 800, window_title, nullptr, nullptr);
    if (handle == nullptr)
    {
        glfwTerminate();
        log_message("Failed to create GLFW window\n");
        log_glfw_failure();
        return;
    }

    glfwMakeContextCurrent(handle);
    glfwSetWindowUserPointer(handle, owner);
    glfwSetWindowSizeCallback(handle, on_window_size);

    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
    {
        log_message("Couldn't initialize GLEW library.\n");
        glfwTerminate();
        handle = nullptr;
        return;
    }
    // GLEW asks for the extension string the old way, which a core context refuses; that error is
    // GLEW's, not the editor's.
    while (glGetError() != GL_NO_ERROR)
    {
    }

    GLint depth_bits = 0;
    GLint alpha_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    // A core context does not answer these two; the refusal leaves them 0 and is not an error of ours.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    log_message("GL Version: %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    log_message("GLSL Version: %s\n", reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    log_message("Vendor: %s\n", reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    log_message("Renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    log_message("Depth bits: %d\n", depth_bits);
    log_message("Alpha bits: %d\n", alpha_bits);
    if (fit_texture_anisotropy_to_renderer())
        log_message("Anisotropic filtering off on the software renderer\n");

    m_gui_ready = init_imgui(handle, true, owner != nullptr ? owner->config.editor_data_path : std::string());
    // No cursor mode is set here: the GUI draws its own cursor and its backend hides the system one
    // from the first frame on (a disabled cursor would stay disabled with this backend).
}

window::~window()
{
    if (handle == nullptr)
        return;
    if (m_gui_ready)
    {
        // As the toolkit would at its end: the layout is written once it was read.
        if (m_settings_read)
            save_layout();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();  // writes nothing: the toolkit has no file name
    }
    glfwTerminate();
    handle = nullptr;
}

void window::on_event(event& e)
{
    if (e.name == event_names::shutdown)
        glfwSetWindowShouldClose(handle, GLFW_TRUE);
}

bool window::is_open() const
{
    return handle != nullptr && glfwWindowShouldClose(handle) == 0;
}

void window::poll_events()
{
    glfwPollEvents();
}

void window::count_input(GLFWwindow* glfw_window)
{
    application* app = owner_of(glfw_window);
    if (app != nullptr && app->window != nullptr)
        ++app->window->m_inputs;
}

bool window::wait_events(double timeout)
{
    // GLFW does not say why the wait ended. Input that arrived counts whenever it came, also just
    // before the timeout; any other event (a posted empty event, say) ends the wait well before it.
    const std::uint64_t inputs = m_inputs;
    const double start = glfwGetTime();
    glfwWaitEventsTimeout(timeout);
    return m_inputs != inputs || glfwGetTime() - start < timeout * 0.9;
}

void window::new_frame()
{
    if (!m_settings_read)
    {
        read_gui_settings();
        m_settings_read = true;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    // The toolkit asks for a save a few seconds after the layout changed.
    if (ImGui::GetIO().WantSaveIniSettings)
        save_layout();
}

void window::save_layout()
{
    std::string why;
    if (save_gui_settings(gui_settings_file, why))
        m_layout_failure_told = false;
    else if (!m_layout_failure_told)
    {
        // Said once, not at every change of the layout, until a save succeeds again.
        log_message("WARNING: %s cannot be written (%s); the window layout is not saved\n", gui_settings_file,
                    why.c_str());
        m_layout_failure_told = true;
    }
}

void window::end_frame()
{
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (before_swap)
        before_swap();
    glfwSwapBuffers(handle);
}

std::array<float, 2> window::get_size(bool framebuffer) const
{
    int width = 0;
    int height = 0;
    if (framebuffer)
        glfwGetFramebufferSize(handle, &width, &height);
    else
        glfwGetWindowSize(handle, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

std::array<float, 2> window::get_position() const
{
    int x = 0;
    int y = 0;
    glfwGetWindowPos(handle, &x, &y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

void window::on_window_size(GLFWwindow* glfw_window, int, int)
{
    count_input(glfw_window);
    application* app = owner_of(glfw_window);
    if (app == nullptr || app->window == nullptr)
        return;
    // The size is read again rather than taken from the arguments, as the panels read it.
    const std::array<float, 2> size = app->window->get_size(false);
    app_resize_event e(static_cast<std::int32_t>(size[0]), static_cast<std::int32_t>(size[1]));
    app->on_event(e);
}

void window::on_cursor_pos(GLFWwindow* glfw_window, double x, double y)
{
    count_input(glfw_window);
    // The backend reads the cursor position itself at each frame.
    application* app = owner_of(glfw_window);
    if (app == nullptr)
        return;
    if (app->window != nullptr)
    {
        app->window->m_last_cursor = {x, y};
        app->window->m_cursor_known = true;
    }
    input_event e(input_kind::cursor_move);
    e.x = static_cast<float>(x);
    e.y = static_cast<float>(y);
    app->on_event(e);
}

void window::on_mouse_button(GLFWwindow* glfw_window, int button, int action, int mods)
{
    count_input(glfw_window);
    // The backend latches presses, so a click shorter than a frame still reaches the GUI.
    ImGui_ImplGlfw_MouseButtonCallback(glfw_window, button, action, mods);
    application* app = owner_of(glfw_window);
    input_kind kind = input_kind::left_press;
    if (app == nullptr || !mouse_button_kind(button, action, kind))
        return;
    input_event e(kind);
    // GLFW gives a button no position of its own. The button is placed at the last cursor move
    // reported before it, where the pointer stood as far as the queued events tell; the system's
    // pointer may have gone on since (events queued during a slow frame). Only before any cursor
    // move has arrived is the system's pointer read.
    std::array<double, 2> at{};
    if (app->window != nullptr && app->window->m_cursor_known)
        at = app->window->m_last_cursor;
    else
        glfwGetCursorPos(glfw_window, &at[0], &at[1]);
    e.x = static_cast<float>(at[0]);
    e.y = static_cast<float>(at[1]);
    app->on_event(e);
}

void window::on_scroll(GLFWwindow* glfw_window, double x_offset, double y_offset)
{
    count_input(glfw_window);
    ImGui_ImplGlfw_ScrollCallback(glfw_window, x_offset, y_offset);
    application* app = owner_of(glfw_window);
    if (app == nullptr)
        return;
    input_event e(input_kind::scroll);
    e.scroll = y_offset;
    app->on_event(e);
}

void window::on_key(GLFWwindow* glfw_window, int key, int scancode, int action, int mods)
{
    count_input(glfw_window);
    // The backend updates its key-down table (only for codes it has a slot for) and at once the
    // modifier flags; the flags are held back until the event's receivers have run, so that they see
    // the modifiers as they were before this key.
    ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl, shift = io.KeyShift, alt = io.KeyAlt, super = io.KeySuper;
    ImGui_ImplGlfw_KeyCallback(glfw_window, key, scancode, action, mods);
    const bool new_ctrl = io.KeyCtrl, new_shift = io.KeyShift, new_alt = io.KeyAlt, new_super = io.KeySuper;
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    io.KeyAlt = alt;
    io.KeySuper = super;

    if (application* app = owner_of(glfw_window))
    {
        input_event e(key_kind(action));
        e.key = static_cast<std::int16_t>(key);
        app->on_event(e);
    }

    io.KeyCtrl = new_ctrl;
    io.KeyShift = new_shift;
    io.KeyAlt = new_alt;
    io.KeySuper = new_super;
}

bool text_field_has_keyboard()
{
    return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput;
}

void read_gui_settings(const std::string& path)
{
    std::vector<std::uint8_t> text;
    bool opened = false;
    if (platform::read_whole_file(path, text, &opened))
    {
        ImGui::LoadIniSettingsFromMemory(reinterpret_cast<const char*>(text.data()), text.size());
        return;
    }
    if (opened)
        log_message("WARNING: %s cannot be read (%s); the window layout starts afresh\n", path.c_str(),
                    std::strerror(errno));
    ImGui::LoadIniSettingsFromMemory("", 0);  // marks the layout read, so the toolkit reads nothing itself
}

bool save_gui_settings(const std::string& path, std::string& out_why)
{
    out_why.clear();
    ImGui::GetIO().WantSaveIniSettings = false;
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    switch (replace_file_contents(path, reinterpret_cast<const std::uint8_t*>(text), size))
    {
    case replace_result::ok:
        return true;
    case replace_result::not_a_file:
        out_why = "a pipe, device or socket stands there";
        return false;
    case replace_result::open_failed:
    case replace_result::write_failed:
        out_why = std::strerror(errno);
        return false;
    }
    return false;
}

bool init_imgui(GLFWwindow* glfw_window, bool install_callbacks, const std::string& editor_data_path)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // The backends are set up without their own callbacks: ours are installed instead and call the
    // backend's, so the GUI and the editor's events both see each input.
    ImGui_ImplGlfw_InitForOpenGL(glfw_window, false);
    ImGui_ImplOpenGL3_Init(gui_glsl_version);

    ImGuiIO& io = ImGui::GetIO();
    io.MouseDrawCursor = true;
    // The layout file is read and written by the window (read_gui_settings, save_gui_settings).
    io.IniFilename = nullptr;

    if (install_callbacks)
    {
        glfwSetCursorPosCallback(glfw_window, window::on_cursor_pos);
        glfwSetMouseButtonCallback(glfw_window, window::on_mouse_button);
        glfwSetScrollCallback(glfw_window, window::on_scroll);
        glfwSetKeyCallback(glfw_window, window::on_key);
        // These send no event of ours: the backend's own callbacks, installed as they are.
        glfwSetCharCallback(glfw_window, ImGui_ImplGlfw_CharCallback);
        glfwSetWindowFocusCallback(glfw_window, ImGui_ImplGlfw_WindowFocusCallback);
        glfwSetCursorEnterCallback(glfw_window, ImGui_ImplGlfw_CursorEnterCallback);
    }

    apply_editor_style();

    // The font is read as every other file is (the atlas's own reader would wait on a pipe and take
    // any length); a missing or unreadable one ends in the toolkit's assertion when handed over, so
    // without it the built-in font stays.
    const std::string font_path = editor_data_path + "/" + font_file;
    std::vector<std::uint8_t> font;
    if (platform::read_whole_file(font_path, font) && !font.empty())
    {
        // The atlas frees the data with its own allocator once it is done with it.
        void* data = ImGui::MemAlloc(font.size());
        std::memcpy(data, font.data(), font.size());
        ImFontConfig config;
        std::snprintf(config.Name, sizeof config.Name, "%s, %.0fpx", std::strrchr(font_file, '/') + 1, font_size);
        io.Fonts->AddFontFromMemoryTTF(data, static_cast<int>(font.size()), font_size, &config);
    }
    return true;
}
}  // namespace zveditor
