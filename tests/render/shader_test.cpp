/*
 * Tests the shader class against a live GL context: it loads a vertex and fragment file named
 * relative to the directory given to its constructor, compiles and links them, and caches uniform
 * locations for its setters. Each test writes its sources into the fixture's temporary directory,
 * then builds a shader on that directory and calls load before any uniform work. On a failed open,
 * compile or link, load returns false, logs exactly one line, and leaves all three handles at
 * zero. One test swaps GLEW's glGetUniformLocation entry point for a counting wrapper and puts it
 * back before checking.
 */
#include "render/shader.h"
#include "render/gl_draw_helpers.h"
#include "render/gl_test_context.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <GL/glew.h>

#include <string>

namespace
{
// The vertex stage passes normal through as n so the fragment stage's input has a match; mvp and
// tint are the uniforms the setter tests read back.
const char* const vertex_source =
    "#version 150\n"
    "in vec3 position;\n"
    "in vec3 normal;\n"
    "uniform mat4 mvp;\n"
    "out vec3 n;\n"
    "void main()\n"
    "{\n"
    "    n = normal;\n"
    "    gl_Position = mvp * vec4(position, 1.0);\n"
    "}\n";
// Adding n scaled by 0.001 keeps n, and with it the normal attribute, in use, so the link keeps
// normal active for the attribute binding test.
const char* const fragment_source =
    "#version 150\n"
    "in vec3 n;\n"
    "uniform vec3 tint;\n"
    "out vec4 colour;\n"
    "void main()\n"
    "{\n"
    "    colour = vec4(tint, 1.0) + vec4(n, 0.0) * 0.001;\n"
    "}\n";

// Puts a CR before every LF, so "a\nb\n" becomes "a\r\nb\r\n"; CRs already in the text are copied
// unchanged.
std::string with_crlf(const std::string& text)
{
    std::string result;
    for (char c : text)
    {
        if (c == '\n')
        {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// Asks the driver for GL_LINK_STATUS directly, so the check does not depend on load's own return
// value.
bool linked(const shader& program)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program.program(), GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

class ShaderTest : public support::gl_test
{
protected:
    // Names such as "shaders/plain.vsh" land under the temporary directory, the same directory
    // each test passes to the shader's constructor.
    void write(const std::string& name, const std::string& text)
    {
        support::write_text_file(m_data.path(), name, text);
    }

    support::temp_dir m_data;
};

// Shared by the counting wrapper and the cache test; the real pointer must be saved before GLEW's
// entry is replaced, or the wrapper would call itself.
int g_uniform_lookups = 0;
PFNGLGETUNIFORMLOCATIONPROC g_real_get_uniform_location = nullptr;

// Counts each call, then forwards to the saved entry point, so the driver still returns real
// locations.
GLint GLAPIENTRY counting_get_uniform_location(GLuint program, const GLchar* name)
{
    ++g_uniform_lookups;
    return g_real_get_uniform_location(program, name);
}
}  // namespace

TEST_F(ShaderTest, MissingSourceFailsNamingTheFileAsPassed)
{
    write("shaders/present.vsh", vertex_source);
    write("shaders/present.fsh", fragment_source);
    struct missing_case
    {
        const char* what;
        const char* vertex;
        const char* fragment;
        const char* message;
    };
    // In the first case neither file exists, yet only the vertex file is logged: load stops at the
    // first file it cannot open.
    const missing_case cases[] = {
        {"vertex missing, fragment never opened", "shaders/simple.vsh", "shaders/also_missing.fsh",
         "Failed to open shader shaders/simple.vsh\n"},
        {"fragment missing", "shaders/present.vsh", "shaders/simple.fsh",
         "Failed to open shader shaders/simple.fsh\n"},
    };
    for (const missing_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh capture and a fresh shader in each case, so one case's messages and handles
        // cannot leak into the next.
        support::log_capture log;
        shader program(m_data.str());
        EXPECT_FALSE(program.load(c.vertex, c.fragment));
        EXPECT_EQ(log.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(program.vertex_shader(), 0u);
        EXPECT_EQ(program.fragment_shader(), 0u);
        EXPECT_EQ(program.program(), 0u);
    }
}

TEST_F(ShaderTest, LoadsRelativeToTheEditorDataDirectory)
{
    write("shaders/plain.vsh", vertex_source);
    write("shaders/plain.fsh", fragment_source);
    support::log_capture log;
    shader program(m_data.str());
    ASSERT_TRUE(program.load("shaders/plain.vsh", "shaders/plain.fsh"));
    EXPECT_TRUE(linked(program));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(ShaderTest, CompileAndLinkErrorsFailTheLoadWithTheDriversText)
{
    write("shaders/good.vsh", vertex_source);
    write("shaders/good.fsh", fragment_source);
    // Both broken sources lack the semicolon after the assignment, so each fails at compile and
    // never reaches the link.
    write("shaders/broken.vsh", "#version 150\nvoid main() { gl_Position = vec4(1.0) }\n");
    write("shaders/broken.fsh", "#version 150\nout vec4 colour;\nvoid main() { colour = vec4(1.0) }\n");
    // Compiles, but a program needs a main in each stage.
    write("shaders/unmatched.fsh", "#version 150\nout vec4 colour;\nvoid paint() { colour = vec4(1.0); }\n");
    struct failure_case
    {
        const char* what;
        const char* vertex;
        const char* fragment;
        const char* message_start;
    };
    const failure_case cases[] = {
        {"vertex shader does not compile", "shaders/broken.vsh", "shaders/good.fsh",
         "Failed to compile shader shaders/broken.vsh: "},
        {"fragment shader does not compile", "shaders/good.vsh", "shaders/broken.fsh",
         "Failed to compile shader shaders/broken.fsh: "},
        {"program does not link", "shaders/good.vsh", "shaders/unmatched.fsh",
         "Failed to link shaders shaders/good.vsh and shaders/unmatched.fsh: "},
    };
    for (const failure_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        support::log_capture log;
        shader program(m_data.str());
        EXPECT_FALSE(program.load(c.vertex, c.fragment));
        const std::vector<std::string> messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        // rfind with position 0 is a starts-with test: the line must begin with the exact prefix.
        EXPECT_EQ(messages[0].rfind(c.message_start, 0), 0u) << messages[0];
        // The driver's own words; Mesa and the others all say "error" somewhere in them.
        EXPECT_NE(messages[0].find("error", std::string(c.message_start).size()), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].back(), '\n');
        // The character before the final newline is not another newline: the driver's trailing
        // line break is trimmed before the log adds its own.
        EXPECT_NE(messages[0][messages[0].size() - 2], '\n') << "the driver's line break stays out";
        EXPECT_EQ(program.vertex_shader(), 0u);
        EXPECT_EQ(program.fragment_shader(), 0u);
        EXPECT_EQ(program.program(), 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(ShaderTest, UniformCacheAsksTheDriverOncePerName)
{
    write("shaders/plain.vsh", vertex_source);
    write("shaders/plain.fsh", fragment_source);
    shader program(m_data.str());
    ASSERT_TRUE(program.load("shaders/plain.vsh", "shaders/plain.fsh"));

    // Counting starts only after load, so only the lookups made below are counted.
    g_uniform_lookups = 0;
    g_real_get_uniform_location = glGetUniformLocation;
    __glewGetUniformLocation = counting_get_uniform_location;
    const int missing_first = program.uniform_location("no_such_uniform");
    const int missing_second = program.uniform_location("no_such_uniform");
    const int lookups_for_missing = g_uniform_lookups;
    const int tint_first = program.uniform_location("tint");
    const int tint_second = program.uniform_location("tint");
    program.use();
    const float value[3] = {0.25f, 0.5f, 0.75f};
    program.set_vec3("tint", value);
    program.set_float("no_such_uniform", 1.0f);
    const int lookups = g_uniform_lookups;
    // The real entry point goes back before the checks, so later code in the process does not call
    // into the counter.
    __glewGetUniformLocation = g_real_get_uniform_location;

    EXPECT_EQ(missing_first, -1);
    EXPECT_EQ(missing_second, -1);
    // A missing name's -1 is cached as well: two lookups of it reach the driver once.
    EXPECT_EQ(lookups_for_missing, 1);
    EXPECT_GE(tint_first, 0);
    EXPECT_EQ(tint_second, tint_first);
    // Two in all, one for no_such_uniform and one for tint; set_vec3 and set_float reuse those
    // cached locations and add none.
    EXPECT_EQ(lookups, 2);
    float read_back[3] = {};
    glGetUniformfv(program.program(), tint_first, read_back);
    EXPECT_EQ(read_back[0], 0.25f);
    EXPECT_EQ(read_back[2], 0.75f);
}

TEST_F(ShaderTest, SettersReachTheProgramInUse)
{
    write("shaders/plain.vsh", vertex_source);
    write("shaders/plain.fsh", fragment_source);
    shader program(m_data.str());
    ASSERT_TRUE(program.load("shaders/plain.vsh", "shaders/plain.fsh"));
    // The setters act on the program in use, so use comes first.
    program.use();
    float matrix[16];
    for (int i = 0; i < 16; ++i)
    {
        // Values 0 to 15 are all distinct, so a transposed upload would show: element 1 would read
        // back 4 instead of 1.
        matrix[i] = static_cast<float>(i);
    }
    program.set_matrix("mvp", matrix);
    float read_back[16] = {};
    glGetUniformfv(program.program(), program.uniform_location("mvp"), read_back);
    // Stored as given: column-major in, column-major out, no transposition.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(read_back[i], matrix[i]) << "element " << i;
    }
}

// A slot skips a value the program already holds, but what the program holds is the last value set
// by any setter: a name setter in between, a second program, a reload and a move all keep it true.
TEST_F(ShaderTest, SlotSettersSkipOnlyWhatTheProgramHolds)
{
    write("shaders/plain.vsh", vertex_source);
    write("shaders/plain.fsh", fragment_source);
    shader program(m_data.str());
    ASSERT_TRUE(program.load("shaders/plain.vsh", "shaders/plain.fsh"));
    const uniform_slot mvp{0, "mvp"};
    // const_cast is needed because uniform_location is non-const, since it fills the cache.
    const auto first_element = [](const shader& s) {
        float read_back[16] = {};
        glGetUniformfv(s.program(), const_cast<shader&>(s).uniform_location("mvp"), read_back);
        return read_back[0];
    };
    float a[16] = {};
    float b[16] = {};
    a[0] = 1.0f;
    b[0] = 2.0f;
    program.use();
    program.set_matrix(mvp, a);
    EXPECT_EQ(first_element(program), 1.0f);
    program.set_matrix("mvp", b);
    program.set_matrix(mvp, a);  // the program holds b now: a must be sent again
    EXPECT_EQ(first_element(program), 1.0f);

    ASSERT_TRUE(program.load("shaders/plain.vsh", "shaders/plain.fsh"));  // a new program holds zeros
    program.use();
    program.set_matrix(mvp, a);
    EXPECT_EQ(first_element(program), 1.0f);

    // After the move the source reports program 0, and the moved-to shader must still track what
    // its program holds.
    shader moved(std::move(program));
    EXPECT_EQ(program.program(), 0u);
    moved.use();
    moved.set_matrix("mvp", b);
    moved.set_matrix(mvp, a);
    EXPECT_EQ(first_element(moved), 1.0f);
}

TEST_F(ShaderTest, AttributeBindingsApplyOnlyBeforeLoad)
{
    write("shaders/plain.vsh", vertex_source);
    write("shaders/plain.fsh", fragment_source);
    shader program(m_data.str());
    // Bindings made before load apply at link time; the later binding of position to 5 has no
    // effect on the linked program.
    program.bind_attribute("position", 3);
    program.bind_attribute("normal", 1);
    ASSERT_TRUE(program.load("shaders/plain.vsh", "shaders/plain.fsh"));
    program.bind_attribute("position", 5);
    EXPECT_EQ(glGetAttribLocation(program.program(), "position"), 3);
    EXPECT_EQ(glGetAttribLocation(program.program(), "normal"), 1);
}

TEST_F(ShaderTest, CrLfSourcesCompileLikeLfSources)
{
    // A backslash continuation breaks when a CR sits between the backslash and the line end.
    const std::string fragment_with_macro =
        "#version 150\n"
        "#define TINTED(c) \\\n"
        "    vec4(c, 1.0)\n"
        "in vec3 n;\n"
        "uniform vec3 tint;\n"
        "out vec4 colour;\n"
        "void main() { colour = TINTED(tint) + vec4(n, 0.0) * 0.001; }\n";
    write("shaders/lf.vsh", vertex_source);
    write("shaders/lf.fsh", fragment_with_macro);
    write("shaders/crlf.vsh", with_crlf(vertex_source));
    write("shaders/crlf.fsh", with_crlf(fragment_with_macro));
    // Both the LF and the CRLF variants must load with no log line and link.
    for (const char* stem : {"shaders/lf", "shaders/crlf"})
    {
        SCOPED_TRACE(stem);
        support::log_capture log;
        shader program(m_data.str());
        ASSERT_TRUE(program.load(std::string(stem) + ".vsh", std::string(stem) + ".fsh"));
        EXPECT_TRUE(log.messages().empty());
        EXPECT_TRUE(linked(program));
        // tint is used only through the macro, so it stays active only if the backslash
        // continuation joined the two lines.
        EXPECT_GE(program.uniform_location("tint"), 0);
    }
}
