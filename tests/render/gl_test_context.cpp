#include "render/gl_test_context.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

namespace support
{
namespace
{
// Kept rather than reported at once: a failure raised in SetUpTestSuite would make gtest skip the
// tests, and each GL test must fail by itself when there is no context.
std::string g_last_glfw_error;

void record_glfw_error(int code, const char* description)
{
    g_last_glfw_error = "GLFW error " + std::to_string(code) + ": " + description;
}
}  // namespace

hidden_gl_context::hidden_gl_context()
{
    glfwSetErrorCallback(record_glfw_error);
    if (glfwInit() != GLFW_TRUE)
    {
        m_error = "glfwInit failed (is there a display? run under xvfb-run): " + g_last_glfw_error;
        return;
    }
    m_glfw_initialised = true;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    m_window = glfwCreateWindow(64, 64, "render tests", nullptr, nullptr);
    if (m_window == nullptr)
    {
        m_error = "glfwCreateWindow failed for a 3.2 core context: " + g_last_glfw_error;
        return;
    }
    glfwMakeContextCurrent(m_window);
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    if (status != GLEW_OK)
    {
        m_error = std::string("glewInit failed: ") +
                  reinterpret_cast<const char*>(glewGetErrorString(status));
        glfwDestroyWindow(m_window);
        m_window = nullptr;
        return;
    }
    // glewInit asks for the extension string the pre-core way, which leaves GL_INVALID_ENUM behind.
    take_gl_error();
}

hidden_gl_context::~hidden_gl_context()
{
    if (m_window != nullptr)
    {
        glfwDestroyWindow(m_window);
        m_window = nullptr;
    }
    if (m_glfw_initialised)
    {
        glfwTerminate();
    }
    glfwSetErrorCallback(nullptr);
}

hidden_gl_context* gl_test::s_context = nullptr;

void gl_test::SetUpTestSuite()
{
    if (s_context == nullptr)
    {
        s_context = new hidden_gl_context();
    }
}

void gl_test::TearDownTestSuite()
{
    // The context stays until the process ends, shared by every suite of the program.
}

void gl_test::SetUp()
{
    ASSERT_NE(s_context, nullptr);
    ASSERT_TRUE(s_context->ok()) << "no OpenGL context: " << s_context->error();
    take_gl_error();
}

void gl_test::TearDown()
{
    if (s_context != nullptr && s_context->ok())
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        EXPECT_EQ(take_gl_error(), static_cast<unsigned int>(GL_NO_ERROR));
    }
}

unsigned int take_gl_error()
{
    const GLenum first = glGetError();
    // Bounded: a lost context can report errors forever.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    return first;
}
}  // namespace support
