#pragma once
// actor_cache.bin, the importable actors by category: written by the actor-cache task, read by the
// import browser. Category records up to the end of the file; no header, no signature, no count of
// records. Integers little-endian. The writer writes an empty file when no actor loaded; the decoder
// refuses an empty file, which the import browser then builds again, except when it reads the file
// just after a build: it is then that build's answer, no actor to list.
//   category:  name bytes, 0x00 | item count: u32 | that many items
//   item:      actor path bytes, 0x00 | renderable: 1 byte, written 1 (has a mesh) or 0; read non-zero
// Names and paths are stored byte for byte and hold no 0x00. Categories come in no promised order
// (readers sort them); items keep the catalogue's actor order.
#include "gamedata/byte_stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct actor_cache_item
{
    std::string path;  // the actor's ATR path, relative to the game data directory
    bool renderable = false;

    bool operator==(const actor_cache_item& other) const
    {
        return path == other.path && renderable == other.renderable;
    }
};

struct actor_cache_category
{
    std::string name;
    std::vector<actor_cache_item> items;

    bool operator==(const actor_cache_category& other) const
    {
        return name == other.name && items == other.items;
    }
};

// Appends the records of `categories`, in their order, at the end of `out`. `after_item` (when set)
// is called after each item is written, for progress reports.
void encode_actor_cache(const std::vector<actor_cache_category>& categories, byte_stream& out,
                        const std::function<void(const actor_cache_item&)>& after_item = {});

// Reads the category records from `size` bytes at `data` (for a stream filled from a file: its
// file_size(), without the end byte), in file order. Never reads past the data and never makes an
// item the data does not hold complete. Data that the writer cannot have produced is refused whole,
// with one log line naming `source`, before it can cost memory out of proportion to its size: an
// empty file (no category at all), a record cut short (a count larger than the rest of the file
// included), a category without items, a category name that occurs again, an item with an empty path. The result is then false and `out`
// empty; callers build the file anew. `out` is replaced, not appended to.
[[nodiscard]] bool decode_actor_cache(const std::uint8_t* data, std::size_t size, const std::string& source,
                                      std::vector<actor_cache_category>& out);
