#pragma once
// What the game-file fuzzers share: a quiet log (the loaders log a line per file and the writer one
// per block) and the tests' game data directory of one's own (support::game_data_dir), kept for the
// whole run and removed when the fuzzer exits.
#include "log/log.h"
#include "support/game_data_dir.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz
{
inline void quiet_log()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    get_logger()->close_file();
}

// The run's game data directory, with "Data/Actors" in it, made the game data root on first use.
inline const support::game_data_dir& game_data()
{
    static const support::game_data_dir dir;
    static const bool made = [] {
        std::filesystem::create_directories(dir.root() / "Data" / "Actors");
        return true;
    }();
    (void)made;  // only its initialiser matters: it runs once
    return dir;
}
}  // namespace fuzz
