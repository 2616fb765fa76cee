#pragma once
// The panel under the level view ("LowerPanel") with two tabs: "Import Actors", the actor import
// browser, and "Logs", the recent log messages.
//
// The browser lists the categories of actor_cache.bin (written by the actor-cache task) and shows
// the actors of the chosen category as tiles, each a slowly turning 3D preview. Previews are built
// only for the category shown, on its first display, and kept until the file is read again. Every
// tile that shows in the scrolled row is re-rendered each frame through one small framebuffer into
// the texture of its position; tiles scrolled out of view are not rendered.
// A click on a tile makes its preview the application's import being placed; the next left release
// over the level view places it (the application does that).
//
// Ownership: the panel owns its items, the preview framebuffer, the preview shader and the tile
// textures; all are GL objects and go in the destructor, which runs while the context exists. A
// preview is shared: the application's import being placed keeps the one it was started from alive
// (and with it the preview's definition) after the panel has dropped it, until the import ends.
// Each preview shares its definition with the definition cache, so a cache that forgets its
// definitions (a backup restore) frees none that a preview still shows. Main thread only.
#include "actor_browser/actor_browser.h"
#include "panel/ui_panel.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class framebuffer;
class render_actor;
class shader;
class texture;

namespace zveditor
{
class bottom_panel : public ui_panel
{
public:
    bottom_panel();
    ~bottom_panel() override;

    void on_event(event& e) override;
    void on_attach() override;
    void draw() override;

    // (Re)reads editor data path + "/actor_cache.bin" into `lists`, asking the application for a build
    // when it is missing or refused (actor_cache_lists::load). `just_built`: after a completed build,
    // whose empty file says that there are no actors.
    void load_actor_cache(bool just_built = false);
    void draw_actor_browser();
    void draw_log();

    framebuffer* preview_framebuffer = nullptr;  // owned; every tile is rendered into it
    shader* preview_shader = nullptr;            // owned
    std::shared_ptr<render_actor> dragged_actor; // the preview of the import started last, until a left release
    std::string current_category;
    std::size_t shown_log_lines = 0;             // the log's running total when "Logs" last followed it
    actor_cache_lists lists;                     // the categories and their items, owned
    std::vector<texture*> preview_textures;      // owned; element j is the picture of the j-th tile
    int preview_renders = 0;                     // previews rendered in the last frame that drew tiles

private:
    void request_geometry();
    // Ends an import of one of this panel's previews, in the application and here.
    void end_import();
    void build_previews();
    void draw_tiles(float tile);
    // The preview seen by the orbiting camera, into the bound framebuffer.
    void draw_preview(render_actor& preview);
};
}  // namespace zveditor
