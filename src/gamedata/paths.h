#pragma once
// The text of '/'-separated paths, judged as text only: nothing here looks at the disk.
#include <string>

// `dir` and `name` with one '/' between them; `name` alone when `dir` is empty.
std::string join_path(const std::string& dir, const std::string& name);

// Everything before the last '/': "" when there is none, "/" when it is the first character.
std::string parent_of(const std::string& path);

// Everything after the last '/', or the whole path when there is none.
std::string last_component(const std::string& path);
