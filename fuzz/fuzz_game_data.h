#pragma once
// What the game-file fuzzers share: a quiet log (the loaders log a line per file and the writer one
// per block; written to "log.txt" that made a gigabyte in minutes and slowed the run down forty
// times) and a game data directory of their own under /tmp, removed when the fuzzer exits normally
// (a crash keeps it beside the failing input).
#include "log/log.h"
#include "gamedata/game_path.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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

// The directory make_game_data made; one per fuzzer process.
inline std::string& game_data_dir()
{
    static std::string dir;
    return dir;
}

inline void remove_game_data()
{
    std::error_code ignored;
    if (!game_data_dir().empty())
        std::filesystem::remove_all(game_data_dir(), ignored);
}

// A fresh "GameData" directory with "Data/Actors" in it, made the game data root; returns its path.
inline std::filesystem::path make_game_data(const char* tag)
{
    std::string pattern = std::string("/tmp/zv_fuzz_") + tag + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    game_data_dir() = pattern;
    std::atexit(remove_game_data);
    const std::filesystem::path root = std::filesystem::path(pattern) / "GameData";
    std::filesystem::create_directories(root / "Data" / "Actors");
    set_game_data_path(root.string());
    return root;
}
}  // namespace fuzz
