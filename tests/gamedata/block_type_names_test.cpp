/*
 * Checks the block type table in both directions: looking up a type number by its exact name, the
 * name table's size, which type numbers count as containers and what display name each gets. Any
 * name that is not an exact, case-sensitive match gives 116, which is the table's size.
 */
#include "gamedata/block_type_names.h"

#include <gtest/gtest.h>

TEST(BlockTypeNamesTest, LookupByExactName)
{
    // Lowercase, a trailing space, an empty name and an embedded NUL all miss, so the whole
    // std::string is compared byte for byte.
    struct
    {
        std::string name;
        std::int32_t expected;
    } cases[] = {
        {"ACTOR", 0},     {"ACTOR_VARIABLES", 14}, {"LINK", 15},  {"LINKS", 115}, {"VERSION", 111},
        {"WEAPONSLOT0", 90}, {"WEAPONSLOT7", 97}, {"STARTSOFFWITHWEAPON0", 98}, {"STARTSOFFWITHWEAPON7", 105},
        {"SPINZ", 65},    {"actor", 116},           {"ACTOR ", 116}, {"", 116},      {std::string("ID\0", 3), 116},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(block_type_from_name(c.name), c.expected);
    }
    EXPECT_EQ(block_type_names.size(), 116u);
    // LINK is at index 114 but looks up as 15, so the lookup's number need not be the name's index
    // in the table.
    EXPECT_EQ(block_type_names[114], "LINK");
}

TEST(BlockTypeNamesTest, ContainersAndDisplayNames)
{
    for (std::int32_t t = -1; t <= 116; ++t)
    {
        // Containers are types 0 to 8 plus 14, 16 and 17; the loop runs from -1 to 116 so both
        // out-of-range ends are checked.
        const bool container = (t >= 0 && t <= 8) || t == 14 || t == 16 || t == 17;
        EXPECT_EQ(is_container_block_type(t), container) << t;
    }
    EXPECT_STREQ(block_type_display_name(0), "ACTOR");
    EXPECT_STREQ(block_type_display_name(8), "NODE");
    EXPECT_STREQ(block_type_display_name(14), "ACTOR_VARIABLES");
    EXPECT_STREQ(block_type_display_name(16), "ACTOR_CAUSE");
    EXPECT_STREQ(block_type_display_name(17), "ACTOR_EVENT");
    // Only container types have display names here, so 9 and 15, which are valid type numbers,
    // still give "unknown type".
    for (std::int32_t t : {9, 15, 116, -1})
        EXPECT_STREQ(block_type_display_name(t), "unknown type") << t;
}
