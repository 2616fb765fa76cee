/*
 * Checks that parent_of and last_component split at the last '/', keeping "/" as the parent of a
 * root-level name and giving empty parts where nothing lies on a side, and that join_path adds a
 * '/' only when the first part is non-empty and lacks one.
 */
#include "gamedata/paths.h"

#include <gtest/gtest.h>

TEST(PathsTest, SplitsAndJoinsAtTheLastSlash)
{
    struct
    {
        const char* path;
        const char* parent;
        const char* last;
    } cases[] = {
        {"data/actors/a.atr", "data/actors", "a.atr"},
        {"/a.atr", "/", "a.atr"},
        {"/", "/", ""},
        {"a.atr", "", "a.atr"},
        {"", "", ""},
        {"data/", "data", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parent_of(c.path), c.parent);
        EXPECT_EQ(last_component(c.path), c.last);
    }
    EXPECT_EQ(join_path("data", "a.atr"), "data/a.atr");
    EXPECT_EQ(join_path("data/", "a.atr"), "data/a.atr");
    EXPECT_EQ(join_path("/", "a.atr"), "/a.atr");
    EXPECT_EQ(join_path("", "a.atr"), "a.atr");
}
