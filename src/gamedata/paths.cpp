/*
 * Joins, splits and trims '/'-separated path text by string operations alone.
 */
#include "gamedata/paths.h"

std::string join_path(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    // A trailing '/' is reused, so "a/" and "b" give "a/b", not "a//b".
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

std::string parent_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    // A slash at index 0, as in "/a", gives "/", so the root is not lost.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string last_component(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
