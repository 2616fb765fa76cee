#include "render/shader.h"

#include "log/log.h"
#include "kits/platform/files.h"

#include <GL/glew.h>

#include <cassert>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <utility>

namespace
{
// The whole file as text, up to its first NUL. CR LF becomes LF, as text-mode reading does on the
// platforms that have a text mode, so sources saved with either line end compile alike.
bool read_source(const std::string& path, std::string& out_source)
{
    std::vector<std::uint8_t> file;
    if (!platform::read_whole_file(path, file))
    {
        return false;
    }
    const std::uint8_t* bytes = file.data();
    const std::size_t size = file.size();
    out_source.clear();
    out_source.reserve(size);
    for (std::size_t i = 0; i < size && bytes[i] != '\0'; ++i)
    {
        if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n')
        {
            continue;
        }
        out_source.push_back(static_cast<char>(bytes[i]));
    }
    return true;
}

// The driver's info log of a shader or program (`get_iv` and `get_log` are the matching pair of
// calls), without its closing line breaks so that it ends the one line it is logged in; an empty
// text when the driver gives no log.
template <typename GetIv, typename GetLog> std::string info_log(GLuint object, GetIv get_iv, GetLog get_log)
{
    GLint log_length = 0;
    get_iv(object, GL_INFO_LOG_LENGTH, &log_length);
    std::string info(static_cast<std::size_t>(log_length > 0 ? log_length : 1), '\0');
    GLsizei written = 0;
    if (log_length > 0)
    {
        get_log(object, log_length, &written, info.data());
    }
    info.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    while (!info.empty() && (info.back() == '\n' || info.back() == '\r' || info.back() == ' '))
    {
        info.pop_back();
    }
    return info;
}

void compile(GLuint shader_object, const std::string& source)
{
    const char* text = source.c_str();
    glShaderSource(shader_object, 1, &text, nullptr);
    glCompileShader(shader_object);
}

// Logs the driver's info log of a shader that failed to compile, naming its file, and deletes it.
// Returns whether the shader compiled (and so still exists).
bool check_shader_compile(GLuint shader_object, const std::string& file)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader_object, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
    {
        return true;
    }
    const std::string info = info_log(shader_object, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader_object);
    log_message("Failed to compile shader %s: %s\n", file.c_str(), info.c_str());
    return false;
}

// Logs the driver's info log of a program that failed to link, naming both files. Returns whether
// the program linked.
bool check_program_link(GLuint program, const std::string& vertex_file, const std::string& fragment_file)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
    {
        return true;
    }
    const std::string info = info_log(program, glGetProgramiv, glGetProgramInfoLog);
    log_message("Failed to link shaders %s and %s: %s\n", vertex_file.c_str(), fragment_file.c_str(), info.c_str());
    return false;
}
}  // namespace

shader::shader(std::string editor_data_path) : m_editor_data_path(std::move(editor_data_path)) {}

shader::~shader()
{
    release();
}

shader::shader(shader&& other) noexcept
    : m_vertex_shader(std::exchange(other.m_vertex_shader, 0u)),
      m_fragment_shader(std::exchange(other.m_fragment_shader, 0u)), m_program(std::exchange(other.m_program, 0u)),
      m_uniform_cache(std::move(other.m_uniform_cache)), m_slots(std::exchange(other.m_slots, {})),
      m_attributes(std::move(other.m_attributes)), m_editor_data_path(std::move(other.m_editor_data_path))
{
    other.m_uniform_cache.clear();
}

shader& shader::operator=(shader&& other) noexcept
{
    if (this != &other)
    {
        release();
        m_vertex_shader = std::exchange(other.m_vertex_shader, 0u);
        m_fragment_shader = std::exchange(other.m_fragment_shader, 0u);
        m_program = std::exchange(other.m_program, 0u);
        m_uniform_cache = std::move(other.m_uniform_cache);
        other.m_uniform_cache.clear();
        m_slots = std::exchange(other.m_slots, {});
        m_attributes = std::move(other.m_attributes);
        m_editor_data_path = std::move(other.m_editor_data_path);
    }
    return *this;
}

void shader::release()
{
    if (m_program != 0)
    {
        glDeleteProgram(m_program);
        m_program = 0;
    }
    if (m_vertex_shader != 0)
    {
        glDeleteShader(m_vertex_shader);
        m_vertex_shader = 0;
    }
    if (m_fragment_shader != 0)
    {
        glDeleteShader(m_fragment_shader);
        m_fragment_shader = 0;
    }
    m_uniform_cache.clear();
    m_slots = {};
}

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

    // A second load builds a new program: the old one and what it remembers go first.
    release();
    m_vertex_shader = glCreateShader(GL_VERTEX_SHADER);
    compile(m_vertex_shader, vertex_source);
    if (!check_shader_compile(m_vertex_shader, vertex_file))
    {
        m_vertex_shader = 0;
        return false;
    }
    m_fragment_shader = glCreateShader(GL_FRAGMENT_SHADER);
    compile(m_fragment_shader, fragment_source);
    if (!check_shader_compile(m_fragment_shader, fragment_file))
    {
        m_fragment_shader = 0;
        release();
        return false;
    }

    m_program = glCreateProgram();
    glAttachShader(m_program, m_vertex_shader);
    glAttachShader(m_program, m_fragment_shader);
    for (const attribute_binding& binding : m_attributes)
    {
        glBindAttribLocation(m_program, static_cast<GLuint>(binding.location), binding.name.c_str());
    }
    glLinkProgram(m_program);
    // A program that does not link draws nothing: the load fails, so the caller can say why rather
    // than show a window that stays empty.
    if (!check_program_link(m_program, vertex_file, fragment_file))
    {
        release();
        return false;
    }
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

void shader::forget_slot_values(int location)
{
    if (location < 0)
    {
        return;
    }
    for (slot_state& slot : m_slots)
    {
        if (slot.resolved && slot.location == location)
        {
            slot.sent = 0;
        }
    }
}

void shader::set_int(const std::string& name, int value)
{
    const int location = uniform_location(name);
    forget_slot_values(location);
    glUniform1i(location, value);
}

void shader::set_float(const std::string& name, float value)
{
    const int location = uniform_location(name);
    forget_slot_values(location);
    glUniform1fv(location, 1, &value);
}

void shader::set_vec3(const std::string& name, const float* value)
{
    const int location = uniform_location(name);
    forget_slot_values(location);
    glUniform3fv(location, 1, value);
}

void shader::set_matrix(const std::string& name, const float* matrix)
{
    const int location = uniform_location(name);
    forget_slot_values(location);
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

bool shader::slot_needs(const uniform_slot& uniform, const float* value, std::size_t count, int& out_location)
{
    assert(uniform.slot < max_uniform_slots && count <= 16);
    slot_state& slot = m_slots[uniform.slot];
    if (!slot.resolved)
    {
        slot.location = uniform_location(uniform.name);
        slot.resolved = true;
    }
    out_location = slot.location;
    if (slot.location < 0)
    {
        return false;  // the program has no such uniform: a call would be ignored anyway
    }
    const std::size_t bytes = count * sizeof(float);
    if (slot.sent == count && std::memcmp(slot.value.data(), value, bytes) == 0)
    {
        return false;
    }
    std::memcpy(slot.value.data(), value, bytes);
    slot.sent = count;
    // Another slot of the same location (the same name under two numbers) no longer knows.
    for (slot_state& other : m_slots)
    {
        if (&other != &slot && other.resolved && other.location == slot.location)
        {
            other.sent = 0;
        }
    }
    return true;
}

void shader::set_int(const uniform_slot& uniform, int value)
{
    float bits = 0.0f;
    std::memcpy(&bits, &value, sizeof(bits));
    int location = -1;
    if (slot_needs(uniform, &bits, 1, location))
    {
        glUniform1i(location, value);
    }
}

void shader::set_float(const uniform_slot& uniform, float value)
{
    int location = -1;
    if (slot_needs(uniform, &value, 1, location))
    {
        glUniform1fv(location, 1, &value);
    }
}

void shader::set_vec3(const uniform_slot& uniform, const float* value)
{
    int location = -1;
    if (slot_needs(uniform, value, 3, location))
    {
        glUniform3fv(location, 1, value);
    }
}

void shader::set_matrix(const uniform_slot& uniform, const float* matrix)
{
    int location = -1;
    if (slot_needs(uniform, matrix, 16, location))
    {
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
    }
}
