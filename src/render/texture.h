#pragma once
// One 2D texture object with the size, format and filtering it was made with. The texture owns its
// GL object and deletes it when destroyed, so it must go while the OpenGL context still exists.
// Move-only: a moved-from texture holds no GL object. Main thread only, with the context current.
class texture
{
public:
    // `format` is both the internal format and the pixel data's format; `type` the pixel data's type.
    // With pixels the texture also asks for anisotropic filtering at the level set by
    // set_texture_anisotropy, 2x unless changed (the extension is assumed).
    // No mipmaps; wrap modes stay at OpenGL's defaults.
    texture(int width, int height, unsigned int format, unsigned int type, bool nearest,
            const void* pixels);
    ~texture();
    texture(const texture&) = delete;
    texture& operator=(const texture&) = delete;
    texture(texture&& other) noexcept;
    texture& operator=(texture&& other) noexcept;

    // Binds to GL_TEXTURE_2D on the active texture unit.
    void bind() const;
    // Re-specifies the storage at a new size; the content becomes undefined, parameters stay.
    void resize(int width, int height);

    unsigned int id() const { return m_id; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    unsigned int format() const { return m_format; }
    unsigned int type() const { return m_type; }
    bool nearest() const { return m_nearest; }

private:
    unsigned int m_id = 0;  // owned GL texture; 0 = none
    int m_width = 0;
    int m_height = 0;
    unsigned int m_format = 0;
    unsigned int m_type = 0;
    bool m_nearest = false;
};

// The anisotropic filtering level that textures made from pixels ask for from now on; 2 by
// default.
void set_texture_anisotropy(float level);

// Turns anisotropic filtering off (level 1) when the current context's renderer is a software
// rasteriser (llvmpipe, softpipe), where it makes a textured ground seen at a grazing angle take
// tens of seconds per frame; leaves the level as it is on any other renderer. True when it turned it
// off. Everything that draws the scene calls it once its context is current.
bool fit_texture_anisotropy_to_renderer();

// The largest width and height the driver takes for a 2D texture (GL_MAX_TEXTURE_SIZE). Main thread,
// with the context current.
int max_texture_size();

// Whether a texture of width x height can be made: both at least 1 and at most max_texture_size().
// A larger size is not merely refused by some drivers: they read the pixel data the size implies.
bool texture_size_supported(long long width, long long height);
