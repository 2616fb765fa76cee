#pragma once
// The actor import being placed: the import browser's preview from "begin_actor_import" until the
// next left-button release (which places it when the mouse is over the level view) or right-button
// press (which cancels it). The scene pass draws the preview under the mouse and writes the world
// point there into pick_point(); the placed instance stands at that point. Main thread only.
#include <array>
#include <memory>
#include <utility>

class level;
class render_actor;

namespace zveditor
{
class import_placement
{
public:
    // Starts placing `actor`, which is kept alive until the placement ends.
    void begin(std::shared_ptr<render_actor> actor) { m_preview = std::move(actor); }
    // Ends the placement, placed or not.
    void end() { m_preview.reset(); }
    // At the end of every frame, so that active() reports the frame just drawn.
    void end_frame() { m_active = m_preview != nullptr; }

    // The preview being placed; null when nothing is.
    const std::shared_ptr<render_actor>& preview() const { return m_preview; }
    // A placement was under way at the end of the previous frame: the release that places it is no
    // selection click.
    bool active() const { return m_active; }
    // The world point under the mouse, from the latest scene pass.
    std::array<float, 3>& pick_point() { return m_pick_point; }
    const std::array<float, 3>& pick_point() const { return m_pick_point; }

    // Places the preview at pick_point() as a new instance of the first instances file of `level`
    // and appends its render object to the level, which selects it. The new render object; null
    // (nothing placed) without a level or a preview, when the instance cannot be created, or when
    // the preview's files lead back to the level's own ATR or ATI file, by any name that reaches the
    // same file on disk (logged; nothing is added to the level then).
    render_actor* place_import(::level* level) const;

private:
    std::shared_ptr<render_actor> m_preview;
    std::array<float, 3> m_pick_point{};
    bool m_active = false;
};
}  // namespace zveditor
