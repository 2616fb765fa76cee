// A library that holds a block in its own data until it is unloaded, grown by realloc as the GL
// driver grows its own state (zv_unloaded_library_check loads it).
#include <cstdlib>

namespace
{
void* g_state = nullptr;
}

extern "C" __attribute__((visibility("default"))) void zv_hold_state()
{
    g_state = std::realloc(g_state, 64);
    g_state = std::realloc(g_state, 128);
}
