// A library preloaded into a test program (refused_connection.sh) that makes the X server turn one
// of the process's connections away: the Nth call of XOpenDisplay, N from ZV_REFUSED_CONNECTION,
// returns no display, as Xlib does for a server that refuses the client, and says so on stderr;
// every other call is Xlib's own. GLFW connects once at each glfwInit, and the editor's window
// starts and ends GLFW itself, so N counts the windows the process has made.
//
// The variable and LD_PRELOAD are taken out of the environment at load: the programs a test starts
// (xdotool, the game of a test run) connect as they always do and get no sanitizer runtime that
// the preload brought.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace
{
long g_refused = 0;  // the call to refuse; 0: none
long g_calls = 0;    // XOpenDisplay is called on the main thread only, as GLFW is

__attribute__((constructor)) void read_refused_connection()
{
    if (const char* n = std::getenv("ZV_REFUSED_CONNECTION"))
        g_refused = std::strtol(n, nullptr, 10);
    unsetenv("ZV_REFUSED_CONNECTION");
    unsetenv("LD_PRELOAD");
}
}  // namespace

extern "C" __attribute__((visibility("default"))) Display* XOpenDisplay(const char* name)
{
    using open_display_fn = Display* (*)(const char*);
    static const auto xlib_open_display = reinterpret_cast<open_display_fn>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    if (++g_calls == g_refused)
    {
        std::fprintf(stderr, "zv_refused_connection: connection %ld to the X server refused\n", g_calls);
        return nullptr;
    }
    return xlib_open_display != nullptr ? xlib_open_display(name) : nullptr;
}
