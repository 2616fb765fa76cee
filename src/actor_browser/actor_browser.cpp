#include "actor_browser/actor_browser.h"

#include "core/actor_categories.h"
#include "gamedata/actor_cache_file.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/byte_stream.h"
#include "log/log.h"

#include <imgui.h>

namespace zveditor
{
void actor_cache_lists::clear()
{
    categories.clear();
    category_names.clear();
    m_no_actors = false;
}

void actor_cache_lists::drop_previews()
{
    for (auto& category : categories)
    {
        for (actor_item& item : category.second)
            item.preview.reset();
    }
}

void actor_cache_lists::load(const std::string& path, event_receiver* requests, bool just_built)
{
    clear();
    // Asked once per missing or refused file: a build that cannot write the file (the task says so
    // in the log) would otherwise be followed by the next, endlessly.
    const auto request_rebuild = [this, requests] {
        if (!m_rebuild_requested)
        {
            m_rebuild_requested = true;
            send_event(requests, event_names::update_actor_cache);
        }
    };
    bool opened = false;
    const std::unique_ptr<byte_stream> stream = byte_stream::from_file(path, &opened);
    if (!opened)
    {
        request_rebuild();
        return;
    }
    if (!stream)
    {
        log_message("WARNING: Failed to read actor cache file %s\n", path.c_str());
        return;
    }

    // A build that found no actor to list wrote the file empty; asking for another would find none
    // again, and refusing it would leave the browser waiting for categories that never come.
    if (just_built && stream->file_size() == 0)
    {
        m_rebuild_requested = false;
        m_no_actors = true;
        return;
    }

    // A file the writer cannot have written is refused whole (the decoder has logged why) and built
    // anew, as a missing one is.
    std::vector<actor_cache_category> decoded;
    if (!decode_actor_cache(stream->bytes.data(), stream->file_size(), path, decoded))
    {
        request_rebuild();
        return;
    }
    m_rebuild_requested = false;
    for (actor_cache_category& category : decoded)
    {
        // A name that occurs again replaces the list read for it before and is listed again.
        std::vector<actor_item>& items = categories[category.name];
        items.clear();
        items.reserve(category.items.size());
        for (actor_cache_item& record : category.items)
        {
            actor_item item;
            item.path = std::move(record.path);
            item.renderable = record.renderable;
            items.push_back(std::move(item));
        }
        category_names.push_back(std::move(category.name));
    }
    sort_category_names(category_names);
}

void actor_cache_lists::build_previews(const std::string& category, actor_definition_cache& definitions,
                                       const actor_preview_factory& make_preview)
{
    const auto shown = categories.find(category);
    if (shown == categories.end())
        return;
    for (actor_item& item : shown->second)
    {
        // An actor that failed to load is tried again only when the file is read again: every try
        // reads its files and logs why it fails.
        if (!item.renderable || item.preview || item.failed)
            continue;
        std::shared_ptr<actor_definition> definition = definitions.get(item.path, false);
        if (definition == nullptr)
        {
            item.failed = true;
            continue;
        }
        item.preview = make_preview(std::move(definition));
    }
}

void actor_cache_lists::draw_category_list(std::string& current) const
{
    if (categories.empty())
    {
        ImGui::Text(m_no_actors ? "No actors found under data/actors" : "Loading categories...");
        return;
    }
    for (const std::string& name : category_names)
    {
        const auto found = categories.find(name);
        if (found == categories.end())
            continue;
        if (ImGui::Selectable(category_label(name, found->second.size()).c_str(), name == current))
            current = name;
    }
}
}  // namespace zveditor
