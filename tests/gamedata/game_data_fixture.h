#pragma once
// A game data directory for the loader and saver tests: a fresh temporary directory whose own name
// and whose files mix letter case, as the game ships them, while every path the editor builds from
// a stored game path is lower-case. The process-wide root and the lookup's listing cache are put
// back after each test.
#include "gamedata/game_path.h"
#include "support/game_file_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace support
{
class game_data_test : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = m_tmp.path() / "GameData";
        std::filesystem::create_directories(m_root);
        set_game_data_path(m_root.string() + "/");
    }

    const std::filesystem::path& root() const { return m_root; }
    const std::filesystem::path& tmp() const { return m_tmp.path(); }

    // Writes `content` at `relative` ('/'-separated, in the case given) under the game data directory.
    void put(const std::string& relative, const bytes& content) const
    {
        const std::filesystem::path p = m_root / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    }

    // The bytes of the file at `relative` exactly as named (no case folding); empty when missing.
    bytes get(const std::string& relative) const
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool has(const std::string& relative) const { return std::filesystem::exists(m_root / relative); }

    // The names in a directory under the game data directory, sorted.
    std::vector<std::string> names_in(const std::string& relative) const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(m_root / relative))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The real path of a file under the game data directory, as the lookup reports it.
    std::string real(const std::string& relative) const { return (m_root / relative).string(); }

private:
    scoped_game_data_root m_scoped_root;
    support::temp_dir m_tmp;
    std::filesystem::path m_root;
};
}  // namespace support
