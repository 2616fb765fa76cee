#pragma once
// A hidden GLFW window with an OpenGL 3.2 core, forward-compatible context, made current, with GLEW
// loaded, for tests of GL objects. Under a missing display (no Xvfb) creation fails and the fixture
// FAILS every test instead of skipping, so a broken CI set-up cannot pass unnoticed.
//
//     class MyGlTest : public support::gl_test {};
//     TEST_F(MyGlTest, Something) { /* GL calls */ }
#include <gtest/gtest.h>

#include <string>

struct GLFWwindow;

namespace support
{
class hidden_gl_context
{
public:
    hidden_gl_context();
    ~hidden_gl_context();
    hidden_gl_context(const hidden_gl_context&) = delete;
    hidden_gl_context& operator=(const hidden_gl_context&) = delete;

    bool ok() const { return m_window != nullptr; }
    const std::string& error() const { return m_error; }

private:
    GLFWwindow* m_window = nullptr;  // owned
    bool m_glfw_initialised = false;
    std::string m_error;
};

// One context for the whole process, made by the first GL suite and never destroyed (see
// TearDownTestSuite); each test starts with no GL error pending.
class gl_test : public testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

private:
    static hidden_gl_context* s_context;  // owned, kept until the process ends
};

// Drains and returns the first pending GL error (GL_NO_ERROR when none).
unsigned int take_gl_error();
}  // namespace support
