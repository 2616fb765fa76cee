#pragma once
// One OpenGL program built from a vertex and a fragment shader source file in the editor data
// directory. Uniforms are set by name; every location asked for is cached (-1 included), so each
// name costs one driver lookup in the program's life. The setters act on the program in use: call
// use() first.
//
// The shader objects and the program are not deleted by the destructor; they live until the
// OpenGL context ends. Main thread only, with the context current.
#include <string>
#include <unordered_map>
#include <vector>

class shader
{
public:
    struct attribute_binding
    {
        int location;
        std::string name;
    };

    // `editor_data_path` is the directory the source file names are relative to.
    explicit shader(std::string editor_data_path);
    ~shader() = default;
    shader(const shader&) = delete;
    shader& operator=(const shader&) = delete;

    // Takes effect only when added before load().
    void bind_attribute(const std::string& name, int location);
    // Reads both sources ("<editor data>/<file>"), compiles, attaches, binds the attributes and
    // links. False, with one log line naming the file as passed and no GL object made, only when a
    // source cannot be opened. A compile error is logged with the driver's text, the failed shader
    // is deleted (its name reads 0) and left out of the program, and load still returns true; link
    // errors are not reported (such a program draws nothing useful).
    bool load(const std::string& vertex_file, const std::string& fragment_file);
    void use() const;

    int uniform_location(const std::string& name);
    void set_int(const std::string& name, int value);
    void set_float(const std::string& name, float value);
    void set_vec3(const std::string& name, const float* value);
    // 16 floats, column-major, uploaded without transposition.
    void set_matrix(const std::string& name, const float* matrix);

    unsigned int vertex_shader() const { return m_vertex_shader; }
    unsigned int fragment_shader() const { return m_fragment_shader; }
    unsigned int program() const { return m_program; }

private:
    unsigned int m_vertex_shader = 0;
    unsigned int m_fragment_shader = 0;
    unsigned int m_program = 0;
    std::unordered_map<std::string, int> m_uniform_cache;
    std::vector<attribute_binding> m_attributes;
    std::string m_editor_data_path;
};
