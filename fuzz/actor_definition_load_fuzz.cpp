// Feeds arbitrary bytes to the ATR loader as the content of an actor definition file in a game data
// directory of its own, loads it through a cache (with whatever meshes and nested instance files it
// names, itself included), then saves it as the "save_level" command would.
#include "core/log.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace
{
std::string atr_path;  // where each input is written: the loader must find it ignoring case

void quiet_log()
{
    // The loaders log a line per file and the writer one per block; keep the fuzzer fast.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    logger* log = get_logger();
    const std::lock_guard<std::mutex> lock(log->mutex);
    if (log->file != nullptr)
        std::fclose(log->file);
    log->file = nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quiet_log();
    char pattern[] = "/tmp/zv_fuzz_atr_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    const std::filesystem::path root = std::filesystem::path(pattern) / "GameData";
    std::filesystem::create_directories(root / "Data" / "Actors");
    set_game_data_path(root.string());
    atr_path = (root / "Data" / "Actors" / "Fuzz.ATR").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(atr_path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    actor_definition_cache cache;
    actor_definition* d = cache.get(resolve_game_path("Y:\\Data\\Actors\\Fuzz.atr"), false);
    if (d == nullptr)
        return 0;
    if (!d->root || !d->root->payload || !d->file)
        std::abort();
    (void)d->save(d->file_path, true);
    return 0;
}
