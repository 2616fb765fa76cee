/*
 * Checks the ordering and labelling helpers for actor categories with table-driven cases. It
 * covers natural_compare on pairs of strings with and without case folding, sort_category_names on
 * lists given in file order, category_label for a name and a count, and actor_tile_label for actor
 * paths. Each row carries its own description, which SCOPED_TRACE attaches to any failure so the
 * failing row can be found. The comparison table is also run with each pair reversed, so every row
 * tests both directions.
 */
#include "core/actor_categories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One row of the comparison table: fold_case is passed through as natural_compare's third
// argument, and expected is the exact value it must return for a against b.
struct compare_case
{
    const char* what;
    const char* a;
    const char* b;
    bool fold_case;
    int expected;
};

TEST(NaturalCompareTest, Table)
{
    // Rows whose outcome turns on folding come in pairs, one folded and one not ("Actor" against
    // "actor", "_" against "a"), so a change to folding shows in both. Rows with escaped bytes
    // expect them to sort before every ASCII character and before the end of the string.
    const compare_case cases[] = {
        {"digit runs compare as numbers", "page 9", "page 10", false, -1},
        {"the longer run is the greater number", "page 10", "page 9", false, 1},
        {"equal runs of equal length", "a12", "a13", false, -1},
        {"equal runs, then the text after them decides", "a10b", "a10c", false, -1},
        {"the same string", "Actor [page: 2]", "Actor [page: 2]", false, 0},
        {"both empty", "", "", false, 0},
        {"the empty string comes first", "", "a", false, -1},
        {"a prefix comes first", "ab", "abc", false, -1},
        {"white space is ignored inside the text", "a b", "ab", false, 0},
        {"white space is ignored at both ends", " \t\nab\v\f\r", "ab", false, 0},
        {"white space ends a digit run", "x1 0", "x9", false, -1},
        {"a leading zero compares as a fraction", "x05", "x1", false, -1},
        {"a leading zero before the same digit", "x05", "x5", false, -1},
        {"no leading zero against one", "x1", "x05", false, 1},
        {"fractions digit by digit", "x013", "x02", false, -1},
        {"a fraction that ends first is smaller", "x0", "x00", false, -1},
        {"equal fractions go on with the text", "x01a", "x01b", false, -1},
        {"case folded", "Actor", "actor", true, 0},
        {"case not folded: capitals first", "Actor", "actor", false, -1},
        {"folding goes to upper case: a before _", "_", "a", true, 1},
        {"without folding: _ before a", "_", "a", false, -1},
        {"folding leaves bytes above 0x7F alone", "\xE9", "\xC9", true, 1},
        {"byte 0x80 comes before ASCII", "\x80", "a", false, -1},
        {"byte 0xFF comes before ASCII", "z\xFF", "zA", false, -1},
        {"a byte above 0x7F sorts before the end", "ab\x80", "ab", false, -1},
        {"UTF-8 letters after plain ones", "e", "\xC3\xA9", false, 1},
    };
    for (const compare_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The value is compared exactly, so natural_compare must return -1, 0 or 1 for these
        // pairs, not just any negative or positive number.
        EXPECT_EQ(natural_compare(c.a, c.b, c.fold_case), c.expected);
        // The comparison is antisymmetric in every case above.
        EXPECT_EQ(natural_compare(c.b, c.a, c.fold_case), -c.expected);
    }
}

// file_order is the order the names are handed in; expected is their order after
// sort_category_names.
struct sort_case
{
    const char* what;
    std::vector<std::string> file_order;
    std::vector<std::string> expected;
};

TEST(CategoryNamesTest, SortedInNaturalOrderWithCaseFolded)
{
    // The repeated name checks that duplicates are kept side by side rather than merged, and the
    // empty list checks that sorting nothing is allowed.
    const sort_case cases[] = {
        {"pages by number, letter case ignored",
         {"Actor [page: 10]", "Actor [page: 2]", "actor [page: 1]"},
         {"actor [page: 1]", "Actor [page: 2]", "Actor [page: 10]"}},
        {"the empty name first, then the codes",
         {"Weapon", "Actor [page: 2]", "Creature", "", "Actor [page: 1]", "Light"},
         {"", "Actor [page: 1]", "Actor [page: 2]", "Creature", "Light", "Weapon"}},
        {"a repeated name is listed twice", {"Doors", "Walls", "Doors"}, {"Doors", "Doors", "Walls"}},
        {"nothing to sort", {}, {}},
    };
    for (const sort_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A copy, as sort_category_names sorts the vector in place and the table is const.
        std::vector<std::string> names = c.file_order;
        sort_category_names(names);
        EXPECT_EQ(names, c.expected);
    }
    // compare_category_names acts as a strict less-than: true for page 1 before page 2, false for
    // "Actor" against "actor", which compare equal with case folded.
    EXPECT_TRUE(compare_category_names("Actor [page: 1]", "Actor [page: 2]"));
    EXPECT_FALSE(compare_category_names("Actor", "actor"));
}

TEST(CategoryNamesTest, LabelsShowTheNameAndTheCount)
{
    EXPECT_EQ(category_label("Doors", 3), "Doors (3)");
    EXPECT_EQ(category_label("Actor [page: 1]", 70), "Actor [page: 1] (70)");
    // An empty name is shown as "[no name]", and a percent sign in a name comes through unchanged.
    EXPECT_EQ(category_label("", 2), "[no name] (2)");
    EXPECT_EQ(category_label("100% done", 0), "100% done (0)");
}

TEST(CategoryNamesTest, TileLabelsStartAtTheLastSlash)
{
    // The label keeps the last slash itself: "data/actors/a/b.atr" gives "/b.atr". A path with no
    // slash comes back whole, and one ending in a slash gives just "/".
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"data/actors/a/b.atr", "/b.atr"},
        {"data/actors/Props/Crate01.atr", "/Crate01.atr"},
        {"Crate01.atr", "Crate01.atr"},
        {"data/actors/", "/"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(actor_tile_label(c.path), c.expected);
    }
}
}  // namespace
