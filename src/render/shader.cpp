#include "render/shader.h"

#include "log/log.h"

#include <GL/glew.h>

#include <cstdio>
#include <utility>

namespace
{
// The whole file as text, up to its first NUL. CR LF becomes LF, as text-mode reading does on the
// platforms that have a text mode, so sources saved with either line end compile alike.
bool read_source(const std::string& path, std::string& out_source)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        return false;
    }
    std::string bytes;
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        bytes.append(chunk, count);
    }
    std::fclose(file);

    out_source.clear();
    out_source.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i)
    {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        {
            continue;
        }
        out_source.push_back(bytes[i]);
    }
    return true;
}

void compile(GLuint shader_object, const std::string& source)
{
    const char* text = source.c_str();
    glShaderSource(shader_object, 1, &text, nullptr);
    glCompileShader(shader_object);
}

// Logs the driver's info log of a shader that failed to compile and deletes it. Returns whether
// the shader compiled (and so still exists).
bool check_shader_compile(GLuint shader_object)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader_object, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
    {
        return true;
    }
    GLint log_length = 0;
    glGetShaderiv(shader_object, GL_INFO_LOG_LENGTH, &log_length);
    std::string info(static_cast<std::size_t>(log_length > 0 ? log_length : 1), '\0');
    GLsizei written = 0;
    if (log_length > 0)
    {
        glGetShaderInfoLog(shader_object, log_length, &written, info.data());
    }
    info.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    glDeleteShader(shader_object);
    log_message("%s", info.c_str());
    return false;
}
}  // namespace

shader::shader(std::string editor_data_path) : m_editor_data_path(std::move(editor_data_path)) {}

void shader::bind_attribute(const std::string& name, int location)
{
    m_attributes.push_back({location, name});
}

bool shader::load(const std::string& vertex_file, const std::string& fragment_file)
{
    std::string vertex_source;
    if (!read_source(m_editor_data_path + "/" + vertex_file, vertex_source))
    {
        log_message("Failed to open shader %s\n", vertex_file.c_str());
        return false;
    }
    std::string fragment_source;
    if (!read_source(m_editor_data_path + "/" + fragment_file, fragment_source))
    {
        log_message("Failed to open shader %s\n", fragment_file.c_str());
        return false;
    }

    m_vertex_shader = glCreateShader(GL_VERTEX_SHADER);
    m_fragment_shader = glCreateShader(GL_FRAGMENT_SHADER);
    compile(m_vertex_shader, vertex_source);
    if (!check_shader_compile(m_vertex_shader))
    {
        m_vertex_shader = 0;
    }
    compile(m_fragment_shader, fragment_source);
    if (!check_shader_compile(m_fragment_shader))
    {
        m_fragment_shader = 0;
    }

    // A shader that failed to compile is gone already: attaching its old name would leave a
    // GL_INVALID_VALUE pending for the next unrelated error check to report.
    m_program = glCreateProgram();
    if (m_vertex_shader != 0)
    {
        glAttachShader(m_program, m_vertex_shader);
    }
    if (m_fragment_shader != 0)
    {
        glAttachShader(m_program, m_fragment_shader);
    }
    for (const attribute_binding& binding : m_attributes)
    {
        glBindAttribLocation(m_program, static_cast<GLuint>(binding.location), binding.name.c_str());
    }
    glLinkProgram(m_program);
    return true;
}

void shader::use() const
{
    glUseProgram(m_program);
}

int shader::uniform_location(const std::string& name)
{
    const auto found = m_uniform_cache.find(name);
    if (found != m_uniform_cache.end())
    {
        return found->second;
    }
    const GLint location = glGetUniformLocation(m_program, name.c_str());
    m_uniform_cache.emplace(name, location);
    return location;
}

void shader::set_int(const std::string& name, int value)
{
    glUniform1i(uniform_location(name), value);
}

void shader::set_float(const std::string& name, float value)
{
    glUniform1fv(uniform_location(name), 1, &value);
}

void shader::set_vec3(const std::string& name, const float* value)
{
    glUniform3fv(uniform_location(name), 1, value);
}

void shader::set_matrix(const std::string& name, const float* matrix)
{
    glUniformMatrix4fv(uniform_location(name), 1, GL_FALSE, matrix);
}
