#include "scene/texture_cache.h"

#include "gamedata/byte_stream.h"
#include "gamedata/game_path.h"
#include "log/log.h"
#include "render/texture.h"

#include <GL/glew.h>
#include <SOIL/SOIL.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace
{
// What a DDS header says of the image that follows it.
struct dds_claim
{
    long long width = 0;
    long long height = 0;  // of one face
    long long faces = 1;   // six for a square cube map, stacked one under the other when decoded
    bool compressed = false;
    bool dxt1 = false;     // 8 bytes a 4 x 4 block; the other block formats take 16
    bool alpha = false;    // uncompressed: 4 bytes a pixel, else 3
};

// The claim of the file's DDS header; false when the file does not start with one.
bool read_dds_claim(const std::string& path, dds_claim& out)
{
    unsigned char header[128];
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    const std::size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (got != sizeof header || u32_at(header) != 0x20534444u)  // "DDS "
        return false;
    const std::uint32_t format_flags = u32_at(header + 80);
    out.width = u32_at(header + 16);
    out.height = u32_at(header + 12);
    out.faces = (u32_at(header + 112) & 0x200u) != 0 && out.width == out.height ? 6 : 1;
    out.compressed = (format_flags & 0x4u) != 0;
    out.dxt1 = (u32_at(header + 84) >> 24) == '1';
    out.alpha = (format_flags & 0x1u) != 0;
    return true;
}

// The bytes the image loader reads for the claim: the header, then the full-size image of every face
// (mipmaps after it are skipped, not read). The sizes are at most the largest texture size here.
unsigned long long dds_bytes_needed(const dds_claim& c)
{
    const unsigned long long w = static_cast<unsigned long long>(c.width);
    const unsigned long long h = static_cast<unsigned long long>(c.height);
    const unsigned long long face = c.compressed ? ((w + 3) / 4) * ((h + 3) / 4) * (c.dxt1 ? 8u : 16u)
                                                 : w * h * (c.alpha ? 4u : 3u);
    return 128u + face * static_cast<unsigned long long>(c.faces);
}

// Whether a width x height RGBA texture can be made; logs why not. The decoder also works out the
// RGBA size in an int, which must not overflow.
bool size_acceptable(const std::string& path, long long width, long long height)
{
    if (texture_size_supported(width, height) && width * height * 4 <= INT_MAX)
        return true;
    const int largest = max_texture_size();
    log_message("WARNING: Texture %s is %lld x %lld pixels, more than the %d x %d this driver takes; the default "
                "texture is used instead\n",
                path.c_str(), width, height, largest, largest);
    return false;
}

// A DDS file whose header claims more than the driver takes, or more than the file's bytes hold, is
// never given to the decoder: it would report the claimed size over a buffer that holds far less,
// and the upload would read past it. Files of other kinds pass (their size is checked once decoded).
bool dds_acceptable(const std::string& path)
{
    dds_claim claim;
    if (!read_dds_claim(path, claim))
        return true;
    if (!size_acceptable(path, claim.width, claim.height * claim.faces))
        return false;
    std::error_code error;
    const std::uintmax_t held = std::filesystem::file_size(path, error);
    const unsigned long long needed = dds_bytes_needed(claim);
    if (!error && held >= needed)
        return true;
    log_message("WARNING: Texture %s claims %lld x %lld pixels, which take %llu bytes, but the file holds %llu; the "
                "default texture is used instead\n",
                path.c_str(), claim.width, claim.height * claim.faces, needed,
                error ? 0ull : static_cast<unsigned long long>(held));
    return false;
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
    // case), so SOIL gets the real name.
    const std::string real_path = find_game_file(path);
    if (!real_path.empty() && dds_acceptable(real_path))
    {
        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* pixels = SOIL_load_image(real_path.c_str(), &width, &height, &channels, SOIL_LOAD_RGBA);
        if (pixels != nullptr && size_acceptable(real_path, width, height))
        {
            result = std::make_unique<texture>(width, height, GL_RGBA, GL_UNSIGNED_BYTE, false, pixels);
        }
        if (pixels != nullptr)
            SOIL_free_image_data(pixels);
    }
    texture* stored = result.get();
    m_textures.emplace(path, std::move(result));
    return stored;
}

void texture_cache::clear()
{
    m_textures.clear();
}
