// Loads one texture file through a texture cache, in a hidden window of its own, for the tests that
// watch a load from outside the process (its time, its peak memory, how it ends):
//     zv_texture_probe FILE
// The log's lines go to standard output; the last line is "texture W x H" or "no texture". Exits 0
// once the load has returned, 2 without a window.
#include "gamedata/game_path.h"
#include "render/gl_test_context.h"
#include "render/texture.h"
#include "scene/texture_cache.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zv_texture_probe FILE\n");
        return 2;
    }
    support::hidden_gl_context context;
    if (!context.ok())
    {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        return 2;
    }
    const std::filesystem::path file = std::filesystem::absolute(argv[1]);
    const scoped_game_data_root root(file.parent_path().string());
    const texture* loaded = nullptr;
    {
        texture_cache cache;
        loaded = cache.get_texture(file.string());
        if (loaded != nullptr)
            std::printf("texture %d x %d\n", loaded->width(), loaded->height());
        else
            std::printf("no texture\n");
    }
    std::fflush(stdout);
    return 0;
}
