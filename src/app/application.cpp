#include "app/application.h"

#include "log/log.h"
#include "gamedata/backup.h"
#include "kits/debug_draw/debug_draw.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/level.h"
#include "scene/texture_cache.h"
#include "core/catalogue.h"
#include "app/window.h"
#include "gamedata/game_path.h"
#include "kits/platform/files.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

namespace zveditor
{
namespace
{
// The whole text of a configuration file. A file that cannot be opened reads as no text, which the
// parser then refuses as it does an empty file; one that opens but cannot be read (a directory of
// that name, a disk error) gives false with the reason, as the library's stream would otherwise throw
// an exception of its own that nothing expects.
bool read_config_text(const char* name, std::string& out_text, std::string& out_error)
{
    out_text.clear();
    bool opened = false;
    std::vector<std::uint8_t> content;
    const bool read = platform::read_whole_file(name, content, &opened);
    if (!opened)
        return true;
    if (!read)
    {
        out_error = std::string(name) + ": " + std::strerror(errno);
        return false;
    }
    out_text.assign(content.begin(), content.end());
    return true;
}

// The running executable's path as the system names it (absolute, links resolved), so that the
// working-directory check compares like with like. Without /proc, the path the program was started by.
std::string running_executable(const std::string& started_as)
{
    const std::string path = platform::executable_path();
    return path.empty() ? started_as : path;
}

// The directory part of a program's path: up to its last '/' ("/" for a program in the root), the
// whole text without one.
std::string program_directory(const std::string& program)
{
    const std::size_t separator = program.rfind('/');
    if (separator == std::string::npos)
        return program;
    return separator == 0 ? std::string("/") : program.substr(0, separator);
}

// Replaces the file whole or leaves it as it was, whatever happens meanwhile.
void write_config_file(const std::string& path, const std::string& text)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    switch (replace_file_contents(path, data, text.size()))
    {
    case replace_result::ok:
        return;
    case replace_result::not_a_file:
        log_message("Failed to write %s: it is a pipe, device or socket, not a regular file\n", path.c_str());
        return;
    case replace_result::open_failed:
    case replace_result::write_failed:
        log_message("Failed to write %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
}
}  // namespace

application::application(int argc, char** argv, const std::string& executable)
{
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);

    const std::string dir =
        program_directory(executable.empty() ? running_executable(args.empty() ? std::string() : args[0]) : executable);
    std::string why;
    const bool changed = platform::change_directory(dir, why);
    const std::string read_back = changed ? platform::current_directory() : std::string();
    if (!changed || read_back.empty() || dir != read_back)
    {
        log_message("Failed to set current directory to %s\n", dir.c_str());
        std::exit(-1);
    }
    m_program_directory = read_back;
    // The first message: it creates the log and "./log.txt" in the program's directory.
    log_message("Working Directory: %s\n", read_back.c_str());

    // The aspect is the integer quotient of the requested size, as a float.
    camera = std::make_unique<::camera>(90.0f, static_cast<float>(config.res_x / config.res_y), 1.0f, 1000.0f);
    scene.selected_ids = &selected_ids;
    scene.gizmo_operation = &gizmo_operation;
    scene.camera = camera.get();
}

application::~application() = default;

bool application::load_config()
{
    log_message("Loading configuration\n");
    std::string text;
    std::string error;
    if (!read_config_text("config.json", text, error) || !parse_config(text, config, error))
    {
        log_message("Failed to load configuration: %s\n", error.c_str());
        return false;
    }
    if (!config.game_data_path.empty())
        set_game_data_path(config.game_data_path);
    if (!read_config_text("vars.json", text, error) || !parse_vars(text, display_types, error))
    {
        log_message("Failed to load configuration: %s\n", error.c_str());
        return false;
    }
    return true;
}

void application::write_config_files(float width, float height, float window_x, float window_y) const
{
    configuration written = config;
    set_window_geometry(written, width, height, window_x, window_y);
    // The working directory is the game data directory by now; the files live beside the program.
    const std::string& dir = m_program_directory;
    log_message("Writing json data: %s\n", config_text(written, true).c_str());
    write_config_file(dir + "/config.json", config_text(written));
    write_config_file(dir + "/vars.json", vars_text(display_types));
}

void application::set_actor_var_type(const std::string& name, const std::string& type)
{
    display_types.var_types[name] = type;
}

void application::set_actor_block_type(const std::string& name, const std::string& type)
{
    display_types.block_types[name] = type;
}

std::string application::get_actor_var_type(const std::string& name) const
{
    return display_types.var_type(name);
}

std::string application::get_actor_block_type(const std::string& name) const
{
    return display_types.block_type(name);
}
}  // namespace zveditor
