#include "core/background_tasks.h"

#include "core/actor_cache_file.h"
#include "core/application.h"
#include "core/catalogue.h"
#include "log/log.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/backup.h"
#include "gamedata/byte_stream.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr const char* paged_actor_code = "Actor";
constexpr std::size_t actors_per_page = 70;
constexpr std::size_t backup_suffix_length = 10;  // ".editorbak", in whatever letter case it has

}  // namespace

void catalogue::build_actor_cache(const std::string& path)
{
    std::map<std::string, std::vector<actor_cache_item>> by_name;
    std::size_t page = 1;
    std::size_t paged = 0;
    const std::size_t count = m_actors.size();
    const float total = static_cast<float>(count);

    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string entry_path = m_actors[i]->get_path();
        const actor_definition* definition = m_definitions->get(entry_path, false);
        if (definition == nullptr)
            continue;  // the cache has logged why; a failed load takes no page slot

        std::string category = definition->actor_code;
        if (category == paged_actor_code)
        {
            category += " [page: " + std::to_string(page) + "]";
            if (++paged % actors_per_page == 0)
                ++page;
        }
        by_name[category].push_back({entry_path, definition->mesh != nullptr});
        publish(static_cast<float>(i) / total * 0.95f, definition->file_path);
    }

    std::vector<actor_cache_category> categories;
    categories.reserve(by_name.size());
    for (auto& [name, items] : by_name)
        categories.push_back({name, std::move(items)});
    byte_stream out;
    std::size_t written = 0;
    encode_actor_cache(categories, out, [&](const actor_cache_item& item) {
        publish(0.95f + static_cast<float>(written) / total * 0.04f, item.path);
        ++written;
    });

    log_message("Saving actor cache to file: %s\n", path.c_str());
    // Through a temporary file: a build that cannot write leaves any earlier cache file whole.
    if (replace_file_contents(path, out.bytes.data(), out.bytes.size()) != replace_result::ok)
        log_message("WARNING: Failed to write actor cache file %s!\n", path.c_str());
    finish();
}

void catalogue::restore_backups()
{
    std::vector<std::string> backups;
    collect_backups("data", backups);
    const float total = static_cast<float>(backups.size());

    for (std::size_t i = 0; i < backups.size(); ++i)
    {
        const std::string& backup = backups[i];
        const std::string target = backup.substr(0, backup.size() - backup_suffix_length);
        std::unique_ptr<byte_stream> saved;
        if (std::FILE* file = std::fopen(backup.c_str(), "rb"))
        {
            saved = byte_stream::from_file(file);
            // A read that broke off must not cut the target down to what was read.
            if (std::ferror(file) != 0)
                saved.reset();
            std::fclose(file);
        }
        // All but the end byte that from_file appends.
        if (!saved || saved->bytes.empty() ||
            replace_file_contents(target, saved->bytes.data(), saved->file_size()) != replace_result::ok)
            log_message("WARNING: Failed to restore backup file %s!\n", backup.c_str());
        publish(static_cast<float>(i) / total, backup);
    }
    finish();
}

bool start_actor_cache_update(zveditor::application& app)
{
    if (app.catalogue == nullptr)
        return false;
    catalogue* owner = app.catalogue;
    const std::string path = app.editor_data_path + "/actor_cache.bin";
    return owner->start_task("actor cache", [owner, path] { actor_cache_task(*owner, path); });
}

void actor_cache_task(catalogue& owner, const std::string& path)
{
    owner.build_actor_cache(path);
}

bool start_restore_backups(zveditor::application& app)
{
    if (app.catalogue == nullptr)
        return false;
    catalogue* owner = app.catalogue;
    return owner->start_task("backup restore", [owner] { restore_backups_task(*owner); });
}

void restore_backups_task(catalogue& owner)
{
    owner.restore_backups();
}
