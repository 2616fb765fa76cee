#pragma once
// The loader and saver tests' fixture: each test runs in a game data directory of its own
// (support::game_data_dir), and the process-wide root and the lookup's listing cache are put back
// after it.
#include "support/game_data_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace support
{
class game_data_test : public testing::Test
{
protected:
    void SetUp() override { m_dir = std::make_unique<game_data_dir>(); }
    void TearDown() override { m_dir.reset(); }

    const std::filesystem::path& root() const { return m_dir->root(); }
    const std::filesystem::path& tmp() const { return m_dir->tmp(); }
    void put(const std::string& relative, const bytes& content) const { m_dir->put(relative, content); }
    bytes get(const std::string& relative) const { return m_dir->get(relative); }
    bool has(const std::string& relative) const { return m_dir->has(relative); }
    std::vector<std::string> names_in(const std::string& relative) const { return m_dir->names_in(relative); }
    std::string real(const std::string& relative) const { return m_dir->real(relative); }

private:
    std::unique_ptr<game_data_dir> m_dir;
};
}  // namespace support
