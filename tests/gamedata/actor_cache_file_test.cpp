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
    return out.bytes.to_vector();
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

TEST(ActorCacheFileTest, RoundTripKeepsOrderAndTheEmptyName)
{
    // An actor without actor code is written under the empty name.
    const std::vector<actor_cache_category> categories = {
        doors,
        {"", {{"data/actors/nameless.atr", true}}},
        {"Actor [page: 1]", {{"data/actors/a1.atr", true}}},
    };
    std::vector<std::string> reported;
    byte_stream out;
    encode_actor_cache(categories, out, [&](const actor_cache_item& item) { reported.push_back(item.path); });
    EXPECT_EQ(reported, (std::vector<std::string>{"data/actors/d1.atr", "data/actors/d2.atr",
                                                  "data/actors/nameless.atr", "data/actors/a1.atr"}));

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
        {"one category", weapon_record, weapon},
        {"several", weapon_record + doors_record, {weapon[0], doors}},
        {"the empty name", z("") + u32(1) + z("p") + bytes{0x01}, {{"", {{"p", true}}}}},
        {"any non-zero flag is renderable", z("C") + u32(1) + z("p") + bytes{0x7F}, {{"C", {{"p", true}}}}},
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

// A cut file is refused whole, with one line saying where it ends; the part after the cut is never
// read, and no item is made for bytes the file does not hold.
TEST(ActorCacheFileTest, RefusesAFileCutInsideARecordWithOneLine)
{
    const std::string cut_category = "WARNING: Actor cache cache ends inside the category record at offset ";
    const std::string doors_cut = "WARNING: Actor cache cache: category \"Doors\" lists 2 actors, the file holds ";
    const bytes doors_whole = doors_record;
    const std::size_t name_end = z("Doors").size();
    const std::size_t first_item_end = name_end + 4 + z("data/actors/d1.atr").size() + 1;

    struct
    {
        const char* what;
        std::size_t keep;  // bytes of weapon_record + doors_record kept
        std::string message;
    } cases[] = {
        {"inside the name", weapon_record.size() + 3, cut_category + std::to_string(weapon_record.size()) + "\n"},
        {"after the name's 0x00", weapon_record.size() + name_end,
         cut_category + std::to_string(weapon_record.size()) + "\n"},
        {"inside the count", weapon_record.size() + name_end + 3,
         cut_category + std::to_string(weapon_record.size()) + "\n"},
        {"after the count", weapon_record.size() + name_end + 4, doors_cut + "0\n"},
        {"inside the first path", weapon_record.size() + name_end + 9, doors_cut + "0\n"},
        {"before the first flag", weapon_record.size() + first_item_end - 1, doors_cut + "0\n"},
        {"after the first item", weapon_record.size() + first_item_end, doors_cut + "1\n"},
        {"before the last flag", weapon_record.size() + doors_whole.size() - 1, doors_cut + "1\n"},
    };
    const bytes whole = weapon_record + doors_whole;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Exactly the bytes kept, in a buffer of their own, so a read past them is a sanitizer report.
        const bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
        support::log_capture log;
        std::vector<actor_cache_category> read = {{"stale", {}}};
        EXPECT_FALSE(decode_actor_cache(file.data(), file.size(), "cache", read));
        EXPECT_TRUE(read.empty());
        EXPECT_EQ(log.messages(), std::vector<std::string>{c.message});
    }
}

// Files the editor's writer cannot have written are refused at the first sign, before they cost
// memory: it writes a category only for an actor placed in it, each name once, each actor with its
// path, and no more actors than it lists.
TEST(ActorCacheFileTest, RefusesWhatTheWriterCannotHaveWritten)
{
    const std::size_t doors_at = weapon_record.size();
    struct
    {
        const char* what;
        bytes file;
        std::string message;
    } cases[] = {
        // It lists no actor: the writer leaves a file empty only when no actor loaded, and a build
        // then finds what has changed since.
        {"an empty file", {}, "WARNING: Actor cache cache is empty\n"},
        {"16 MB of zero bytes", bytes(16u << 20, 0x00),
         "WARNING: Actor cache cache: category \"\" at offset 0 lists no actors\n"},
        {"a category without actors after a whole one", weapon_record + z("Empty") + u32(0) + doors_record,
         "WARNING: Actor cache cache: category \"Empty\" at offset " + std::to_string(doors_at) + " lists no actors\n"},
        {"a name again", weapon_record + doors_record + weapon_record,
         "WARNING: Actor cache cache: category \"Weapon\" at offset " +
             std::to_string(weapon_record.size() + doors_record.size()) + " occurs again\n"},
        {"the empty name again", z("") + u32(1) + z("p") + bytes{0x01} + z("") + u32(1) + z("q") + bytes{0x01},
         "WARNING: Actor cache cache: category \"\" at offset 8 occurs again\n"},
        {"an actor without path", weapon_record + z("C") + u32(1) + z("") + bytes{0x00},
         "WARNING: Actor cache cache: category \"C\" holds an actor without path at offset " +
             std::to_string(doors_at + 6) + "\n"},
        {"far more actors than the file holds",
         weapon_record + z("Huge") + u32(0xFFFFFFFF) + z("data/actors/h.atr") + bytes{0x01},
         "WARNING: Actor cache cache: category \"Huge\" lists 4294967295 actors, the file holds 1\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        support::log_capture log;
        std::vector<actor_cache_category> read = {{"stale", {}}};
        EXPECT_FALSE(decode_actor_cache(c.file.data(), c.file.size(), "cache", read));
        EXPECT_TRUE(read.empty());
        EXPECT_EQ(log.messages(), std::vector<std::string>{c.message});
    }
}
