#include "app/application.h"

#include "log/log.h"
#include "gamedata/backup.h"
#include "gamedata/byte_stream.h"
#include "kits/debug_draw/debug_draw.h"
#include "render/camera.h"
#include "gamedata/game_path.h"
#include "kits/platform/files.h"

#include <nlohmann/json.hpp>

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
using json = nlohmann::json;

// Non-UTF-8 bytes in a name (block and variable names come from game files) would make the library
// throw while writing at shutdown; they are written as U+FFFD instead.
std::string to_text(const json& value, int indent)
{
    return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

// "number": an integer unchanged, a real truncated toward zero, a truth value 1 or 0; any other kind
// makes the library raise its type error. A number that does not fit 32 bits (where the library's
// own conversion would wrap or be undefined) is refused with the reason in out_error.
bool read_number(const json& value, std::int32_t& out_value, std::string& out_error)
{
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    bool fits = true;
    if (value.is_number_unsigned())
    {
        const std::uint64_t number = value.get<std::uint64_t>();
        fits = number <= static_cast<std::uint64_t>(highest);
        if (fits)
            out_value = static_cast<std::int32_t>(number);
    }
    else if (value.is_number_integer())
    {
        const std::int64_t number = value.get<std::int64_t>();
        fits = number >= lowest && number <= highest;
        if (fits)
            out_value = static_cast<std::int32_t>(number);
    }
    else if (value.is_number_float())
    {
        const double number = value.get<double>();
        fits = number > static_cast<double>(lowest) - 1.0 && number < static_cast<double>(highest) + 1.0;
        if (fits)
            out_value = static_cast<std::int32_t>(number);
    }
    else
    {
        out_value = value.get<std::int32_t>();
    }
    if (!fits)
        out_error = to_text(value, -1) + " does not fit a 32-bit integer";
    return fits;
}

// The whole text of a configuration file. A file that cannot be opened reads as no text, which the
// parser then refuses as it does an empty file; one that opens but cannot be read (a directory of
// that name, a disk error) gives false with the reason, as the library's stream would otherwise throw
// an exception of its own that nothing expects.
bool read_config_text(const char* name, std::string& out_text, std::string& out_error)
{
    out_text.clear();
    bool opened = false;
    const std::unique_ptr<byte_stream> content = read_whole_file(name, &opened);
    if (!opened)
        return true;
    if (!content)
    {
        out_error = std::string(name) + ": " + std::strerror(errno);
        return false;
    }
    out_text.assign(content->bytes.begin(), content->bytes.begin() + static_cast<std::ptrdiff_t>(content->file_size()));
    return true;
}

// A window size or position as written: truncated toward zero and held to the 32-bit range that the
// next start reads; `fallback` for a negative value or one that is not a number.
std::int32_t window_value(float value, std::int32_t fallback)
{
    if (std::isnan(value) || value < 0.0f)
        return fallback;
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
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
    if (replace_file_contents(path, data, text.size()) != replace_result::ok)
        log_message("Failed to write %s: %s\n", path.c_str(), std::strerror(errno));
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
    camera = new ::camera(90.0f, static_cast<float>(res_x / res_y), 1.0f, 1000.0f);
    scene.selected_ids = &selected_ids;
    scene.gizmo_operation = &gizmo_operation;
    scene.camera = camera;
}

application::~application()
{
    // The camera is plain memory, unlike the GL objects that shutdown() releases.
    delete camera;
    camera = nullptr;
}

bool application::load_config()
{
    log_message("Loading configuration\n");
    try
    {
        std::string config_text;
        std::string read_error;
        if (!read_config_text("config.json", config_text, read_error))
        {
            log_message("Failed to load configuration: %s\n", read_error.c_str());
            return false;
        }
        const json config = json::parse(config_text);
        // Members come in ascending byte order of their names. key() raises the library's error for a
        // top-level value that is not an object but has elements; null and [] just have none.
        for (auto it = config.begin(); it != config.end(); ++it)
        {
            const std::string& key = it.key();
            std::int32_t* number_field = nullptr;
            if (key == "game_data_path")
            {
                game_data_path = it.value().get<std::string>();
                set_game_data_path(game_data_path);
                log_message("Using '%s' as game data directory\n", game_data_path.c_str());
            }
            else if (key == "editor_data_path")
            {
                editor_data_path = it.value().get<std::string>();
                log_message("Using '%s' as editor data directory\n", editor_data_path.c_str());
            }
            else if (key == "res_x")
                number_field = &res_x;
            else if (key == "res_y")
                number_field = &res_y;
            else if (key == "pos_x")
                number_field = &pos_x;
            else if (key == "pos_y")
                number_field = &pos_y;

            std::string error;
            if (number_field != nullptr && !read_number(it.value(), *number_field, error))
            {
                log_message("Failed to load configuration: %s: %s\n", key.c_str(), error.c_str());
                return false;
            }
        }

        if (res_x <= 0)
            res_x = 1200;
        if (res_y <= 0)
            res_y = 800;
        if (pos_x <= 0)
            pos_x = 100;
        if (pos_y <= 0)
            pos_y = 100;

        std::string vars_text;
        if (!read_config_text("vars.json", vars_text, read_error))
        {
            log_message("Failed to load configuration: %s\n", read_error.c_str());
            return false;
        }
        const json vars = json::parse(vars_text);
        for (auto it = vars.begin(); it != vars.end(); ++it)
        {
            const std::string& key = it.key();
            // The first four characters go, whatever they are: "xav__pos" names "_pos".
            if (key.find("av__") != std::string::npos)
                var_types[key.substr(4)] = it.value().get<std::string>();
            else if (key.find("ab__") != std::string::npos)
                block_types[key.substr(4)] = it.value().get<std::string>();
        }
    }
    catch (const json::exception& error)
    {
        log_message("Failed to load configuration: %s\n", error.what());
        return false;
    }
    return true;
}

void application::write_config_files(float width, float height, float window_x, float window_y) const
{
    json config = json::object();
    config["editor_data_path"] = editor_data_path;
    config["game_data_path"] = game_data_path;
    config["res_x"] = window_value(width, 1200);
    config["res_y"] = window_value(height, 800);
    config["pos_x"] = window_value(window_x, 0);
    config["pos_y"] = window_value(window_y, 0);

    json vars = json::object();
    for (const auto& [name, type] : var_types)
        vars["av__" + name] = type;
    for (const auto& [name, type] : block_types)
        vars["ab__" + name] = type;

    // The working directory is the game data directory by now; the files live beside the program.
    const std::string& dir = m_program_directory;
    log_message("Writing json data: %s\n", to_text(config, -1).c_str());
    write_config_file(dir + "/config.json", to_text(config, 4));
    write_config_file(dir + "/vars.json", to_text(vars, 4));
}

void application::set_actor_var_type(const std::string& name, const std::string& type)
{
    var_types[name] = type;
}

void application::set_actor_block_type(const std::string& name, const std::string& type)
{
    block_types[name] = type;
}

std::string application::get_actor_var_type(const std::string& name) const
{
    const auto found = var_types.find(name);
    return found == var_types.end() ? std::string() : found->second;
}

std::string application::get_actor_block_type(const std::string& name) const
{
    const auto found = block_types.find(name);
    return found == block_types.end() ? std::string() : found->second;
}
}  // namespace zveditor
