#pragma once
// The textures that GPU meshes draw with, one per image path, each image file read once. A path
// whose image fails to load is remembered as none and never tried again.
//
// Ownership: the cache owns its textures. GPU meshes only point at them, so the cache must outlive
// every render object; clear() deletes the GL textures and must run while the OpenGL context
// exists (the owner calls it at shutdown, before the window goes). Main thread only.
// What a texture file claims and the decoders are the GL-free part (image/texture_file.h); the cache
// reads each file, judges its claim, decodes it and makes the texture.
#include "image/texture_file.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

class texture;

class texture_cache
{
public:
    texture_cache() = default;
    ~texture_cache();
    texture_cache(const texture_cache&) = delete;
    texture_cache& operator=(const texture_cache&) = delete;

    // The texture for the resolved game path `path` (found on disk ignoring letter case), loaded on
    // first use as 8-bit RGBA with linear filtering; null when the file is missing or cannot be read,
    // and (with one log line) when its header is of no format the editor decodes, its claim is
    // refused by judge_texture_claim or its pixels do not decode.
    texture* get_texture(const std::string& path);

    // Deletes every texture and forgets every path, failed ones included.
    void clear();

    std::size_t size() const { return m_textures.size(); }
    // How many image files were read (or tried) since construction; for tests of the "once" rule.
    std::size_t load_attempts() const { return m_load_attempts; }

private:
    std::unordered_map<std::string, std::unique_ptr<texture>> m_textures;  // owned; null = failed
    std::size_t m_load_attempts = 0;
};
