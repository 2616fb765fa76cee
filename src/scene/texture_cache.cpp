#include "scene/texture_cache.h"

#include "gamedata/game_path.h"
#include "kits/platform/files.h"
#include "log/log.h"
#include "render/texture.h"

#include <GL/glew.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace
{
// The texture of the image file at the on-disk `path`, or null. Every refusal is logged once.
std::unique_ptr<texture> load_texture(const std::string& path)
{
    std::vector<std::uint8_t> file;
    // No texture this editor makes comes near 2 GiB of file; a larger one is not read at all.
    if (!platform::read_whole_file(path, file, nullptr, INT_MAX))
        return nullptr;
    texture_claim claim;
    const bool claimed = read_texture_claim(file.data(), file.size(), claim);
    if (!claimed || !texture_format_decoded(claim.format))
    {
        log_message("WARNING: Texture %s %s; the default texture is used instead\n", path.c_str(),
                    (claimed ? texture_format_refusal(claim.format) : texture_header_refusal(claim)).c_str());
        return nullptr;
    }
    const int largest = max_texture_size();
    switch (judge_texture_claim(claim, file.size(), largest))
    {
    case texture_verdict::decode:
        break;
    case texture_verdict::beyond_driver:
        log_message("WARNING: Texture %s is %lld x %lld pixels, more than the %d x %d this driver takes; the "
                    "default texture is used instead\n",
                    path.c_str(), claim.width, claim.height, largest, largest);
        return nullptr;
    case texture_verdict::beyond_file:
        log_message("WARNING: Texture %s claims %lld x %lld pixels, which take %llu bytes, but the file holds %zu; "
                    "the default texture is used instead\n",
                    path.c_str(), claim.width, claim.height, claim.bytes_needed, file.size());
        return nullptr;
    case texture_verdict::beyond_budget:
        log_message("WARNING: Texture %s claims %lld x %lld pixels, which decode to %llu bytes, more than the %llu "
                    "a compressed image may take; the default texture is used instead\n",
                    path.c_str(), claim.width, claim.height,
                    static_cast<unsigned long long>(claim.width) * static_cast<unsigned long long>(claim.height) *
                        decoded_bytes_per_pixel,
                    decoded_budget);
        return nullptr;
    }
    // The decoder gets the bytes that were judged, so a file changed since cannot slip past the check.
    decoded_texture image;
    std::string why;
    const bool decoded = decode_texture(file.data(), file.size(), claim, image, why);
    std::vector<std::uint8_t>().swap(file);
    if (!decoded)
    {
        log_message("WARNING: Texture %s %s; the default texture is used instead\n", path.c_str(), why.c_str());
        return nullptr;
    }
    return std::make_unique<texture>(image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, false, image.rgba.data());
}
}  // namespace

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
    // case), so the file is read under its real name.
    const std::string real_path = find_game_file(path);
    if (!real_path.empty())
        result = load_texture(real_path);
    texture* stored = result.get();
    m_textures.emplace(path, std::move(result));
    return stored;
}

void texture_cache::clear()
{
    m_textures.clear();
}
