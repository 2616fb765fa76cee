#include "config/configuration.h"

#include "log/log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace zveditor
{
namespace
{
using json = nlohmann::json;

// Non-UTF-8 bytes in a name (block and variable names come from game files) would make the library
// throw while writing; they are written as U+FFFD instead.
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
}  // namespace

bool parse_config(const std::string& text, configuration& out, std::string& out_error)
{
    try
    {
        const json config = json::parse(text);
        // Members come in ascending byte order of their names. key() raises the library's error for a
        // top-level value that is not an object but has elements; null and [] just have none.
        for (auto it = config.begin(); it != config.end(); ++it)
        {
            const std::string& key = it.key();
            std::int32_t* number_field = nullptr;
            if (key == "game_data_path")
            {
                out.game_data_path = it.value().get<std::string>();
                log_message("Using '%s' as game data directory\n", out.game_data_path.c_str());
            }
            else if (key == "editor_data_path")
            {
                out.editor_data_path = it.value().get<std::string>();
                log_message("Using '%s' as editor data directory\n", out.editor_data_path.c_str());
            }
            else if (key == "res_x")
                number_field = &out.res_x;
            else if (key == "res_y")
                number_field = &out.res_y;
            else if (key == "pos_x")
                number_field = &out.pos_x;
            else if (key == "pos_y")
                number_field = &out.pos_y;

            std::string error;
            if (number_field != nullptr && !read_number(it.value(), *number_field, error))
            {
                out_error = key + ": " + error;
                return false;
            }
        }
    }
    catch (const json::exception& error)
    {
        out_error = error.what();
        return false;
    }

    if (out.res_x <= 0)
        out.res_x = 1200;
    if (out.res_y <= 0)
        out.res_y = 800;
    if (out.pos_x <= 0)
        out.pos_x = 100;
    if (out.pos_y <= 0)
        out.pos_y = 100;
    return true;
}

void set_window_geometry(configuration& config, float width, float height, float x, float y)
{
    config.res_x = window_value(width, 1200);
    config.res_y = window_value(height, 800);
    config.pos_x = window_value(x, 0);
    config.pos_y = window_value(y, 0);
}

std::string config_text(const configuration& config, bool compact)
{
    json object = json::object();
    object["editor_data_path"] = config.editor_data_path;
    object["game_data_path"] = config.game_data_path;
    object["res_x"] = config.res_x;
    object["res_y"] = config.res_y;
    object["pos_x"] = config.pos_x;
    object["pos_y"] = config.pos_y;
    return to_text(object, compact ? -1 : 4);
}

std::string display_type_maps::var_type(const std::string& name) const
{
    const auto found = var_types.find(name);
    return found == var_types.end() ? std::string() : found->second;
}

std::string display_type_maps::block_type(const std::string& name) const
{
    const auto found = block_types.find(name);
    return found == block_types.end() ? std::string() : found->second;
}

bool parse_vars(const std::string& text, display_type_maps& out, std::string& out_error)
{
    try
    {
        const json vars = json::parse(text);
        for (auto it = vars.begin(); it != vars.end(); ++it)
        {
            const std::string& key = it.key();
            // The first four characters go, whatever they are: "xav__pos" names "_pos".
            if (key.find("av__") != std::string::npos)
                out.var_types[key.substr(4)] = it.value().get<std::string>();
            else if (key.find("ab__") != std::string::npos)
                out.block_types[key.substr(4)] = it.value().get<std::string>();
        }
    }
    catch (const json::exception& error)
    {
        out_error = error.what();
        return false;
    }
    return true;
}

std::string vars_text(const display_type_maps& types)
{
    json vars = json::object();
    for (const auto& [name, type] : types.var_types)
        vars["av__" + name] = type;
    for (const auto& [name, type] : types.block_types)
        vars["ab__" + name] = type;
    return to_text(vars, 4);
}
}  // namespace zveditor
