// Feeds arbitrary bytes to the ATI loader as the content of an instances file in a game data
// directory of its own, beside one actor file the placements can name, then edits the result as
// the editor does (create, duplicate, delete, move) and writes every block back in memory.
#include "fuzz_game_data.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"
#include "gamedata/instance_editing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quiet_log();

    // "Y:\Data\Actors\Crate.atr": a root ACTOR block with its post-header string and one ID child.
    static const std::uint8_t crate[] = {
        0x00, 'a', 't', 'r', 0x82, 0x00, 0x22, 0x00, 0x05, 'A', 'C', 'T', 'O', 'R', 0x00,
        0x18, 'Y', ':', '\\', 'D', 'a', 't', 'a', '\\', 'A', 'c', 't', 'o', 'r', 's', '\\',
        'C', 'r', 'a', 't', 'e', '.', 'a', 't', 'r', 0x00,
        0x45, 0x01, 0x01, 0x02, 'I', 'D', 0x00, 0x01,
    };
    fuzz::game_data().put("Data/Actors/Crate.ATR", crate, sizeof crate);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::game_data().put("Data/Fuzz.ATI", data, size);

    actor_definition_cache cache;
    actor_instances_file file;
    file.cache = &cache;
    if (!file.load(resolve_game_path("Y:\\Data\\Fuzz.ati")))
        return 0;

    (void)file.next_actor_id();
    if (!file.instances.empty())
    {
        actor_instance* first = file.instances.front().get();
        first->position = {1, 2, 3};
        first->id = first->id == no_id ? 0 : first->id + 300;
        (void)duplicate_actor_instance(&file, first);
    }
    if (const std::shared_ptr<actor_definition> crate = cache.get(resolve_game_path("Y:\\Data\\Actors\\Crate.atr"), false))
        (void)create_actor_instance(&file, crate.get());
    if (file.instances.size() > 1)
        delete_actor_instance(&file, file.instances[file.instances.size() / 2]->block_index);

    byte_stream out;
    for (std::size_t k = 0; k < file.blocks.size(); ++k)
    {
        const auto index = static_cast<std::int32_t>(k);
        if (file.blocks[k]->name == "ACTOR" && !file.write_instance(index))
            break;
        if (!file.blocks[k]->write(&out))
            break;
    }
    return 0;
}
