#include "scene/texture_cache.h"

#include "gamedata/game_path.h"
#include "render/texture.h"

#include <GL/glew.h>
#include <SOIL/SOIL.h>

texture_cache::~texture_cache()
{
    clear();
}

texture* texture_cache::get_texture(const std::string& path)
{
    const auto found = m_textures.find(path);
    if (found != m_textures.end())
    {
        return found->second.get();
    }
    ++m_load_attempts;
    std::unique_ptr<texture> result;
    // Stored paths are lower case; the file on disk may not be (the game's file system ignores
    // case), so SOIL gets the real name.
    const std::string real_path = find_game_file(path);
    if (!real_path.empty())
    {
        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* pixels = SOIL_load_image(real_path.c_str(), &width, &height, &channels, SOIL_LOAD_RGBA);
        if (pixels != nullptr)
        {
            result = std::make_unique<texture>(width, height, GL_RGBA, GL_UNSIGNED_BYTE, false, pixels);
            SOIL_free_image_data(pixels);
        }
    }
    texture* stored = result.get();
    m_textures.emplace(path, std::move(result));
    return stored;
}

void texture_cache::clear()
{
    m_textures.clear();
}
