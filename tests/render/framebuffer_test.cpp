/*
 * Checks framebuffer and texture against a live GL context from support::gl_test. At its first
 * bind, and whenever its width, height or attachments no longer match the storage, a framebuffer's
 * bind respecifies every attachment and its depth renderbuffer at the framebuffer's size. It then
 * clears them with the colour and depth last given to clear. The tests read results back through
 * GL queries rather than through the classes, and paint_blue makes a change the framebuffer does
 * not remember, which shows whether a later bind cleared. Each texture and framebuffer owns its GL
 * names: moves hand them over and destructors delete them.
 */
#include "render/framebuffer.h"
#include "render/texture.h"
#include "render/shader.h"
#include "render/gl_draw_helpers.h"
#include "render/gl_test_context.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <GL/glew.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
class FramebufferTest : public support::gl_test
{
protected:
    std::unique_ptr<texture> make_colour_texture(int w, int h)
    {
        // An RGB byte texture with nearest filtering and no initial pixels.
        return std::make_unique<texture>(w, h, GL_RGB, GL_UNSIGNED_BYTE, true, nullptr);
    }

    static int bound_framebuffer()
    {
        GLint binding = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
        return binding;
    }

    static void texture_size(const texture& t, int& out_w, int& out_h)
    {
        t.bind();
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &out_w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &out_h);
        // Unbinding afterwards keeps the query from leaving state behind for the next check.
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    static void renderbuffer_size(const framebuffer& fb, int& out_w, int& out_h)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, fb.depth_rb());
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &out_w);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &out_h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }

    // Every texel of the texture's level 0 in RGB bytes.
    static std::vector<unsigned char> texture_bytes(const texture& t)
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(t.width() * t.height() * 3));
        t.bind();
        // With alignment 1, rows pack with no padding. For example, a width of 10 gives 30 bytes
        // per row, which is not a multiple of 4, so the buffer of width·height·3 bytes is exactly
        // enough.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return bytes;
    }

    static bool filled_with(const texture& t, unsigned char r, unsigned char g, unsigned char b)
    {
        const std::vector<unsigned char> bytes = texture_bytes(t);
        for (std::size_t i = 0; i < bytes.size(); i += 3)
        {
            if (bytes[i] != r || bytes[i + 1] != g || bytes[i + 2] != b)
            {
                return false;
            }
        }
        // An empty texture does not count as filled, so a zero-sized read cannot pass.
        return !bytes.empty();
    }

    // A clear that the framebuffer does not remember.
    static void paint_blue()
    {
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};
}  // namespace

TEST_F(FramebufferTest, DirectSizeWriteRespecifiesAndClearsAtNextBind)
{
    auto colour = make_colour_texture(8, 8);
    framebuffer fb(8, 8, true);
    fb.attachments.push_back(colour.get());
    fb.bind();
    // This clear happens with fb bound, so it paints red and a depth of 0.25, and fb remembers
    // both.
    fb.clear({1.0f, 0.0f, 0.0f, 1.0f}, 0.25f);

    // Same size: no storage call and no clear, so the unremembered blue survives.
    paint_blue();
    fb.bind();
    EXPECT_TRUE(filled_with(*colour, 0, 0, 255));

    // Writing the fields directly, without resize, must take effect at the next bind.
    fb.width = 16;
    fb.height = 4;
    fb.bind();
    int w = 0, h = 0;
    texture_size(*colour, w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(colour->width(), 16);
    renderbuffer_size(fb, w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 4);
    EXPECT_TRUE(filled_with(*colour, 255, 0, 0));
    // (15, 3) is the last pixel of the new 16×4 storage, which exists only if the renderbuffer
    // grew.
    EXPECT_FLOAT_EQ(fb.read_depth(15, 3, false), 0.25f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 4);
}

TEST_F(FramebufferTest, FirstBindClearsEveryAttachment)
{
    auto first = make_colour_texture(6, 6);
    auto second = make_colour_texture(6, 6);
    framebuffer fb(6, 6, true);
    fb.attachments = {first.get(), second.get()};
    // Remembers magenta without touching fb (framebuffer 0 is bound).
    fb.clear({1.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
    fb.bind();
    EXPECT_TRUE(filled_with(*first, 255, 0, 255));
    EXPECT_TRUE(filled_with(*second, 255, 0, 255));
}

TEST_F(FramebufferTest, NeverClearedFramebufferStartsBlackAndFar)
{
    auto colour = make_colour_texture(6, 6);
    framebuffer fb(6, 6, true);
    fb.attachments.push_back(colour.get());
    // Before any clear, the remembered values are opaque black and depth 1.
    EXPECT_EQ(fb.clear_colour(), (vector4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(fb.clear_depth(), 1.0f);
    // Leave a different clear state behind in the context: the first bind must use its own values.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClearDepth(0.0);
    fb.bind();
    EXPECT_TRUE(filled_with(*colour, 0, 0, 0));
    EXPECT_FLOAT_EQ(fb.read_depth(2, 2, false), 1.0f);
    // Restores the default clear depth so later tests start from it.
    glClearDepth(1.0);
}

TEST_F(FramebufferTest, AppendedTextureGrowsToTheFramebufferAtNextBind)
{
    auto first = make_colour_texture(10, 6);
    framebuffer fb(10, 6, true);
    fb.attachments.push_back(first.get());
    fb.bind();
    auto tiny = make_colour_texture(1, 1);
    fb.attachments.push_back(tiny.get());
    // The added 1×1 texture no longer matches the 10×6 framebuffer, so this bind respecifies it.
    // Without that the framebuffer would be incomplete.
    fb.bind();
    int w = 0, h = 0;
    texture_size(*tiny, w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(FramebufferTest, ResizeSpecifiesClearsAndUnbinds)
{
    struct size_case
    {
        const char* what;
        int width;
        int height;
    };
    const size_case cases[] = {{"wider", 32, 16}, {"taller", 12, 40}, {"square", 20, 20}};
    for (const size_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto a = make_colour_texture(4, 4);
        auto b = make_colour_texture(4, 4);
        framebuffer fb(4, 4, true);
        fb.attachments = {a.get(), b.get()};
        fb.bind();
        fb.clear({0.0f, 1.0f, 0.0f, 1.0f}, 0.5f);
        paint_blue();
        // Unbinding first shows that resize works whether or not fb is bound.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        fb.resize(c.width, c.height, true);
        EXPECT_EQ(bound_framebuffer(), 0);
        EXPECT_EQ(fb.width, c.width);
        EXPECT_EQ(fb.height, c.height);
        int w = 0, h = 0;
        renderbuffer_size(fb, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        for (texture* t : {a.get(), b.get()})
        {
            texture_size(*t, w, h);
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            EXPECT_TRUE(filled_with(*t, 0, 255, 0));
        }
        // Reading with true works while framebuffer 0 is bound, and the next check shows
        // framebuffer 0 bound again afterwards.
        EXPECT_FLOAT_EQ(fb.read_depth(c.width - 1, c.height - 1, true), 0.5f);

        // The next bind finds the storage current: nothing is cleared.
        fb.bind();
        paint_blue();
        fb.bind();
        EXPECT_TRUE(filled_with(*a, 0, 0, 255));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

TEST_F(FramebufferTest, ResizeBeforeFirstBindClearsTheTextures)
{
    auto a = make_colour_texture(4, 4);
    auto b = make_colour_texture(4, 4);
    framebuffer fb(4, 4, true);
    fb.attachments = {a.get(), b.get()};
    fb.clear({1.0f, 0.0f, 1.0f, 1.0f}, 1.0f);  // framebuffer 0 is bound; only the colour is kept
    fb.resize(9, 7, true);
    EXPECT_TRUE(filled_with(*a, 255, 0, 255));
    EXPECT_TRUE(filled_with(*b, 255, 0, 255));
}

TEST_F(FramebufferTest, AttachmentsBecomeDrawBuffersInOrder)
{
    std::vector<std::unique_ptr<texture>> textures;
    framebuffer fb(8, 8, true);
    for (int i = 0; i < 4; ++i)
    {
        textures.push_back(make_colour_texture(8, 8));
        fb.attachments.push_back(textures.back().get());
    }
    fb.bind();
    for (int i = 0; i < 4; ++i)
    {
        GLint buffer = 0;
        // Attachment i goes to colour attachment i and draw buffer i, in the order of the
        // attachments vector.
        glGetIntegerv(GL_DRAW_BUFFER0 + i, &buffer);
        EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT0 + i) << "draw buffer " << i;
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i),
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        EXPECT_EQ(static_cast<unsigned int>(name), textures[static_cast<std::size_t>(i)]->id());
    }
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Having no colour attachments leaves draw buffer 0 as GL_NONE.
    framebuffer empty(8, 8, true);
    empty.bind();
    GLint buffer = -1;
    glGetIntegerv(GL_DRAW_BUFFER0, &buffer);
    EXPECT_EQ(buffer, GL_NONE);
}

TEST_F(FramebufferTest, IncompleteFramebufferIsReportedAtEveryBind)
{
    support::log_capture log;
    framebuffer nothing_attached(8, 8, false);
    nothing_attached.bind();
    nothing_attached.bind();
    // The warning is logged at the second bind too, not only at the first.
    const std::vector<std::string> expected(2, "Warning: Framebuffer incomplete for some reason\n");
    EXPECT_EQ(log.messages(), expected);
    // The first bind's clear hit the incomplete framebuffer; the caller draws anyway.
    EXPECT_EQ(support::take_gl_error(), static_cast<unsigned int>(GL_INVALID_FRAMEBUFFER_OPERATION));
}

TEST_F(FramebufferTest, DepthReadsBackWhatWasDrawn)
{
    support::temp_dir data;
    support::write_text_file(data.path(), "shaders/flat.vsh",
                             "#version 150\nin vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n");
    support::write_text_file(data.path(), "shaders/flat.fsh",
                             "#version 150\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n");
    // The shader loads from files in the temporary data directory, so the test depends on no
    // installed shader files.
    shader flat(data.str());
    flat.bind_attribute("position", 0);
    ASSERT_TRUE(flat.load("shaders/flat.vsh", "shaders/flat.fsh"));

    auto colour = make_colour_texture(16, 16);
    framebuffer fb(16, 16, true);
    fb.attachments.push_back(colour.get());
    fb.bind();
    fb.clear({0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    flat.use();
    support::quad_batch quads;
    quads.add(-1.0f, -1.0f, 0.0f, 1.0f, 0.5f);  // left half at NDC depth 0.5: window depth 0.75
    quads.draw(0, 1);
    glDisable(GL_DEPTH_TEST);

    // The quad spans NDC x from -1 to 0, which is pixels 0 to 7 of 16. Pixel 3 is covered and
    // pixel 12 keeps the cleared depth of 1.
    EXPECT_NEAR(fb.read_depth(3, 8, false), 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(fb.read_depth(12, 8, false), 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_NEAR(fb.read_depth(3, 8, true), 0.75f, 1e-5f);
    EXPECT_EQ(bound_framebuffer(), 0);
}

TEST_F(FramebufferTest, DepthReadWithoutDepthBufferTouchesNothing)
{
    auto colour = make_colour_texture(4, 4);
    framebuffer fb(4, 4, false);
    fb.attachments.push_back(colour.get());
    framebuffer other(4, 4, true);
    glBindFramebuffer(GL_FRAMEBUFFER, other.fbo());
    // With no depth buffer, read_depth returns 0 and leaves the other framebuffer bound.
    EXPECT_EQ(fb.read_depth(1, 1, true), 0.0f);
    EXPECT_EQ(bound_framebuffer(), static_cast<int>(other.fbo()));
    EXPECT_EQ(fb.depth_rb(), 0u);
}

TEST_F(FramebufferTest, ClearIsRememberedForTheNextResize)
{
    auto colour = make_colour_texture(4, 4);
    framebuffer fb(4, 4, true);
    fb.attachments.push_back(colour.get());
    fb.bind();
    fb.clear({0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    // Only the latest clear is remembered. The resize below must bring back yellow and 0.75, not
    // black.
    fb.clear({1.0f, 1.0f, 0.0f, 1.0f}, 0.75f);
    EXPECT_EQ(fb.clear_colour(), (vector4{1.0f, 1.0f, 0.0f, 1.0f}));
    paint_blue();
    // Changing only the width still respecifies and clears at the next bind, wiping the blue.
    fb.width = 6;
    fb.bind();
    EXPECT_TRUE(filled_with(*colour, 255, 255, 0));
    EXPECT_FLOAT_EQ(fb.read_depth(5, 3, false), 0.75f);
}

TEST_F(FramebufferTest, TextureParametersFollowTheConstructor)
{
    const unsigned char pixels[2 * 2 * 4] = {};
    struct texture_case
    {
        const char* what;
        bool nearest;
        const void* pixels;
        GLint filter;
        float anisotropy;
    };
    const texture_case cases[] = {
        {"nearest without pixels", true, nullptr, GL_NEAREST, 1.0f},
        {"linear without pixels", false, nullptr, GL_LINEAR, 1.0f},
        {"linear with pixels asks for 2x anisotropy", false, pixels, GL_LINEAR, 2.0f},
    };
    // The anisotropy query below would fail without the extension, so the test stops here instead.
    ASSERT_TRUE(GLEW_EXT_texture_filter_anisotropic) << "the driver lacks anisotropic filtering";
    for (const texture_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture t(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, c.nearest, c.pixels);
        EXPECT_NE(t.id(), 0u);
        EXPECT_EQ(t.format(), static_cast<unsigned int>(GL_RGBA));
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // The constructor leaves no texture bound.
        EXPECT_EQ(bound, 0);
        t.bind();
        GLint mag = 0, min = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(mag, c.filter);
        EXPECT_EQ(min, c.filter);
        float anisotropy = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        // Only a texture created with pixels asks for 2× anisotropy; the others keep 1.
        EXPECT_EQ(anisotropy, c.anisotropy);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

TEST_F(FramebufferTest, TextureDeletesItsObject)
{
    unsigned int id = 0;
    {
        texture t(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, false, nullptr);
        id = t.id();
        EXPECT_EQ(glIsTexture(id), GL_TRUE);
    }
    EXPECT_EQ(glIsTexture(id), GL_FALSE);
}

// Each GL object has one owner: a move hands it over and leaves the source with none, and the
// object is deleted once, with its last owner.
TEST_F(FramebufferTest, MovedTexturesAndFramebuffersKeepOneOwnerOfEachObject)
{
    GLuint texture_name = 0;
    GLuint fbo_name = 0;
    GLuint depth_name = 0;
    {
        texture source(4, 2, GL_RGB, GL_UNSIGNED_BYTE, true, nullptr);
        texture_name = source.id();
        texture moved(std::move(source));
        EXPECT_EQ(source.id(), 0u);
        EXPECT_EQ(moved.id(), texture_name);
        EXPECT_EQ(moved.width(), 4);
        texture assigned(1, 1, GL_RGB, GL_UNSIGNED_BYTE, true, nullptr);
        const GLuint replaced = assigned.id();
        // Move assignment deletes the object the target held before taking the source's.
        assigned = std::move(moved);
        EXPECT_EQ(moved.id(), 0u);
        EXPECT_EQ(assigned.id(), texture_name);
        EXPECT_EQ(glIsTexture(replaced), GL_FALSE);
        EXPECT_EQ(glIsTexture(texture_name), GL_TRUE);

        framebuffer first(8, 8, true);
        fbo_name = first.fbo();
        depth_name = first.depth_rb();
        first.attachments.push_back(&assigned);
        framebuffer second(std::move(first));
        EXPECT_EQ(first.fbo(), 0u);
        EXPECT_EQ(first.depth_rb(), 0u);
        // The source of the move keeps no attachments, so the moved-from framebuffer refers to
        // nothing.
        EXPECT_TRUE(first.attachments.empty());
        EXPECT_EQ(second.fbo(), fbo_name);
        ASSERT_EQ(second.attachments.size(), 1u);
        second.bind();
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // After the scope every name is deleted, which shows each object had exactly one owner left.
    EXPECT_EQ(glIsTexture(texture_name), GL_FALSE);
    EXPECT_EQ(glIsFramebuffer(fbo_name), GL_FALSE);
    EXPECT_EQ(glIsRenderbuffer(depth_name), GL_FALSE);
    // No GL call in the test raised an error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
