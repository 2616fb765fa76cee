#pragma once
// A game data directory of its own, for a test or a fuzzer: a fresh temporary directory holding
// "GameData", made the game data root while the object lives and removed with everything in it
// afterwards. The directory's own name and the files put into it mix letter case, as the game ships
// them, while every path the editor builds from a stored game path is lower-case.
#include "gamedata/game_path.h"
#include "writer/game_file_writer.h"
#include "support/temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace support
{
class game_data_dir
{
public:
    game_data_dir();
    game_data_dir(const game_data_dir&) = delete;
    game_data_dir& operator=(const game_data_dir&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    const std::filesystem::path& tmp() const { return m_tmp.path(); }

    // Writes the bytes at `relative` ('/'-separated, in the case given) under the game data
    // directory, creating the directories on the way.
    void put(const std::string& relative, const std::uint8_t* data, std::size_t size) const;
    void put(const std::string& relative, const bytes& content) const { put(relative, content.data(), content.size()); }

    // The bytes of the file at `relative` exactly as named (no case folding); empty when missing.
    bytes get(const std::string& relative) const;
    bool has(const std::string& relative) const { return std::filesystem::exists(m_root / relative); }
    // The names in a directory under the game data directory, sorted.
    std::vector<std::string> names_in(const std::string& relative) const;
    // The real path of a file under the game data directory, as the lookup reports it.
    std::string real(const std::string& relative) const { return (m_root / relative).string(); }

private:
    temp_dir m_tmp;
    scoped_game_data_root m_scoped_root;
    std::filesystem::path m_root;
};
}  // namespace support
