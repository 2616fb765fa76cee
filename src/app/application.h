#pragma once
// The editor's central object. It owns the window, the asset catalogue, the renderer's objects and the
// open level; it carries the state the panels share and receives every event. Main thread only.
//
// Configuration: "config.json" and "vars.json" beside the program, read by load_config at start-up
// (before the window exists, while the working directory is the program's directory) and written by
// write_config_files at shutdown (when the working directory is already the game data directory, so
// the files are addressed through args[0]).
#include "config/configuration.h"
#include "app/import_placement.h"
#include "core/background_tasks.h"
#include "events/events.h"
#include "core/frame_pacing.h"
#include "core/game_test_run.h"
#include "scene/scene_context.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class camera;
class catalogue;
class DDRenderInterfaceNull;
class texture_cache;
class framebuffer;
class level;
class render_actor;
class shader;
class texture;

namespace zveditor
{
class ui_panel;
class window;

// A render object of the open level and two sub-indices; -1 = none. The scene writes it too.
using actor_ids = ::actor_ids;

class application : public event_receiver
{
public:
    // Makes the program's directory (the directory of the running executable, so a start through a
    // link, a relative path or a bare name on the PATH all find it) the working directory and reads
    // it back; when the change fails or the text read back differs, logs and ends the process with
    // exit code -1. `executable` stands in for the running executable's path as the system names it
    // (tests start several applications from one binary); empty: "/proc/self/exe" is asked. The
    // camera is created here.
    application(int argc, char** argv, const std::string& executable = std::string());
    ~application() override;
    application(const application&) = delete;
    application& operator=(const application&) = delete;

    // The application acts on the names it knows, then passes every event to every panel in
    // registration order and last to the window (application_events.cpp).
    void on_event(event& e) override;

    // Start-up: configuration, window, catalogue (which makes the game data directory the working
    // directory), shader, scene framebuffer and default texture. False (logged) on any failure.
    [[nodiscard]] bool init();
    // Registers a panel: owner := this application, then its on_attach (the interface's create_ui
    // registers its seven panels through it).
    void add_panel(ui_panel* panel);

    // The main loop: begin_frames(), frame() and wait_while_idle() while the window is open,
    // end_frames(); returns 0.
    int run();
    // What run() does before its first and after its last frame. Tests drive frames one at a time
    // between these two.
    void begin_frames();
    void end_frames();
    // One frame: pending level, task polling, input, GUI frame, the gizmo's step on the selected
    // instance, the scene pass when something it draws changed, panels, buffer swap.
    void frame();
    // Between frames: when nothing can change the picture (may_wait), waits for input instead of
    // drawing the same picture again; every idle_wait_seconds it looks whether the log has changed.
    // While a text field has the keyboard the wait ends when its cursor is due to blink.
    void wait_while_idle();
    // Takes note of the frame just finished; true when the loop may wait for input before the next
    // one. Never blocks: tests that drive frames one at a time ask it without waiting.
    bool may_wait();
    static constexpr double idle_wait_seconds = 0.1;
    // The mean time of the frames drawn lately, without the waits between them (seconds).
    double frame_seconds() const { return m_frame_clock.frame_seconds(); }

    // Replaces the open level by the level file at `path` (relative to the game data directory).
    // Sends "level_unloaded" (when one was open) and "level_loaded" (always); a level that fails to
    // load leaves none open.
    void load_level(const std::string& path);
    // The texture cache: each image file is loaded once; a failed load is remembered as none.
    texture* get_texture(const std::string& path);
    // A test run of the game on the open level.
    void test_level();

    // Releases the application's resources (GL objects while the context exists), reads the window's
    // size and position back, deletes the window and writes the configuration files.
    void shutdown();

    // Reads "config.json" into `config` and then "vars.json" into `display_types`, from the working
    // directory. False (one log line) when either is missing or malformed or holds a value of the
    // wrong kind.
    [[nodiscard]] bool load_config();

    // Writes "config.json" and "vars.json" into the program's directory. The size and position are the
    // window's as read back just before it is deleted (set_window_geometry); those of `config` are not
    // used. Each file is replaced whole or left as it was; a file that cannot be written is logged and
    // the other one is still written.
    void write_config_files(float width, float height, float window_x, float window_y) const;

    // The display types chosen per variable name and per block name; "" when a name has none.
    void set_actor_var_type(const std::string& name, const std::string& type);
    void set_actor_block_type(const std::string& name, const std::string& type);
    std::string get_actor_var_type(const std::string& name) const;
    std::string get_actor_block_type(const std::string& name) const;

    // Commands the panels ask for (application_commands.cpp). Each acts on the one selection,
    // `selected_ids`, and on the open level's instance file.
    // Copies the selected actor instance within the instance file, appends the copy's render object
    // ("actor_added") and moves the selection to it (a deselection of the original, then the
    // selection of the copy). The copy's render object; null, sending nothing, when nothing is
    // copied (no level, nothing or the level's own geometry selected).
    render_actor* duplicate_selected();
    // Takes the selected actor instance out of the level ("actor_deleted", which leaves nothing
    // selected and asks for a redraw) and then its block out of the instance file. False, sending
    // nothing, when no actor instance is selected.
    bool delete_selected();
    // The operation of the gizmo on the selected actor.
    void set_gizmo_operation(gizmo_op operation);
    // The render object that `selected_ids` names; null when none is selected or the index is not
    // one of the open level's.
    render_actor* selected_actor() const;

    // What the application owns, in the order it is made; members go in reverse order of declaration.
    // The GL objects need the window's context: shutdown() releases them, in that reverse order, before
    // the window.
    std::unique_ptr<zveditor::window> window;
    std::unique_ptr<::camera> camera;                  // made by the constructor
    std::unique_ptr<::catalogue> catalogue;            // its destructor waits for a task that still runs
    std::unique_ptr<::shader> shader;
    std::vector<std::unique_ptr<texture>> scene_attachments;  // the scene framebuffer's colour textures
    std::unique_ptr<framebuffer> scene_framebuffer;    // draws into scene_attachments
    std::unique_ptr<texture> default_texture;
    std::unique_ptr<::texture_cache> texture_cache;    // image path to texture, via get_texture
    std::unique_ptr<::level> level;                    // the open level; none when no level is open

    std::array<float, 2> mouse_pos{};                // in the level view's image, origin bottom-left; (0, 0) outside
    std::array<float, 2> view_size{};                // the level view's image, pixels
    bool mouse_in_view = false;
    std::vector<std::string> args;                   // the command line; only element 0 is used
    configuration config;                            // config.json: data directories, window at start-up
    bool culling = true;
    actor_ids selected_ids;                          // the selection: set by "actor_selection", the level's
                                                     // additions and removals; none when a level comes or goes
    bool redraw = true;                              // the next frame draws the scene anew: set by
                                                     // whatever changes what the scene shows
    bool gizmo_busy = false;
    gizmo_op gizmo_operation = gizmo_op::translate;  // set through set_gizmo_operation
    std::vector<ui_panel*> panels;                   // registration order; not owned
    std::string pending_level;                       // opened at the start of the next frame
    task_status cache_task;                          // the actor-cache build, as the frame last polled it
    task_status restore_task;                        // the restore of the backups, likewise
    display_type_maps display_types;                 // vars.json
    import_placement placement;                      // the actor import being placed
    // A panel drew something in this frame that changes by itself (the import browser's turning
    // previews, a tile whose preview is built next); set by the panel, cleared at each frame's start.
    bool animating = false;

    // What the scene (levels, render objects, import previews) reads of the application: pointers to
    // the fields above. Filled by the constructor and init.
    scene_context scene;
    // The screen rectangle of the level view's picture (x, y, width, height; pixels, origin top-left),
    // written by the level view at each draw. The gizmo works in it, so its handles sit on the
    // object the user sees; (0, 0, 0, 0) until the level view has drawn.
    std::array<float, 4> view_rect{};

private:
    // The scene pass of the frame: the open level into the scene framebuffer and import placement;
    // clears `redraw`.
    void scene_pass();
    // Places the import at its pick point and selects the new render object.
    void place_import();

    // What may_wait compares with the frame before: the GUI's picture, the window's inputs, the log.
    idle_gate m_idle;
    std::size_t m_picture = 0;
    std::uint64_t m_inputs_seen = 0;
    std::size_t m_log_seen = 0;  // the log's kept_total at the last look
    std::int32_t m_drawn_selection = -1;  // the selection index the last scene pass drew with
    // The longest wait may_wait allows (seconds): unbounded, or until a text cursor blinks.
    double m_wait_limit = 0.0;
    frame_clock m_frame_clock;

    std::unique_ptr<DDRenderInterfaceNull> m_debug_draw;  // owned; between begin_frames and end_frames
    // Test runs of the game (game_test_run_level.cpp): at most one under way; shutdown lets it restore first.
    test_run m_test_run{system_processes()};
    // The program's directory as an absolute path, read back when the constructor changed into it;
    // the configuration files are written there even after the working directory has moved on.
    std::string m_program_directory;
};
}  // namespace zveditor
