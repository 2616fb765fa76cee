#pragma once
// The import browser's lists without GL: the categories of actor_cache.bin with their actors, the
// request for a build when the file is missing or refused, which actors of the shown category get a
// preview and which failed to load, and the category list the user picks from. The previews
// themselves are render objects that the caller makes (through a factory), so this runs in a headless
// GUI context over game data alone. Main thread only.
#include "events/events.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class actor_definition;
class actor_definition_cache;
class render_actor;

namespace zveditor
{
// One actor of the browser.
struct actor_item
{
    std::string path;                       // the ATR path as actor_cache.bin stores it
    bool renderable = false;                // its definition has a mesh
    std::shared_ptr<render_actor> preview;  // built on first display; shared with an import started from it
    bool failed = false;                    // no definition was found; not tried again until the file is read again
};

// Makes the preview of a loaded definition.
using actor_preview_factory = std::function<std::shared_ptr<render_actor>(std::shared_ptr<actor_definition>)>;

class actor_cache_lists
{
public:
    // (Re)reads the cache file at `path`, replacing every category and item. A file that cannot be
    // opened, or that is refused (the editor cannot have written it), is asked for by sending
    // "update_actor_cache" to `requests`, once: when the build that request started has completed and
    // the file is still missing or refused (it could not be written; the task logged why), no further
    // request is made until a file has been read.
    // `just_built` says that a build has just completed: an empty file is then that build's answer,
    // no actor under data/actors to list, and is taken as such (no_actors()). At any other time an
    // empty file may come from anything and is refused like a damaged one.
    void load(const std::string& path, event_receiver* requests, bool just_built = false);
    void clear();
    // The last read found the empty file of a build that listed no actor.
    bool no_actors() const { return m_no_actors; }
    // Drops every preview, to be built again from the definitions as the files now are.
    void drop_previews();
    // For each renderable actor of `category` that has no preview and has not failed: its definition
    // from `definitions`; with one, `make_preview` gives the preview, without one the actor has failed.
    void build_previews(const std::string& category, actor_definition_cache& definitions,
                        const actor_preview_factory& make_preview);
    // The category list, inside the current window: "No actors found under data/actors" after a build
    // that found none, "Loading categories..." while there are none otherwise, else one selectable
    // row per listed name with its count; a click makes that name `current`.
    void draw_category_list(std::string& current) const;

    std::unordered_map<std::string, std::vector<actor_item>> categories;
    std::vector<std::string> category_names;  // sorted; a repeated name is listed twice

private:
    // "update_actor_cache" was sent for a missing file and no file has been read since.
    bool m_rebuild_requested = false;
    bool m_no_actors = false;
};
}  // namespace zveditor
