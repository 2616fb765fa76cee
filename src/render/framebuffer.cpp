/*
 * Wraps an OpenGL framebuffer object with an optional depth renderbuffer and a list of colour
 * textures. Width and height are public and take effect only at the next bind(). bind()
 * reallocates, reattaches and clears when they differ from the last applied size; resize() does
 * the same at once. clear() clears and also remembers its colour and depth, which every later
 * reallocation clears to.
 */
#include "render/framebuffer.h"

#include "log/log.h"
#include "render/texture.h"

#include <GL/glew.h>

#include <utility>

framebuffer::framebuffer(int initial_width, int initial_height, bool with_depth)
    : width(initial_width), height(initial_height), m_has_depth(with_depth)
{
    glGenFramebuffers(1, &m_fbo);
    if (m_has_depth)
    {
        // Bound here because the storage and attachment calls act on the current bindings; both
        // are unbound again right after.
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glGenRenderbuffers(1, &m_depth_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth_rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth_rb);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
}

framebuffer::~framebuffer()
{
    release();
}

// The handles are taken and zeroed in the source, so its destructor deletes nothing.
framebuffer::framebuffer(framebuffer&& other) noexcept
    : attachments(std::move(other.attachments)), width(other.width), height(other.height),
      m_fbo(std::exchange(other.m_fbo, 0u)), m_depth_rb(std::exchange(other.m_depth_rb, 0u)),
      m_applied_width(other.m_applied_width), m_applied_height(other.m_applied_height),
      m_clear_colour(other.m_clear_colour), m_clear_depth(other.m_clear_depth), m_has_depth(other.m_has_depth)
{
    other.attachments.clear();
}

framebuffer& framebuffer::operator=(framebuffer&& other) noexcept
{
    // Without this check, the release below would delete the very handles that are about to be
    // taken back.
    if (this != &other)
    {
        release();
        attachments = std::move(other.attachments);
        other.attachments.clear();
        width = other.width;
        height = other.height;
        m_fbo = std::exchange(other.m_fbo, 0u);
        m_depth_rb = std::exchange(other.m_depth_rb, 0u);
        m_applied_width = other.m_applied_width;
        m_applied_height = other.m_applied_height;
        m_clear_colour = other.m_clear_colour;
        m_clear_depth = other.m_clear_depth;
        m_has_depth = other.m_has_depth;
    }
    return *this;
}

void framebuffer::release()
{
    // Each handle is zeroed after deletion, so a second call, such as the destructor after a move,
    // does nothing. The attached textures are not deleted here.
    if (m_fbo != 0)
    {
        glDeleteFramebuffers(1, &m_fbo);
        m_fbo = 0;
    }
    if (m_depth_rb != 0)
    {
        glDeleteRenderbuffers(1, &m_depth_rb);
        m_depth_rb = 0;
    }
}

void framebuffer::bind_objects()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (m_has_depth)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth_rb);
    }
}

void framebuffer::specify_storage(int storage_width, int storage_height)
{
    // Acts on the currently bound renderbuffer, so bind_objects must come first.
    if (m_has_depth)
    {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, storage_width, storage_height);
    }
    for (texture* attachment : attachments)
    {
        attachment->resize(storage_width, storage_height);
    }
}

void framebuffer::attach_textures()
{
    std::vector<GLenum> draw_buffers;
    draw_buffers.reserve(attachments.size());
    // Texture i goes to colour attachment i, and all are listed as draw buffers in order. For
    // example, three textures give attachments 0, 1 and 2 and glDrawBuffers(3, ...).
    for (std::size_t i = 0; i < attachments.size(); ++i)
    {
        texture* attachment = attachments[i];
        // A texture appended at another size is first brought to the framebuffer's size.
        if (attachment->width() != width || attachment->height() != height)
        {
            attachment->resize(width, height);
        }
        const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        glFramebufferTexture(GL_FRAMEBUFFER, point, attachment->id(), 0);
        draw_buffers.push_back(point);
    }
    glDrawBuffers(static_cast<GLsizei>(draw_buffers.size()), draw_buffers.data());
}

void framebuffer::clear_with_remembered_values()
{
    // Uses the values from the last clear() call, on whatever framebuffer is bound.
    glClearColor(m_clear_colour[0], m_clear_colour[1], m_clear_colour[2], m_clear_colour[3]);
    glClearDepth(static_cast<double>(m_clear_depth));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void framebuffer::bind()
{
    bind_objects();
    // Storage is reallocated only when the size changed since it was last applied. Attaching runs
    // at every bind, so textures appended meanwhile are picked up.
    const bool size_changed = width != m_applied_width || height != m_applied_height;
    if (size_changed)
    {
        specify_storage(width, height);
    }
    attach_textures();
    // Cleared only once every texture is attached and drawn to: a clear issued before attaching would
    // miss the textures appended since the last bind (on a new framebuffer, all of them).
    if (size_changed)
    {
        clear_with_remembered_values();
        m_applied_width = width;
        m_applied_height = height;
    }
    // An incomplete status is only logged: the framebuffer stays bound and the viewport is still
    // set.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        log_message("Warning: Framebuffer incomplete for some reason\n");
    }
    glViewport(0, 0, width, height);
}

void framebuffer::clear(const vector4& colour, float depth)
{
    // Clears whichever framebuffer is bound, then keeps the values for later reallocation clears.
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClearDepth(static_cast<double>(depth));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_clear_colour = colour;
    m_clear_depth = depth;
}

float framebuffer::read_depth(int x, int y, bool bind)
{
    // Without a depth buffer, the result is 0 and no GL call is made.
    if (!m_has_depth)
    {
        return 0.0f;
    }
    if (bind)
    {
        bind_objects();
    }
    float depth = 0.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    if (bind)
    {
        // Framebuffer 0 is bound afterwards, not any binding that was current before.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    return depth;
}

void framebuffer::resize(int new_width, int new_height, bool bind)
{
    if (bind)
    {
        bind_objects();
    }
    width = new_width;
    height = new_height;
    // Reallocates and clears even when the size is unchanged.
    specify_storage(new_width, new_height);
    // As in bind(): attach first so that the clear reaches every texture, also before the first bind.
    attach_textures();
    clear_with_remembered_values();
    if (bind)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (m_has_depth)
        {
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
        }
    }
    // Recording the applied size keeps the next bind() from reallocating and clearing again.
    m_applied_width = new_width;
    m_applied_height = new_height;
}
