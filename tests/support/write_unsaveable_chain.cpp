// zv_write_unsaveable_chain: for the tests that run the real editor, writes into a game data
// directory a sign actor whose file the editor loads and cannot save, and a level instance file
// that places it once.
//
//   zv_write_unsaveable_chain GAME_DIR INSTANCE_FILE [own]
//
// The sign goes to GAME_DIR/data/actors/Signs/Sign.atr, the instance file to GAME_DIR/INSTANCE_FILE;
// with "own", the instance file cannot be saved either.
#include "writer/game_file_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
bool put(const std::filesystem::path& path, const support::bytes& content)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "own"))
    {
        std::fprintf(stderr, "usage: zv_write_unsaveable_chain GAME_DIR INSTANCE_FILE [own]\n");
        return 2;
    }
    const std::filesystem::path game = argv[1];
    const std::string sign = "Y:\\Data\\Actors\\Signs\\Sign.atr";
    std::vector<support::bytes> blocks = {support::placement(sign, 1, "Sign01")};
    if (argc == 4)
        blocks.push_back(support::unwritable_leaf("TYPE"));
    if (!put(game / "data/actors/Signs/Sign.atr", support::unsaveable_sign(sign)) ||
        !put(game / argv[2], support::ati_file(blocks)))
    {
        std::fprintf(stderr, "zv_write_unsaveable_chain: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
