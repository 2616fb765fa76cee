#pragma once
// One OpenGL program built from a vertex and a fragment shader source file in the editor data
// directory. Uniforms are set by name; every location asked for is cached (-1 included), so each
// name costs one driver lookup in the program's life. The setters act on the program in use: call
// use() first.
//
// Uniforms that are set for every one of thousands of draws go through a uniform_slot instead: a
// small number of the caller's choosing with the uniform's name. The slot keeps the location, so no
// name is hashed per draw, and the value last sent, so a value equal to it (bit for bit) is not sent
// again: the program still holds it. Every value set on the program passes through this object, so
// that memory stays true; a name setter forgets what a slot of the same location remembered.
//
// The shader owns its shader objects and program and deletes them when destroyed, so it must go
// while the OpenGL context exists. Move-only. Main thread only, with the context current.
#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// A uniform that a caller sets often: `slot` below max_uniform_slots, the same name for every use.
struct uniform_slot
{
    std::size_t slot;
    const char* name;
};
constexpr std::size_t max_uniform_slots = 32;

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
    ~shader();
    shader(const shader&) = delete;
    shader& operator=(const shader&) = delete;
    // The GL objects move along; the source is left without any.
    shader(shader&& other) noexcept;
    shader& operator=(shader&& other) noexcept;

    // Takes effect only when added before load().
    void bind_attribute(const std::string& name, int location);
    // Reads both sources ("<editor data>/<file>"), compiles, attaches, binds the attributes and
    // links. False, with one log line naming the file as passed and no GL object left, when a source
    // cannot be opened, fails to compile or the program fails to link; the last two lines carry the
    // driver's text.
    bool load(const std::string& vertex_file, const std::string& fragment_file);
    void use() const;

    int uniform_location(const std::string& name);
    void set_int(const std::string& name, int value);
    void set_float(const std::string& name, float value);
    void set_vec3(const std::string& name, const float* value);
    // 16 floats, column-major, uploaded without transposition.
    void set_matrix(const std::string& name, const float* matrix);

    // The same by slot; nothing is sent when the value equals the one last sent through the slot.
    void set_int(const uniform_slot& uniform, int value);
    void set_float(const uniform_slot& uniform, float value);
    void set_vec3(const uniform_slot& uniform, const float* value);
    void set_matrix(const uniform_slot& uniform, const float* matrix);

    unsigned int vertex_shader() const { return m_vertex_shader; }
    unsigned int fragment_shader() const { return m_fragment_shader; }
    unsigned int program() const { return m_program; }

private:
    struct slot_state
    {
        bool resolved = false;  // location looked up
        int location = -1;
        std::size_t sent = 0;   // floats of `value` that hold the value last sent; 0 = none known
        std::array<float, 16> value{};
    };
    // True when the value must be sent: it differs from the one the slot remembers (which it now
    // remembers). Stores the slot's location in `out_location`.
    bool slot_needs(const uniform_slot& uniform, const float* value, std::size_t count, int& out_location);
    void forget_slot_values(int location);
    void release();

    unsigned int m_vertex_shader = 0;
    unsigned int m_fragment_shader = 0;
    unsigned int m_program = 0;
    std::unordered_map<std::string, int> m_uniform_cache;
    std::array<slot_state, max_uniform_slots> m_slots{};
    std::vector<attribute_binding> m_attributes;
    std::string m_editor_data_path;
};
