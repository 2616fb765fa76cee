// Feeds arbitrary bytes to the ATR loader as the content of an actor definition file in a game data
// directory of its own, loads it through a cache (with whatever meshes and nested instance files it
// names, itself included), then saves it as the "save_level" command would.
#include "fuzz_game_data.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quiet_log();
    (void)fuzz::game_data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Written as Fuzz.ATR and asked for in lower case: the loader must find it ignoring case.
    fuzz::game_data().put("Data/Actors/Fuzz.ATR", data, size);

    actor_definition_cache cache;
    const std::shared_ptr<actor_definition> d = cache.get(resolve_game_path("Y:\\Data\\Actors\\Fuzz.atr"), false);
    if (d == nullptr)
        return 0;
    if (!d->root || !d->root->payload || !d->file)
        std::abort();
    (void)d->save(d->file_path, true);
    return 0;
}
