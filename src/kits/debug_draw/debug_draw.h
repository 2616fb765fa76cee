#pragma once
// The debug-draw kit: immediate-mode lines, points and text for debugging the 3D view. The editor only
// initialises it once before the main loop, flushes it after each scene pass and shuts it down after
// the loop, and relies on no result of those calls. This build of the kit queues nothing and draws
// nothing, which is all the editor asks of it; the interface stays so that a drawing kit can be
// dropped in later.
//
//     DDRenderInterfaceNull render_interface;   // draws nothing
//     dd::initialize(&render_interface);
//     ... dd::flush(0, dd::flags::all_but_depth); once per scene pass ...
//     dd::shutdown();
//
// Main thread only.
#include <cstdint>

namespace dd
{
// Where a drawing kit hands its batches to the renderer. Every operation of this base draws nothing
// and creates nothing, so a subclass that overrides none of them gives a kit that draws nothing.
class RenderInterface
{
public:
    virtual ~RenderInterface();
    virtual void begin_draw();
    virtual void end_draw();
    // The kit's glyph texture; none from this base.
    virtual void* create_glyph_texture(int width, int height, const void* pixels);
    virtual void destroy_glyph_texture(void* glyph_texture);
};

namespace flags
{
constexpr std::uint32_t depth_tested = 2;
constexpr std::uint32_t depth_ignored = 4;
constexpr std::uint32_t text = 8;
constexpr std::uint32_t all_but_depth = depth_tested | depth_ignored | text;  // 14
}  // namespace flags

// True when the kit is ready; the interface is not owned and must outlive shutdown().
bool initialize(RenderInterface* render_interface);
// Hands everything queued up to `time` (milliseconds) to the render interface.
void flush(std::int64_t time, std::uint32_t flush_flags);
void shutdown();
}  // namespace dd

// The editor's render interface: the base's behaviour, nothing drawn.
class DDRenderInterfaceNull : public dd::RenderInterface
{
public:
    ~DDRenderInterfaceNull() override;
};
