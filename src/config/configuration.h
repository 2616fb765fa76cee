#pragma once
// The editor's two configuration files as values, and their text:
//   "config.json"  one object: "game_data_path", "editor_data_path" (strings), "res_x", "res_y",
//                  "pos_x", "pos_y" (numbers); any other member is ignored
//   "vars.json"    one object: a member whose name holds "av__" names an actor variable, else one
//                  that holds "ab__" an actor block; the name is the member's without its first four
//                  characters, the value the display type (a string); other members are ignored
// Reading and writing work on text only: the application finds the files (application.cpp).
#include <cstdint>
#include <map>
#include <string>

namespace zveditor
{
struct configuration
{
    std::string game_data_path;
    std::string editor_data_path;
    std::int32_t res_x = 1200;  // window size and position asked for at start-up
    std::int32_t res_y = 900;
    std::int32_t pos_x = 0;
    std::int32_t pos_y = 150;
};

// Reads config.json's text into `out`, member by member in ascending order of their names (each path
// read is announced in the log), then holds the size and position to their rules: res_x 0 or less
// becomes 1200, res_y 800, pos_x and pos_y 100. A number is an integer, a real (truncated toward
// zero) or a truth value (1 or 0) that fits 32 bits. False with the reason in out_error (the JSON
// library's error text, or "<key>: <value> does not fit a 32-bit integer") for text that is not
// JSON, a top-level value that is neither an object nor memberless (null, []), or a member of the
// wrong kind; the members read before the failure stay in `out`.
[[nodiscard]] bool parse_config(const std::string& text, configuration& out, std::string& out_error);

// The window's size and position as config.json keeps them: each truncated toward zero and held to
// the 32-bit range; a negative one, or one that is not a number, is 1200 (width), 800 (height) or 0.
void set_window_geometry(configuration& config, float width, float height, float x, float y);

// config.json's text: members in ascending order of their names, indented by four spaces, no line
// break at the end; `compact` gives one line without spaces (as the log shows it).
std::string config_text(const configuration& config, bool compact = false);

// The display type chosen per actor variable name and per actor block name.
struct display_type_maps
{
    std::map<std::string, std::string> var_types;    // variable name to display type
    std::map<std::string, std::string> block_types;  // block name to display type

    // The display type stored for exactly `name`; "" when the name has none.
    std::string var_type(const std::string& name) const;
    std::string block_type(const std::string& name) const;
};

// Reads vars.json's text into `out` (entries are added or replaced). Failures as for parse_config;
// a value of an "av__" or "ab__" member that is not a string fails.
[[nodiscard]] bool parse_vars(const std::string& text, display_type_maps& out, std::string& out_error);

// vars.json's text: "av__" + name per variable entry and "ab__" + name per block entry, in ascending
// order of the member names (so every block entry comes first), as config_text lays it out. Names
// that are not UTF-8 (they come from game files) are written with U+FFFD in place of the bad bytes.
std::string vars_text(const display_type_maps& types);
}  // namespace zveditor
