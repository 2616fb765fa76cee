#include "gamedata/actor_cache_file.h"

#include "log/log.h"

#include <cstring>
#include <unordered_set>

namespace
{
constexpr std::size_t count_size = 4;

// The bytes from `at` up to the next 0x00, which is consumed; false when the data holds no 0x00.
bool take_string(const std::uint8_t* data, std::size_t size, std::size_t& at, std::string& out)
{
    const void* nul = std::memchr(data + at, 0, size - at);
    if (nul == nullptr)
        return false;
    const std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
    out.assign(reinterpret_cast<const char*>(data + at), end - at);
    at = end + 1;
    return true;
}
}  // namespace

void encode_actor_cache(const std::vector<actor_cache_category>& categories, byte_stream& out,
                        const std::function<void(const actor_cache_item&)>& after_item)
{
    out.pos = out.size();
    for (const actor_cache_category& category : categories)
    {
        out.put_string(category.name);
        out.put_u32(static_cast<std::uint32_t>(category.items.size()));
        for (const actor_cache_item& item : category.items)
        {
            out.put_string(item.path);
            out.put_u8(item.renderable ? 1 : 0);
            if (after_item)
                after_item(item);
        }
    }
}

bool decode_actor_cache(const std::uint8_t* data, std::size_t size, const std::string& source,
                        std::vector<actor_cache_category>& out)
{
    out.clear();
    // Every file the reader takes lists an actor. The writer leaves a file empty only when no actor
    // loaded, and a build then costs little and may find what changed; an empty file from anything
    // else would show no categories until the user asked for a build.
    if (size == 0)
    {
        log_message("WARNING: Actor cache %s is empty\n", source.c_str());
        return false;
    }
    // Names seen so far: the writer writes each category once.
    std::unordered_set<std::string> names;
    std::size_t at = 0;
    while (at < size)
    {
        const std::size_t record_start = at;
        actor_cache_category category;
        if (!take_string(data, size, at, category.name) || size - at < count_size)
        {
            log_message("WARNING: Actor cache %s ends inside the category record at offset %zu\n", source.c_str(),
                        record_start);
            out.clear();
            return false;
        }
        const std::uint32_t count = little_endian(data + at, count_size);
        at += count_size;
        // The writer makes a category for an actor it places in it, and makes it once: a record
        // without actors, or a second one of a name, comes from something else (a file of zeros
        // would otherwise become millions of empty categories).
        const char* refusal = count == 0 ? "lists no actors" : names.count(category.name) != 0 ? "occurs again" : nullptr;
        if (refusal != nullptr)
        {
            log_message("WARNING: Actor cache %s: category \"%s\" at offset %zu %s\n", source.c_str(),
                        category.name.c_str(), record_start, refusal);
            out.clear();
            return false;
        }
        names.insert(category.name);

        // Items are taken one by one as the data holds them, never reserved from the count, which
        // may be anything in a damaged file.
        out.push_back(std::move(category));
        std::vector<actor_cache_item>& items = out.back().items;
        for (std::uint32_t k = 0; k < count; ++k)
        {
            actor_cache_item item;
            const std::size_t item_start = at;
            if (!take_string(data, size, at, item.path) || at == size)
            {
                log_message("WARNING: Actor cache %s: category \"%s\" lists %u actors, the file holds %zu\n",
                            source.c_str(), out.back().name.c_str(), count, items.size());
                out.clear();
                return false;
            }
            if (item.path.empty())
            {
                log_message("WARNING: Actor cache %s: category \"%s\" holds an actor without path at offset %zu\n",
                            source.c_str(), out.back().name.c_str(), item_start);
                out.clear();
                return false;
            }
            item.renderable = data[at++] != 0;
            items.push_back(std::move(item));
        }
    }
    return true;
}
