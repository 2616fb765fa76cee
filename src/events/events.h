#pragma once
// Events: every message between the window, the panels and the application. An event's `name` is its
// type; subclasses add payload fields after it. The sender builds the event on its own stack, calls the
// receiver's `on_event` at once and destroys the event when the call returns: nothing is queued,
// stored or sent across threads. A receiver may send further events from inside its `on_event`; they
// complete, with all their receivers, before the outer call goes on. Main thread only.
//
// Receivers must not keep a reference to an event or to its payload strings after `on_event` returns;
// they copy what they need. Pointers in payloads are not owned by the event.
//
//   name                   class                         payload
//   "input_event"          input_event                   kind, x, y, scroll, key
//   "window_resize"        app_resize_event              width, height
//   "load_level"           load_level_event              path (relative to the game data directory)
//   "actor_selection"      actor_selection_event         level, actor, part, actor_index, sub1, sub2,
//                                                        deselect
//   "actor_deleted"        actor_deleted_event           actor
//   "begin_actor_import"   import_actor_begin_event      actor
//   "show_memory_editor"   open_memory_editor_event      title, data, size
//   "define_ab_type"       set_actor_block_type_event    name (block name), type
//   "define_av_type"       set_actor_var_type_event      name (variable name), type
//   anything else          event (plain)                 none
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class level;
class render_actor;

namespace zveditor
{
class event
{
public:
    explicit event(std::string event_name) : name(std::move(event_name)) {}
    virtual ~event() = default;

    std::string name;  // compared by exact content
};

class event_receiver
{
public:
    virtual ~event_receiver() = default;
    virtual void on_event(event& e) = 0;
};

// Builds a plain event named `name`, delivers it to `receiver` and destroys it after the call.
void send_event(event_receiver* receiver, const std::string& name);

// The names of the events: the one place where each name is written. Receivers compare an event's
// `name` with these.
namespace event_names
{
inline constexpr char input[] = "input_event";
inline constexpr char window_resize[] = "window_resize";
inline constexpr char load_level[] = "load_level";
inline constexpr char actor_selection[] = "actor_selection";
inline constexpr char actor_deleted[] = "actor_deleted";
inline constexpr char begin_actor_import[] = "begin_actor_import";
inline constexpr char show_memory_editor[] = "show_memory_editor";
inline constexpr char define_ab_type[] = "define_ab_type";
inline constexpr char define_av_type[] = "define_av_type";
inline constexpr char opened[] = "opened";
inline constexpr char closed[] = "closed";
inline constexpr char actor_added[] = "actor_added";
inline constexpr char prompt_load_level[] = "prompt_load_level";
inline constexpr char save_level[] = "save_level";
inline constexpr char test_level[] = "test_level";
inline constexpr char update_actor_cache[] = "update_actor_cache";
inline constexpr char restore_backups[] = "restore_backups";
inline constexpr char shutdown[] = "shutdown";
inline constexpr char prompt_framebuffer_view[] = "prompt_framebuffer_view";
inline constexpr char disable_input[] = "disable_input";
inline constexpr char enable_input[] = "enable_input";
inline constexpr char level_unloaded[] = "level_unloaded";
inline constexpr char level_loaded[] = "level_loaded";
inline constexpr char actor_caching_completed[] = "actor_caching_completed";
inline constexpr char backup_restore_completed[] = "backup_restore_completed";
}  // namespace event_names

// The `kind` of an "input_event"; the values are those the event carries. Only the left, middle and
// right mouse buttons produce one.
enum class input_kind : std::int32_t
{
    left_press = 0,
    left_release = 1,
    middle_press = 2,
    middle_release = 3,
    right_press = 4,
    right_release = 5,
    key_press = 6,  // a press or a repeat
    key_release = 7,
    cursor_move = 8,
    scroll = 9,
};

// The input kind for a GLFW mouse button and action (GLFW_PRESS or GLFW_RELEASE); false for the
// buttons that produce no input event (any but left, right and middle).
[[nodiscard]] bool mouse_button_kind(int button, int action, input_kind& out_kind);

// The input kind for a GLFW key action: key_release for GLFW_RELEASE, key_press for a press or repeat.
input_kind key_kind(int action);

class input_event : public event
{
public:
    explicit input_event(input_kind input) : event(event_names::input), kind(input) {}

    input_kind kind;
    // Cursor position in window coordinates: where it moved to (cursor_move), or for the six button
    // kinds that of the last cursor move before the button went down or up.
    float x = 0.0f;
    float y = 0.0f;
    double scroll = 0.0;  // vertical wheel offset (scroll only)
    std::int16_t key = 0; // GLFW key code (key_press and key_release only)
};

class app_resize_event : public event
{
public:
    app_resize_event(std::int32_t new_width, std::int32_t new_height)
        : event(event_names::window_resize), width(new_width), height(new_height)
    {
    }

    std::int32_t width;
    std::int32_t height;
};

class load_level_event : public event
{
public:
    explicit load_level_event(std::string level_path) : event(event_names::load_level), path(std::move(level_path)) {}

    std::string path;
};

class actor_selection_event : public event
{
public:
    actor_selection_event(::level* selection_level, render_actor* selected, void* selected_part,
                          std::int32_t index, std::int32_t sub_index1, std::int32_t sub_index2, bool withdraw)
        : event(event_names::actor_selection), level(selection_level), actor(selected), part(selected_part),
          actor_index(index), sub1(sub_index1), sub2(sub_index2), deselect(withdraw)
    {
    }

    ::level* level;               // not owned
    render_actor* actor;          // not owned
    void* part;                   // none from every sender; read by nobody
    std::int32_t actor_index;     // index in the level's render-object list, -1 = none
    std::int32_t sub1;
    std::int32_t sub2;
    bool deselect;                // true withdraws the selection of actor_index
};

class actor_deleted_event : public event
{
public:
    explicit actor_deleted_event(render_actor* deleted) : event(event_names::actor_deleted), actor(deleted) {}

    render_actor* actor;  // not owned; valid until the event has reached every receiver
};

class import_actor_begin_event : public event
{
public:
    explicit import_actor_begin_event(std::shared_ptr<render_actor> preview)
        : event(event_names::begin_actor_import), actor(std::move(preview))
    {
    }

    std::shared_ptr<render_actor> actor;  // the import browser's preview, shared with whoever keeps the import
};

class open_memory_editor_event : public event
{
public:
    open_memory_editor_event(std::string editor_title, std::uint8_t* bytes, std::size_t byte_count)
        : event(event_names::show_memory_editor), title(std::move(editor_title)), data(bytes), size(byte_count)
    {
    }

    std::string title;
    std::uint8_t* data;  // not owned: points into the selected actor's blocks
    std::size_t size;
};

// `name` here is the block name; it hides the base's `name`, which holds "define_ab_type".
class set_actor_block_type_event : public event
{
public:
    set_actor_block_type_event(std::string block_name, std::string display_type)
        : event(event_names::define_ab_type), name(std::move(block_name)), type(std::move(display_type))
    {
    }

    std::string name;
    std::string type;
};

// `name` here is the variable name; it hides the base's `name`, which holds "define_av_type".
class set_actor_var_type_event : public event
{
public:
    set_actor_var_type_event(std::string var_name, std::string display_type)
        : event(event_names::define_av_type), name(std::move(var_name)), type(std::move(display_type))
    {
    }

    std::string name;
    std::string type;
};
}  // namespace zveditor
