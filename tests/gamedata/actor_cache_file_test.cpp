#include "gamedata/actor_cache_file.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using bytes = std::vector<std::uint8_t>;

bytes operator+(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bytes text(const std::string& s)
{
    return bytes(s.begin(), s.end());
}

// A string as the file stores it: its bytes and 0x00.
bytes z(const std::string& s)
{
    return text(s) + bytes{0x00};
}

bytes u32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

bytes encode(const std::vector<actor_cache_category>& categories)
{
    byte_stream out;
    encode_actor_cache(categories, out);
    return out.bytes;
}

const bytes weapon_record = z("Weapon") + u32(1) + z("data/actors/a.atr") + bytes{0x00};
const bytes doors_record = z("Doors") + u32(2) + z("data/actors/d1.atr") + bytes{0x01} + z("data/actors/d2.atr") + bytes{0x00};
const std::vector<actor_cache_category> weapon = {{"Weapon", {{"data/actors/a.atr", false}}}};
const actor_cache_category doors = {"Doors", {{"data/actors/d1.atr", true}, {"data/actors/d2.atr", false}}};
}  // namespace

TEST(ActorCacheFileTest, EncodesTheRecordByteForByte)
{
    EXPECT_EQ(encode(weapon), weapon_record);
    EXPECT_EQ(encode({}), bytes{});

    // Appends at the end of what the stream holds, wherever its cursor stands.
    byte_stream out;
    out.bytes = {0xAB};
    encode_actor_cache(weapon, out);
    EXPECT_EQ(out.bytes, bytes{0xAB} + weapon_record);
}

TEST(ActorCacheFileTest, RoundTripKeepsOrderRepeatsEmptyNamesAndItemlessCategories)
{
    const std::vector<actor_cache_category> categories = {
        doors,
        {"", {{"data/actors/nameless.atr", true}}},
        {"Actor [page: 1]", {}},
        {"Doors", {{"data/actors/d3.atr", true}}},
    };
    std::vector<std::string> reported;
    byte_stream out;
    encode_actor_cache(categories, out, [&](const actor_cache_item& item) { reported.push_back(item.path); });
    EXPECT_EQ(reported, (std::vector<std::string>{"data/actors/d1.atr", "data/actors/d2.atr",
                                                  "data/actors/nameless.atr", "data/actors/d3.atr"}));

    std::vector<actor_cache_category> read;
    ASSERT_TRUE(decode_actor_cache(out.bytes.data(), out.bytes.size(), "cache", read));
    EXPECT_EQ(read, categories);
}

TEST(ActorCacheFileTest, DecodesCompleteFiles)
{
    struct
    {
        const char* what;
        bytes file;
        std::vector<actor_cache_category> expected;
    } cases[] = {
        {"empty file", {}, {}},
        {"one category", weapon_record, weapon},
        {"several", weapon_record + doors_record, {weapon[0], doors}},
        {"a repeated name stays a category of its own", doors_record + weapon_record + doors_record,
         {doors, weapon[0], doors}},
        {"the empty name", z("") + u32(1) + z("p") + bytes{0x01}, {{"", {{"p", true}}}}},
        {"no items", z("Empty") + u32(0), {{"Empty", {}}}},
        {"any non-zero flag is renderable", z("C") + u32(1) + z("p") + bytes{0x7F}, {{"C", {{"p", true}}}}},
        {"an empty path", z("C") + u32(1) + z("") + bytes{0x00}, {{"C", {{"", false}}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        support::log_capture log;
        std::vector<actor_cache_category> read = {{"stale", {}}};
        EXPECT_TRUE(decode_actor_cache(c.file.data(), c.file.size(), "cache", read));
        EXPECT_EQ(read, c.expected);
        EXPECT_TRUE(log.messages().empty());
    }
}

// A cut or damaged file is read as far as it holds whole records; the part after the cut is never
// read, and no item is made for bytes the file does not hold.
TEST(ActorCacheFileTest, StopsWithOneLineWhereTheDataEndsInsideARecord)
{
    const std::string cut_category = "WARNING: Actor cache cache ends inside the category record at offset ";
    const std::string doors_cut = "WARNING: Actor cache cache: category \"Doors\" lists 2 actors, the file holds ";
    const bytes doors_whole = doors_record;
    const std::size_t name_end = z("Doors").size();
    const std::size_t first_item_end = name_end + 4 + z("data/actors/d1.atr").size() + 1;
    const actor_cache_category doors_first = {"Doors", {doors.items[0]}};
    const actor_cache_category doors_none = {"Doors", {}};

    struct
    {
        const char* what;
        std::size_t keep;  // bytes of weapon_record + doors_record kept
        std::vector<actor_cache_category> expected;
        std::string message;
    } cases[] = {
        {"inside the name", weapon_record.size() + 3, weapon, cut_category + std::to_string(weapon_record.size()) + "\n"},
        {"after the name's 0x00", weapon_record.size() + name_end, weapon,
         cut_category + std::to_string(weapon_record.size()) + "\n"},
        {"inside the count", weapon_record.size() + name_end + 3, weapon,
         cut_category + std::to_string(weapon_record.size()) + "\n"},
        {"after the count", weapon_record.size() + name_end + 4, {weapon[0], doors_none}, doors_cut + "0\n"},
        {"inside the first path", weapon_record.size() + name_end + 9, {weapon[0], doors_none}, doors_cut + "0\n"},
        {"before the first flag", weapon_record.size() + first_item_end - 1, {weapon[0], doors_none},
         doors_cut + "0\n"},
        {"after the first item", weapon_record.size() + first_item_end, {weapon[0], doors_first}, doors_cut + "1\n"},
        {"before the last flag", weapon_record.size() + doors_whole.size() - 1, {weapon[0], doors_first},
         doors_cut + "1\n"},
    };
    const bytes whole = weapon_record + doors_whole;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Exactly the bytes kept, in a buffer of their own, so a read past them is a sanitizer report.
        const bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
        support::log_capture log;
        std::vector<actor_cache_category> read;
        EXPECT_FALSE(decode_actor_cache(file.data(), file.size(), "cache", read));
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(log.messages(), std::vector<std::string>{c.message});
    }
}

TEST(ActorCacheFileTest, AHugeCountMakesOnlyTheItemsTheFileHolds)
{
    const bytes file = weapon_record + z("Huge") + u32(0xFFFFFFFF) + z("data/actors/h.atr") + bytes{0x01};
    support::log_capture log;
    std::vector<actor_cache_category> read;
    EXPECT_FALSE(decode_actor_cache(file.data(), file.size(), "cache", read));
    EXPECT_EQ(read, (std::vector<actor_cache_category>{weapon[0], {"Huge", {{"data/actors/h.atr", true}}}}));
    EXPECT_EQ(log.messages(), std::vector<std::string>{
                                  "WARNING: Actor cache cache: category \"Huge\" lists 4294967295 actors, the file holds 1\n"});
}
