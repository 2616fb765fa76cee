// The editor's own shader files, loaded from the source tree as the application loads them.
#include "render/framebuffer.h"
#include "render/shader.h"
#include "render/texture.h"
#include "render/gl_draw_helpers.h"
#include "render/gl_test_context.h"
#include "support/log_capture.h"

#include <GL/glew.h>

#include <memory>
#include <vector>

namespace
{
// Shader paths given to load are resolved relative to this directory.
const std::string editor_data = std::string(ZV_SOURCE_DIR) + "/editor_data";

// Asks GL directly for the link status rather than relying on what load returned.
bool linked(const shader& program)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program.program(), GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

void set_id_colour(shader& program, const char* name, int index)
{
    // Splits the index into one byte per channel, low byte in red: 258 gives (2, 1, 0) / 255 and
    // 65539 gives (3, 0, 1) / 255.
    const float colour[3] = {static_cast<float>(index & 255) / 255.0f,
                             static_cast<float>((index >> 8) & 255) / 255.0f,
                             static_cast<float>((index >> 16) & 255) / 255.0f};
    program.set_vec3(name, colour);
}

class ShaderFilesTest : public support::gl_test
{
};
}  // namespace

TEST_F(ShaderFilesTest, BothProgramsCompileAndLinkCleanly)
{
    support::log_capture log;
    shader simple(editor_data);
    // Bound before load, because attribute bindings only take effect when the program is next
    // linked.
    simple.bind_attribute("position", 0);
    simple.bind_attribute("normal", 1);
    simple.bind_attribute("texc", 2);
    ASSERT_TRUE(simple.load("shaders/simple.vsh", "shaders/simple.fsh"));
    shader preview(editor_data);
    ASSERT_TRUE(preview.load("shaders/preview.vsh", "shaders/preview.fsh"));
    // Any compiler or linker message captured in the log, even a warning, fails the test.
    EXPECT_TRUE(log.messages().empty());
    EXPECT_TRUE(linked(simple));
    EXPECT_TRUE(linked(preview));
    for (const char* name : {"model", "view", "mvp", "actor_id", "actor_selected", "diffuse_map"})
    {
        EXPECT_GE(simple.uniform_location(name), 0) << name;
    }
    EXPECT_EQ(glGetAttribLocation(preview.program(), "position"), 0);
    EXPECT_EQ(glGetAttribLocation(preview.program(), "normal"), 1);
    EXPECT_EQ(glGetAttribLocation(preview.program(), "texc"), 2);
    // The picture goes to attachment 0 of either framebuffer, the IDs to attachment 1 of the scene's.
    EXPECT_EQ(glGetFragDataLocation(simple.program(), "picture"), 0);
    EXPECT_EQ(glGetFragDataLocation(simple.program(), "id_colour"), 1);
    EXPECT_EQ(glGetFragDataLocation(preview.program(), "picture"), 0);
}

TEST_F(ShaderFilesTest, ActorIdsReadBackExactly)
{
    shader simple(editor_data);
    simple.bind_attribute("position", 0);
    simple.bind_attribute("normal", 1);
    simple.bind_attribute("texc", 2);
    ASSERT_TRUE(simple.load("shaders/simple.vsh", "shaders/simple.fsh"));

    // The scene framebuffer's layout: four nearest RGB textures, depth.
    constexpr int width = 60, height = 8;
    // The textures are declared before the framebuffer, so they outlive it. The framebuffer holds
    // only raw pointers to them.
    std::vector<std::unique_ptr<texture>> textures;
    framebuffer scene(width, height, true);
    for (int i = 0; i < 4; ++i)
    {
        textures.push_back(std::make_unique<texture>(width, height, GL_RGB, GL_UNSIGNED_BYTE, true, nullptr));
        scene.attachments.push_back(textures.back().get());
    }
    scene.bind();
    // Grey 0.5 in every attachment, including the ID attachment, so uncovered pixels read back as
    // a known ID.
    scene.clear({0.5f, 0.5f, 0.5f, 1.0f}, 1.0f);
    glEnable(GL_DEPTH_TEST);
    simple.use();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    simple.set_matrix("model", identity);
    simple.set_matrix("view", identity);
    simple.set_matrix("mvp", identity);
    simple.set_int("diffuse_map", 0);
    simple.set_float("debug_float", 0.0f);

    // Each index exercises a different byte. 8421503 is one below the background ID, so an error
    // of one in any channel is caught.
    const int indices[] = {0, 1, 258, 65539, 8421503};
    constexpr int strips = 6;  // the last strip stays background
    support::quad_batch quads;
    for (int i = 0; i < strips - 1; ++i)
    {
        // Strip i spans NDC x from -1 + i/3 to -1 + (i + 1)/3. Only five of the six strips are
        // drawn.
        const float x0 = -1.0f + 2.0f * static_cast<float>(i) / strips;
        quads.add(x0, -1.0f, x0 + 2.0f / strips, 1.0f, 0.0f);
    }
    for (int i = 0; i < strips - 1; ++i)
    {
        set_id_colour(simple, "actor_id", indices[i]);
        // The strip number goes to the submesh ID output.
        set_id_colour(simple, "actor_submesh_id", i);
        // Selection must not leak into the ID output.
        simple.set_float("actor_selected", i % 2 == 1 ? 1.0f : 0.0f);
        quads.draw(i, 1);
    }
    glDisable(GL_DEPTH_TEST);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo());
    for (int i = 0; i < strips; ++i)
    {
        // Each strip is 10 pixels wide, so x = 10i + 5 is a pixel in the middle of strip i.
        const int x = i * width / strips + width / (2 * strips);
        unsigned char rgb[3] = {};
        support::read_rgb(1, x, height / 2, rgb);
        // Reassembles the three bytes in the order set_id_colour split them.
        const int read = rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
        // A clear of 0.5 stores 128 in each byte, and 128 + 256 * 128 + 65536 * 128 = 8421504.
        const int expected = i < strips - 1 ? indices[i] : 8421504;  // the grey background
        EXPECT_EQ(read, expected) << "strip " << i;
    }

    // The picture shows the selection: strips 0 and 1 differ only in "actor_selected".
    unsigned char plain[3] = {}, selected[3] = {};
    support::read_rgb(0, width / (2 * strips), height / 2, plain);
    support::read_rgb(0, width / strips + width / (2 * strips), height / 2, selected);
    const int difference = std::abs(plain[0] - selected[0]) + std::abs(plain[1] - selected[1]) +
                           std::abs(plain[2] - selected[2]);
    // The two pixels must differ by more than 60 in total, summed over the three channels.
    EXPECT_GT(difference, 60);
    // Points reads back at attachment 0 so later reads from this framebuffer get the picture
    // again.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}
