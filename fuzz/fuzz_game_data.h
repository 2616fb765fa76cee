#pragma once
// What the game-file fuzzers share: a quiet log (the loaders log a line per file and the writer one
// per block) and a game data directory of their own under /tmp.
#include "log/log.h"
#include "gamedata/game_path.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz
{
inline void quiet_log()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    get_logger()->close_file();
}

inline void write_file(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

// A fresh "GameData" directory with "Data/Actors" in it, made the game data root; returns its path.
inline std::filesystem::path make_game_data(const char* tag)
{
    std::string pattern = std::string("/tmp/zv_fuzz_") + tag + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    const std::filesystem::path root = std::filesystem::path(pattern) / "GameData";
    std::filesystem::create_directories(root / "Data" / "Actors");
    set_game_data_path(root.string());
    return root;
}
}  // namespace fuzz
