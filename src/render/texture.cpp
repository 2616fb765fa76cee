/*
 * Implements the texture owner and the file-wide anisotropy level. set_texture_anisotropy stores
 * the level, or fit_texture_anisotropy_to_renderer lowers it to 1 on a software renderer, and each
 * texture built from pixels reads it. Every texture makes its GL name, binds it to set storage and
 * filters, then unbinds. A move hands the name over and zeroes the source, so only one destructor
 * deletes it.
 */
#include "render/texture.h"

#include <GL/glew.h>

#include <string>
#include <utility>

namespace
{
float g_anisotropy = 2.0f;  // main thread only, like every GL call
}  // namespace

void set_texture_anisotropy(float level)
{
    g_anisotropy = level;
}

bool fit_texture_anisotropy_to_renderer()
{
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null, for example with no current context. The empty name then
    // matches neither substring, so the level stays as it is and false is returned.
    const std::string renderer = name != nullptr ? name : "";
    if (renderer.find("llvmpipe") == std::string::npos && renderer.find("softpipe") == std::string::npos)
        return false;
    set_texture_anisotropy(1.0f);
    return true;
}

int max_texture_size()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

bool texture_size_supported(long long width, long long height)
{
    const long long largest = max_texture_size();
    // The limit is asked for on each call, so it follows the current context. With a largest of
    // 8192, 8192x1 passes, while 8193x1 and 0x1 fail.
    return width >= 1 && height >= 1 && width <= largest && height <= largest;
}

texture::texture(int width, int height, unsigned int format, unsigned int type, bool nearest,
                 const void* pixels)
    : m_width(width), m_height(height), m_format(format), m_type(type), m_nearest(nearest)
{
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D, m_id);
    if (pixels != nullptr)
    {
        // Only textures made from pixel data get the level. Empty storage, as the constructor with
        // null pixels and resize make, keeps the extension's default of 1.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, g_anisotropy);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, type, pixels);
    // The min filter must be set: OpenGL's default min filter samples mipmaps, and none are made
    // here, so the texture would stay incomplete.
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    // Unbinding afterwards means later texture calls on this unit cannot change this texture.
    glBindTexture(GL_TEXTURE_2D, 0);
}

texture::~texture()
{
    if (m_id != 0)
    {
        glDeleteTextures(1, &m_id);
        m_id = 0;
    }
}

texture::texture(texture&& other) noexcept
    : m_id(std::exchange(other.m_id, 0u)), m_width(other.m_width), m_height(other.m_height), m_format(other.m_format),
      m_type(other.m_type), m_nearest(other.m_nearest)
{
}

texture& texture::operator=(texture&& other) noexcept
{
    // glDeleteTextures leaves m_id as it was. Without this check, a self-move would delete the
    // name and then take it back from itself, still deleted.
    if (this != &other)
    {
        if (m_id != 0)
        {
            glDeleteTextures(1, &m_id);
        }
        m_id = std::exchange(other.m_id, 0u);
        m_width = other.m_width;
        m_height = other.m_height;
        m_format = other.m_format;
        m_type = other.m_type;
        m_nearest = other.m_nearest;
    }
    return *this;
}

void texture::bind() const
{
    glBindTexture(GL_TEXTURE_2D, m_id);
}

void texture::resize(int width, int height)
{
    m_width = width;
    m_height = height;
    bind();
    // Level 0 is re-specified with null data on this texture, bound just before. Filters set in
    // the constructor are object state and stay.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(m_format), width, height, 0, m_format, m_type,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}
