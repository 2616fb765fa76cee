#include "kits/debug_draw/debug_draw.h"

namespace dd
{
namespace
{
RenderInterface* g_interface = nullptr;  // not owned
}  // namespace

RenderInterface::~RenderInterface() = default;
void RenderInterface::begin_draw() {}
void RenderInterface::end_draw() {}
void* RenderInterface::create_glyph_texture(int, int, const void*)
{
    return nullptr;
}
void RenderInterface::destroy_glyph_texture(void*) {}

bool initialize(RenderInterface* render_interface)
{
    g_interface = render_interface;
    return g_interface != nullptr;
}

void flush(std::int64_t, std::uint32_t)
{
    // Nothing is ever queued, so there is nothing to hand over.
}

void shutdown()
{
    g_interface = nullptr;
}
}  // namespace dd

DDRenderInterfaceNull::~DDRenderInterfaceNull() = default;
