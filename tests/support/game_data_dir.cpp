#include "support/game_data_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace support
{
game_data_dir::game_data_dir() : m_root(m_tmp.path() / "GameData")
{
    std::filesystem::create_directories(m_root);
    set_game_data_path(m_root.string() + "/");
}

void game_data_dir::put(const std::string& relative, const std::uint8_t* data, std::size_t size) const
{
    const std::filesystem::path p = m_root / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

bytes game_data_dir::get(const std::string& relative) const
{
    std::ifstream in(m_root / relative, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> game_data_dir::names_in(const std::string& relative) const
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(m_root / relative))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace support
