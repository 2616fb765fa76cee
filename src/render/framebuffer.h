#pragma once
// One framebuffer object with an optional depth renderbuffer and an ordered list of colour textures
// that it attaches at every bind (attachment i = GL_COLOR_ATTACHMENT0 + i, all of them draw
// buffers). It keeps its storage at the size its users ask for: writing `width`/`height` directly
// is allowed, and the next bind re-specifies and clears the storage at that size with the colour and
// depth of the last `clear`.
//
// Ownership: the framebuffer owns its GL framebuffer and renderbuffer, never its textures (their
// owner deletes them, after or before the framebuffer). Move-only: a moved-from framebuffer holds no
// GL object. Main thread only, with the context current.
#include "render/matrix.h"

#include <vector>

class texture;

class framebuffer
{
public:
    std::vector<texture*> attachments;  // not owned; users append or replace elements directly
    int width;                          // the size the framebuffer is to have
    int height;

    framebuffer(int initial_width, int initial_height, bool with_depth);
    ~framebuffer();
    framebuffer(const framebuffer&) = delete;
    framebuffer& operator=(const framebuffer&) = delete;
    framebuffer(framebuffer&& other) noexcept;
    framebuffer& operator=(framebuffer&& other) noexcept;

    // Binds the framebuffer (and its renderbuffer), brings the storage up to date, attaches every
    // texture, sets the draw buffers and the viewport. Stays bound: binding 0 is the caller's job.
    // An incomplete framebuffer is logged at every bind and drawn to anyway.
    void bind();
    // Clears colour and depth of the framebuffer that is bound (callers bind first) and remembers
    // both values for later re-specifications.
    void clear(const vector4& colour, float depth);
    // The window-space depth (0..1) at pixel (x, y) from the lower-left corner; 0.0 without a depth
    // buffer or when the read fails. With `bind` false the caller has this framebuffer bound.
    float read_depth(int x, int y, bool bind);
    // Re-specifies and clears the storage at a new size now. With `bind` true it binds this
    // framebuffer first and framebuffer 0 afterwards; with false the caller has it bound.
    void resize(int width, int height, bool bind);

    unsigned int fbo() const { return m_fbo; }
    unsigned int depth_rb() const { return m_depth_rb; }
    const vector4& clear_colour() const { return m_clear_colour; }
    float clear_depth() const { return m_clear_depth; }

private:
    void bind_objects();
    void release();
    void specify_storage(int storage_width, int storage_height);
    void attach_textures();
    void clear_with_remembered_values();

    unsigned int m_fbo = 0;       // owned
    unsigned int m_depth_rb = 0;  // owned; 0 when there is no depth buffer
    int m_applied_width = -1;     // size the storage was last given; -1 = none yet
    int m_applied_height = -1;
    vector4 m_clear_colour = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_clear_depth = 1.0f;
    bool m_has_depth;
};
