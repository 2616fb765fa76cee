/*
 * Exercises how actor definition (.atr) files are loaded, interpreted and saved through
 * actor_definition_cache. The game_data_test fixture writes byte images into a temporary game-data
 * directory and captures log output. Most tests build a file from the support helpers, put it at
 * Data/Actors/Crate.ATR, fetch it through the cache by its resolved key, and check the fields
 * taken from the root's children. Saving writes the header and root block tree back. Before that,
 * store_globals puts the global variable list back into the ACTOR_VARIABLES block it came from,
 * and the old file is kept as a .editorbak beside the target. Tests that rewrite a file between
 * cases use a fresh cache and call forget_game_file_listings so earlier state does not carry over.
 */
#include "gamedata/actor_definition.h"

#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "gamedata/game_path.h"
#include "writer/game_file_writer.h"
#include "support/log_capture.h"
#include "writer/mesh_writer.h"
#include "support/game_data_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using support::bytes;
using support::cat;
using support::c_string;
using support::f32s;
using support::u32le;
using support::count_of;
using support::leaf;
using support::variables;

namespace
{
// Game-style path with a Y: drive and backslashes; crate_root stores it as the root's name, and
// crate_key resolves it to the lower-case lookup key.
const std::string crate_game_path = "Y:\\Data\\Actors\\Crate.atr";

// Wraps the children in an ACTOR container named by crate_game_path, so a loaded definition's
// root_path reads back as that game path.
bytes crate_root(const std::vector<bytes>& children)
{
    return support::named_container("ACTOR", crate_game_path, children);
}

// mesh_axis keeps raw 32-bit words, so expected floats are compared by bit pattern; memcpy copies
// the bytes without breaking aliasing rules (1.0f gives 0x3F800000).
std::uint32_t bits_of(float f)
{
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Crate lives on disk as Data/Actors/Crate.ATR; the editor asks for it by its resolved, lower-case
// path, as an instance file's reference would.
class ActorDefinitionTest : public support::game_data_test
{
protected:
    std::string crate_key() const { return resolve_game_path(crate_game_path); }

    // Writes under the mixed-case on-disk name, then looks the file up by its lower-case key, so
    // every load also checks the case-insensitive lookup.
    std::shared_ptr<actor_definition> load_crate(const bytes& file)
    {
        put("Data/Actors/Crate.ATR", file);
        return m_cache.get(crate_key(), false);
    }

    // Shared by every call within one test, so a later get on the same key can see what an earlier
    // save changed.
    actor_definition_cache m_cache;
};
}  // namespace

TEST_F(ActorDefinitionTest, HandWrittenFileReadsAndWritesBackIdentical)
{
    // Sizes can be checked by hand: the root's 0x28 is 40 = 3 (post-header "x") + 21 (ACTOR_CODE
    // block) + 16 (VERSION block); in each child the third byte is the payload size (6 for
    // "Crate\0", 4 for the version) and the fourth is the name length (10, 7).
    const bytes file = {
        0x00, 'a', 't', 'r',
        0x82, 0x00, 0x28, 0x00, 0x05, 'A', 'C', 'T', 'O', 'R', 0x00,            // root, 40-byte payload
        0x01, 'x', 0x00,                                                         // post-header string "x"
        0x4B, 0x01, 0x06, 0x0A, 'A', 'C', 'T', 'O', 'R', '_', 'C', 'O', 'D', 'E', 0x00,
        'C', 'r', 'a', 't', 'e', 0x00,                                           // ACTOR_CODE "Crate"
        0x4B, 0x01, 0x04, 0x07, 'V', 'E', 'R', 'S', 'I', 'O', 'N', 0x00,
        0x03, 0x00, 0x00, 0x00,                                                  // VERSION 3
    };
    std::shared_ptr<actor_definition> d = load_crate(file);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->root_path, "x");
    EXPECT_EQ(d->actor_code, "Crate");
    EXPECT_EQ(d->version, 3u);
    ASSERT_EQ(d->root->children.size(), 2u);

    // Writing the kept 4-byte header and then the root must reproduce the input byte for byte,
    // sizes included.
    byte_stream out;
    out.put_bytes(4, d->header.data());
    ASSERT_TRUE(d->root->write(&out));
    EXPECT_EQ(out.bytes, file);
}

TEST_F(ActorDefinitionTest, LoadTakesEveryInterpretedChild)
{
    // ACTOR_MESH only yields a non-null mesh when the referenced mesh file exists; four zero bytes
    // are enough here.
    put("Meshes/Crate.MSH", support::u32le(0));
    const bytes root = crate_root({
        leaf("ACTOR_CODE", c_string("Crate")),
        leaf("ACTOR_MESH_AXIS", f32s({1.5f, -2.0f, 0.25f})),
        leaf("ACTOR_MESH", support::path_payload("Y:\\Meshes\\Crate.MSH")),
        leaf("PRECACHEFILE", support::path_payload("Y:\\Data\\Precache\\Crate.pre")),
        leaf("VERSION", u32le(0x01020304)),
        variables({leaf("HEALTH", u32le(100)), leaf("SPINY", u32le(0xA0B0C0D0))}),
        leaf("GRND_Y", f32s({7.0f})),
    });
    support::log_capture log;
    // The second argument sets the header's first byte, which is kept as read (checked below).
    std::shared_ptr<actor_definition> d = load_crate(support::atr_file(root, 0x5A));
    ASSERT_NE(d, nullptr);

    EXPECT_TRUE(log.contains("ATR: " + crate_key() + "\n"));
    EXPECT_EQ(d->file_path, crate_key());
    EXPECT_EQ(d->root_path, crate_game_path);
    EXPECT_EQ(d->header, (std::array<std::uint8_t, 4>{0x5A, 'a', 't', 'r'}));
    EXPECT_EQ(d->actor_code, "Crate");
    // Axis payload is three little-endian floats read into raw words.
    EXPECT_EQ(d->mesh_axis, (std::array<std::uint32_t, 3>{bits_of(1.5f), bits_of(-2.0f), bits_of(0.25f)}));
    EXPECT_EQ(d->mesh_path, "Y:\\Meshes\\Crate.MSH");
    EXPECT_NE(d->mesh, nullptr);
    EXPECT_EQ(d->precache_path, "Y:\\Data\\Precache\\Crate.pre");
    EXPECT_EQ(d->version, 0x01020304u);
    ASSERT_NE(d->global_variables, nullptr);
    // SPINY stays in the list (two entries) and its value is also copied into spin_y.
    ASSERT_EQ(d->global_variables->variables.size(), 2u);
    EXPECT_EQ(d->global_variables->variables[0]->name, "HEALTH");
    EXPECT_EQ(d->global_variables->spin_y, 0xA0B0C0D0u);
    EXPECT_TRUE(d->nested_instances.empty());
    // Children are kept in the tree even when interpreted, and also when no field takes them, as
    // with GRND_Y.
    EXPECT_EQ(d->root->children.size(), 7u);
    EXPECT_EQ(d->file->bytes.back(), 0xFF);
}

// Fields are assigned child by child in order, so a repeated tag leaves the last value.
TEST_F(ActorDefinitionTest, LaterChildrenReplaceEarlierValues)
{
    std::shared_ptr<actor_definition> d = load_crate(support::atr_file(crate_root({
        leaf("ACTOR_CODE", c_string("First")),
        leaf("VERSION", u32le(1)),
        leaf("ACTOR_CODE", c_string("Second")),
        leaf("VERSION", u32le(2)),
    })));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->actor_code, "Second");
    EXPECT_EQ(d->version, 2u);
}

// ACTOR_MESH, ACTORINSTANCES and PRECACHEFILE payloads drop one leading byte before the string; an
// empty payload gives an empty path instead of reading past its end.
TEST_F(ActorDefinitionTest, PathPayloadsSkipOneLeadingByteOnlyWhenNotEmpty)
{
    std::shared_ptr<actor_definition> d = load_crate(support::atr_file(crate_root({
        leaf("ACTOR_MESH", {}),
        leaf("ACTORINSTANCES", {}),
        leaf("PRECACHEFILE", {}),
        leaf("ACTOR_CODE", c_string("XCrate")),
    })));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mesh_path, "");
    EXPECT_EQ(d->instances_path, "");
    EXPECT_EQ(d->precache_path, "");
    EXPECT_EQ(d->actor_code, "XCrate");  // never skips a byte
    // With no mesh path there is nothing to load, and an empty instances path adds no nested
    // instance.
    EXPECT_EQ(d->mesh, nullptr);
    EXPECT_TRUE(d->nested_instances.empty());
}

TEST_F(ActorDefinitionTest, FilesThatDoNotLoad)
{
    const bytes good = support::atr_file(crate_root({}));
    // truncated loses one byte and cut_short loses three; they fail in different ways, with
    // different messages.
    const bytes truncated(good.begin(), good.end() - 1);
    const bytes cut_short(good.begin(), good.end() - 3);
    // The root's declared size, read from the whole file.
    byte_stream whole;
    whole.bytes = good;
    // Reads the root from offset 4, just past the header, to learn its declared payload size;
    // cut_short then holds declared - 3 bytes of it, which the warning reports.
    whole.pos = 4;
    block good_root;
    ASSERT_TRUE(good_root.read(whole));
    const std::size_t declared = static_cast<std::size_t>(good_root.payload->size());
    const std::string past_end = "WARNING: " + crate_key() + ": block \"ACTOR\" at offset 4 declares " +
                                 std::to_string(declared) + " bytes, " + std::to_string(declared - 3) + " left\n";
    struct
    {
        const char* what;
        bytes file;
        std::string message;
    } const cases[] = {
        {"empty", {}, "Unable to read header. (Empty file?)\n"},
        {"one byte", {0}, "Unable to read header. (Empty file?)\n"},
        {"two bytes", {0, 'a'}, "Unable to read header. (Empty file?)\n"},
        {"three bytes", {0, 'a', 't'}, "Invalid ATR header.\n"},
        {"capitals", cat({{0, 'A', 'T', 'R'}, crate_root({})}), "Invalid ATR header.\n"},
        {"an instances file", cat({{0, 'a', 't', 'i'}, crate_root({})}), "Invalid ATR header.\n"},
        {"unreadable root", {0, 'a', 't', 'r', 0x4E}, "Unknown block type 0x4E.\n"},
        {"root runs past the end", cut_short, past_end},
        {"root declares more than the file holds", {0, 'a', 't', 'r', 0x45, 0x01, 0x09, 0x02, 'I', 'D', 0, 0x07},
         "WARNING: " + crate_key() + ": block \"ID\" at offset 4 declares 9 bytes, 1 left\n"},
        {"root ends one byte short", truncated, "Root block ACTOR runs past the end of the file.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        support::log_capture log;
        // A fresh cache for each case, so a failure is checked against an empty cache.
        actor_definition_cache cache;
        put("Data/Actors/Crate.ATR", c.file);
        // A failed load returns null and caches nothing, so a later get tries again.
        EXPECT_EQ(cache.get(crate_key(), false), nullptr);
        EXPECT_EQ(cache.size(), 0u);
        if (!c.message.empty())
        {
            EXPECT_TRUE(log.contains(c.message));
        }
        // Every failure, whatever its cause, ends with these two lines naming the resolved key.
        EXPECT_TRUE(log.contains("Failed to load an ATR file referenced by the level\n"));
        EXPECT_TRUE(log.contains("The file was " + crate_key() + "\n"));
    }
}

TEST_F(ActorDefinitionTest, MissingFileCannotBeOpened)
{
    support::log_capture log;
    EXPECT_EQ(m_cache.get(crate_key(), false), nullptr);
    // The exact sequence: the load announcement, the open failure, then the two closing failure
    // lines.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "ATR: " + crate_key() + "\n",
                                  "Unable to open file.\n",
                                  "Failed to load an ATR file referenced by the level\n",
                                  "The file was " + crate_key() + "\n",
                              }));
}

TEST_F(ActorDefinitionTest, UnreadableGlobalVariablesLeaveNoListAndSaveAsRead)
{
    // The 0x4E block is of unknown type, so parsing the variable list fails partway through.
    const bytes file = support::atr_file(crate_root({
        variables({leaf("HEALTH", u32le(5)), {0x4E, 1, 2, 3}, leaf("MAXHEALTH", u32le(9))}),
    }));
    support::log_capture log;
    std::shared_ptr<actor_definition> d = load_crate(file);
    ASSERT_NE(d, nullptr);
    // A failed variable parse leaves no list rather than a partial one; the message names the game
    // path, not the resolved key.
    EXPECT_EQ(d->global_variables, nullptr);
    EXPECT_TRUE(log.contains("Failed to load global actor variables for " + crate_game_path + "\n"));

    // With no list, save has nothing to put back, so the tree's raw ACTOR_VARIABLES block is
    // written unchanged.
    ASSERT_TRUE(d->save(d->file_path, true));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"), file);
}

TEST_F(ActorDefinitionTest, UneditedSaveWritesBackIdenticalKeepingAnyFirstByte)
{
    const bytes file = support::atr_file(
        crate_root({
            leaf("ACTOR_CODE", c_string("Crate")),
            leaf("ACTOR_MESH_AXIS", f32s({0.1f, 0.2f, 0.3f})),
            // A stray byte after the last variable.
            support::block(0x61, "ACTOR_VARIABLES", cat({leaf("HEALTH", u32le(5)), leaf("SPINX", u32le(1)), {0x7E}})),
            support::block(0x42, "NODE", cat({support::post_header("n"), leaf("ID", {3})}), 0),
            leaf("GRND_Y", {1, 2, 3}),
        }),
        0xC3);
    std::shared_ptr<actor_definition> d = load_crate(file);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->global_variables, nullptr);
    // HEALTH and SPINX are the two entries; the stray byte adds none.
    EXPECT_EQ(d->global_variables->variables.size(), 2u);
    support::log_capture log;
    ASSERT_TRUE(d->save(d->file_path, true));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"), file);
    // The first save of an unchanged file also writes a backup with the same bytes.
    EXPECT_EQ(get("Data/Actors/Crate.ATR.editorbak"), file);
    EXPECT_TRUE(log.contains("Saving " + crate_key() + "\n"));
    EXPECT_TRUE(log.contains("Successfully saved " + crate_key() + "!\n"));
}

TEST_F(ActorDefinitionTest, ActorVariablesWithOnlyAStrayByteWriteBackIdentical)
{
    // A variables block holding only a stray byte gives an empty list, not a null one.
    const bytes file = support::atr_file(crate_root({support::block(0x61, "ACTOR_VARIABLES", {0x7F})}));
    std::shared_ptr<actor_definition> d = load_crate(file);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->global_variables, nullptr);
    EXPECT_TRUE(d->global_variables->variables.empty());
    ASSERT_TRUE(d->save(d->file_path, true));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"), file);
}

TEST_F(ActorDefinitionTest, OnlyTheActorVariablesBlockTheListCameFromTakesItBack)
{
    // The later ACTOR_VARIABLES child gives the global list; the earlier one keeps its own variables.
    const bytes earlier = variables({leaf("HEALTH", u32le(5)), leaf("SPINX", u32le(1))});
    // Two ACTOR_VARIABLES children: the second one loaded becomes global_variables.
    const bytes file = support::atr_file(crate_root({earlier, variables({leaf("TYPE", {1})})}));
    std::shared_ptr<actor_definition> d = load_crate(file);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->global_variables, nullptr);
    ASSERT_EQ(d->global_variables->variables.size(), 1u);
    ASSERT_TRUE(d->save(d->file_path, true));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"), file);

    // After an edit to the list, only the later block changes on save; the earlier block's bytes
    // stay as read.
    d->global_variables->variables[0]->payload->bytes = {2};
    ASSERT_TRUE(d->save(d->file_path, true));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"), support::atr_file(crate_root({earlier, variables({leaf("TYPE", {2})})})));
}

TEST_F(ActorDefinitionTest, BytesAfterTheRootAreDroppedBySave)
{
    const bytes file = support::atr_file(crate_root({leaf("ACTOR_CODE", c_string("Crate"))}));
    // Three bytes follow the root. Load ignores them, save writes only header and root, and the
    // backup copies the file as it was on disk.
    std::shared_ptr<actor_definition> d = load_crate(cat({file, {1, 2, 3}}));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->save(d->file_path, true));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"), file);
    EXPECT_EQ(get("Data/Actors/Crate.ATR.editorbak"), cat({file, {1, 2, 3}}));
}

// Short payloads are read as little-endian words with the missing high bytes zero: {1,2,3,4,5}
// gives 0x04030201 then 5, and three trailing bytes 3,4,5 give 0x050403.
TEST_F(ActorDefinitionTest, ShortAxisAndVersionPayloadsTakeWhatTheyHold)
{
    struct
    {
        const char* what;
        bytes child;
        std::array<std::uint32_t, 3> axis;
        std::uint32_t version;
    } const cases[] = {
        {"empty axis", leaf("ACTOR_MESH_AXIS", {}), {0, 0, 0}, 0},
        {"axis of five bytes", leaf("ACTOR_MESH_AXIS", {1, 2, 3, 4, 5}), {0x04030201, 5, 0}, 0},
        {"axis of eleven bytes", leaf("ACTOR_MESH_AXIS", {1, 0, 0, 0, 2, 0, 0, 0, 3, 4, 5}), {1, 2, 0x050403}, 0},
        {"empty version", leaf("VERSION", {}), {0, 0, 0}, 0},
        {"version of two bytes", leaf("VERSION", {0x34, 0x12}), {0, 0, 0}, 0x1234},
        {"version of three bytes", leaf("VERSION", {1, 2, 3}), {0, 0, 0}, 0x030201},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case rewrites the same file, so listings, cache and backup from the previous case
        // are cleared first.
        forget_game_file_listings();
        actor_definition_cache cache;
        const bytes file = support::atr_file(crate_root({c.child, leaf("ACTOR_CODE", c_string("Crate"))}));
        put("Data/Actors/Crate.ATR", file);
        fs::remove(root() / "Data/Actors/Crate.ATR.editorbak");
        std::shared_ptr<actor_definition> d = cache.get(crate_key(), false);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->mesh_axis, c.axis);
        EXPECT_EQ(d->version, c.version);
        EXPECT_EQ(d->actor_code, "Crate");
        // Unchanged fields do not rewrite their blocks, so a short payload is saved as short as it
        // was read.
        ASSERT_TRUE(d->save(d->file_path, true));
        EXPECT_EQ(get("Data/Actors/Crate.ATR"), file);
    }
}

TEST_F(ActorDefinitionTest, ChangedMeshAxisIsSavedInFull)
{
    std::shared_ptr<actor_definition> d = load_crate(support::atr_file(crate_root({leaf("ACTOR_MESH_AXIS", {1, 2})})));
    ASSERT_NE(d, nullptr);
    d->mesh_axis = {bits_of(1.0f), bits_of(2.0f), bits_of(3.0f)};
    // Once changed, the axis is written as all twelve bytes, replacing the two-byte payload.
    ASSERT_TRUE(d->save(d->file_path, true));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"),
              support::atr_file(crate_root({leaf("ACTOR_MESH_AXIS", f32s({1.0f, 2.0f, 3.0f}))})));
}

TEST_F(ActorDefinitionTest, GlobalVariableListIsWhatGetsSaved)
{
    std::shared_ptr<actor_definition> d = load_crate(support::atr_file(
        crate_root({variables({leaf("HEALTH", u32le(5)), leaf("MAXHEALTH", u32le(9))}), leaf("VERSION", u32le(1))})));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->global_variables, nullptr);
    // The sidebar edits the list; the block editor edits the tree's copy, which a save replaces.
    d->global_variables->variables[0]->payload->bytes = u32le(250);
    // children[0]->children[1] is the tree's MAXHEALTH block; the expected file keeps 9, because
    // save writes the list's variables over the tree's block.
    d->root->children[0]->children[1]->payload->bytes = u32le(77);
    ASSERT_TRUE(d->save(d->file_path, true));

    const bytes expected = support::atr_file(
        crate_root({variables({leaf("HEALTH", u32le(250)), leaf("MAXHEALTH", u32le(9))}), leaf("VERSION", u32le(1))}));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"), expected);

    // Fetching again gives a list that holds the saved 250.
    std::shared_ptr<actor_definition> again = m_cache.get(crate_key(), true);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->global_variables, nullptr);
    EXPECT_EQ(again->global_variables->variables[0]->payload->bytes, u32le(250));
}

TEST_F(ActorDefinitionTest, FileWithoutGlobalsHasNone)
{
    const bytes file = support::atr_file(crate_root({leaf("ACTOR_CODE", c_string("Crate"))}));
    std::shared_ptr<actor_definition> d = load_crate(file);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->global_variables, nullptr);
    // With no list, store_globals has nothing to do and still reports success.
    EXPECT_TRUE(d->store_globals());
    ASSERT_TRUE(d->save(d->file_path, true));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"), file);
}

TEST_F(ActorDefinitionTest, LevelLoadsItsNestedInstanceFiles)
{
    put("Data/Levels/Level1.ATI", support::ati_file({}));
    // The first and third references name the same file in different letter case; the second names
    // a file that does not exist.
    const bytes level = support::atr_file(support::named_container(
        "ACTOR", "Y:\\Data\\Levels\\Level1.atr",
        {leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\Level1.ati")),
         leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\Missing.ati")),
         leaf("ACTORINSTANCES", support::path_payload("Y:\\DATA\\levels\\LEVEL1.ATI"))}));
    put("Data/Levels/Level1.ATR", level);
    support::log_capture log;
    std::shared_ptr<actor_definition> d = m_cache.get(resolve_game_path("Y:\\Data\\Levels\\Level1.atr"), true);
    ASSERT_NE(d, nullptr);
    // The missing file is logged and skipped. The two that resolve to one file each add an entry;
    // duplicates are not merged.
    ASSERT_EQ(d->nested_instances.size(), 2u);
    EXPECT_EQ(d->nested_instances[0]->path, resolve_game_path("Y:\\Data\\Levels\\Level1.ati"));
    EXPECT_EQ(d->nested_instances[1]->path, resolve_game_path("Y:\\Data\\Levels\\Level1.ati"));
    // instances_path holds the last reference's text as written, not its resolved form.
    EXPECT_EQ(d->instances_path, "Y:\\DATA\\levels\\LEVEL1.ATI");
    const std::string missing = resolve_game_path("Y:\\Data\\Levels\\Missing.ati");
    EXPECT_TRUE(log.contains("Unable to open file at path: " + missing + "\n"));
}

TEST_F(ActorDefinitionTest, SaveWritesTheFileTheLookupFoundAndBacksItUpBesideIt)
{
    const bytes file = support::atr_file(crate_root({leaf("VERSION", u32le(1))}));
    std::shared_ptr<actor_definition> d = load_crate(file);
    ASSERT_NE(d, nullptr);
    // Editing the field alone changes nothing on disk; the tree's payload has to change too.
    d->version = 2;  // not written back: only store_globals' blocks are
    d->root->children[0]->payload->bytes = u32le(2);

    support::log_capture log;
    ASSERT_TRUE(d->save(d->file_path, true));
    // Only the target and its backup exist afterwards; the save leaves no temporary file.
    EXPECT_EQ(names_in("Data/Actors"), (std::vector<std::string>{"Crate.ATR", "Crate.ATR.editorbak"}));
    EXPECT_EQ(get("Data/Actors/Crate.ATR"), support::atr_file(crate_root({leaf("VERSION", u32le(2))})));
    EXPECT_EQ(get("Data/Actors/Crate.ATR.editorbak"), file);
    EXPECT_TRUE(log.contains("Saving backup file " + real("Data/Actors/Crate.ATR") + ".editorbak\n"));

    // A backup that exists under another letter case is found and kept.
    fs::rename(root() / "Data/Actors/Crate.ATR.editorbak", root() / "Data/Actors/CRATE.atr.EDITORBAK");
    forget_game_file_listings();
    ASSERT_TRUE(d->save(d->file_path, true));
    EXPECT_EQ(names_in("Data/Actors"), (std::vector<std::string>{"CRATE.atr.EDITORBAK", "Crate.ATR"}));
    // An existing backup is left as it is, so it still holds the original bytes, not those of the
    // previous save.
    EXPECT_EQ(get("Data/Actors/CRATE.atr.EDITORBAK"), file);
}

TEST_F(ActorDefinitionTest, SaveFailuresLeaveTheFileAsItWas)
{
    const bytes file = support::atr_file(crate_root({leaf("VERSION", u32le(1))}));
    std::shared_ptr<actor_definition> d = load_crate(file);
    ASSERT_NE(d, nullptr);
    // Payload change keeps the same length, so the new file has the original file's size.
    d->root->children[0]->payload->bytes = u32le(2);  // so a save would change the file

    {
        SCOPED_TRACE("no file and no backup");
        const std::string target = real("Data/Actors/Nothing.atr");
        support::log_capture log;
        // With neither a target nor a backup to start from, save refuses before writing anything.
        EXPECT_FALSE(d->save(target, true));
        EXPECT_TRUE(log.contains("Failed to back up file " + target + "! Not saving changes to this file.\n"));
        EXPECT_FALSE(log.contains("Saving " + target + "\n"));
        EXPECT_FALSE(has("Data/Actors/Nothing.atr"));
    }
    {
        SCOPED_TRACE("a backup but no file: the save goes ahead");
        put("Data/Actors/New.atr.editorbak", file);
        EXPECT_TRUE(d->save(real("Data/Actors/New.atr"), true));
        EXPECT_EQ(get("Data/Actors/New.atr"), support::atr_file(crate_root({leaf("VERSION", u32le(2))})));
    }
    {
        SCOPED_TRACE("the target is a directory");
        fs::create_directories(root() / "Data/Actors/Dir.atr");
        put("Data/Actors/Dir.atr.editorbak", file);
        support::log_capture log;
        EXPECT_FALSE(d->save(real("Data/Actors/Dir.atr"), true));
        // The byte count in the message is file.size(), because the edited root is the same length
        // as the original.
        EXPECT_TRUE(log.contains("Failed to write " + std::to_string(file.size()) + " bytes to file " +
                                 real("Data/Actors/Dir.atr") + "\n"));
        EXPECT_TRUE(fs::is_directory(root() / "Data/Actors/Dir.atr"));
    }
    {
        // A name so long that no temporary file can be made beside it.
        SCOPED_TRACE("the target cannot be replaced");
        // Name is 244 characters; its .editorbak name is 254.
        const std::string name = std::string(240, 'L') + ".atr";
        put("Data/Actors/" + name, file);
        put("Data/Actors/" + name + ".editorbak", file);
        support::log_capture log;
        EXPECT_FALSE(d->save(real("Data/Actors/" + name), true));
        EXPECT_TRUE(log.contains("Failed to modify " + real("Data/Actors/" + name) + "\n"));
        EXPECT_EQ(get("Data/Actors/" + name), file);
    }
    {
        SCOPED_TRACE("the backup cannot be written");
        // Two characters longer, so the backup name is 256 characters, and opening it fails before
        // the target is touched.
        const std::string name = std::string(242, 'B') + ".atr";
        put("Data/Actors/" + name, file);
        support::log_capture log;
        EXPECT_FALSE(d->save(real("Data/Actors/" + name), true));
        EXPECT_TRUE(log.contains("Failed to open backup file " + real("Data/Actors/" + name) +
                                 ".editorbak for writing! Not saving changes to this file.\n"));
        EXPECT_EQ(get("Data/Actors/" + name), file);
    }
    {
        SCOPED_TRACE("the root cannot be written");
        // 300 bytes do not fit the child's one-byte size field, so writing the root fails and the
        // file is left unchanged.
        d->root->children[0]->payload->bytes.assign(300, 0);  // too big for a 0x4B header
        fs::remove(root() / "Data/Actors/Crate.ATR.editorbak");
        support::log_capture log;
        EXPECT_FALSE(d->save(d->file_path, true));
        EXPECT_TRUE(log.contains("Block size too large for header format and I don't know how to resize it!\n"));
        EXPECT_EQ(get("Data/Actors/Crate.ATR"), file);
    }
    // No temporary file is left behind by any of these.
    for (const std::string& n : names_in("Data/Actors"))
        EXPECT_EQ(n.find(".zvtmp"), std::string::npos) << n;
}

TEST_F(ActorDefinitionTest, PathsThatClimbOutOfTheGameDataAreRefused)
{
    const bytes outside_atr = support::atr_file(crate_root({leaf("ACTOR_CODE", c_string("Outside"))}));
    {
        // tmp() lies outside the game data root; the file is written there to see whether a
        // climbing path reaches it.
        std::ofstream out(tmp() / "Secret.atr", std::ios::binary);
        out.write(reinterpret_cast<const char*>(outside_atr.data()), static_cast<std::streamsize>(outside_atr.size()));
    }
    const std::string refused_line = "WARNING: Refusing path outside the game data directory: ";
    {
        SCOPED_TRACE("loading");
        // "Y:\..\" climbs above the data root; the load is refused with a single warning.
        const std::string key = resolve_game_path("Y:\\..\\Secret.atr");
        support::log_capture log;
        EXPECT_EQ(m_cache.get(key, false), nullptr);
        EXPECT_EQ(count_of(log.messages(), refused_line + key + "\n"), 1u);
    }
    {
        SCOPED_TRACE("mesh and nested instance paths");
        fs::create_directories(tmp() / "Meshes");
        { std::ofstream(tmp() / "Meshes" / "m.msh", std::ios::binary).write("\0\0\0\0", 4); }
        { std::ofstream(tmp() / "out.ati", std::ios::binary) << std::string("\0ati", 4); }
        support::log_capture log;
        std::shared_ptr<actor_definition> d = load_crate(support::atr_file(crate_root({
            leaf("ACTOR_MESH", support::path_payload("Y:\\Data\\..\\..\\Meshes\\M.msh")),
            leaf("ACTORINSTANCES", support::path_payload("Y:\\..\\Out.ati")),
        })));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->mesh, nullptr);
        EXPECT_TRUE(d->nested_instances.empty());
        // Mesh and nested instance paths are checked with the same rule as the definition itself,
        // each logged once.
        EXPECT_EQ(count_of(log.messages(), refused_line + resolve_game_path("Y:\\Data\\..\\..\\Meshes\\M.msh") + "\n"), 1u);
        EXPECT_EQ(count_of(log.messages(), refused_line + resolve_game_path("Y:\\..\\Out.ati") + "\n"), 1u);
    }
    {
        SCOPED_TRACE("saving");
        // Crate was loaded in the previous block, so this get is a cache hit and reads nothing
        // new.
        std::shared_ptr<actor_definition> d = m_cache.get(crate_key(), false);
        ASSERT_NE(d, nullptr);
        const std::string target = resolve_game_path("Y:\\..\\Secret.atr");
        support::log_capture log;
        EXPECT_FALSE(d->save(target, true));
        // Exactly one refusal line of any kind, so save refuses once and stops there: no backup is
        // attempted and nothing else is logged.
        std::size_t refusals = 0;
        for (const std::string& line : log.messages())
            refusals += line.rfind(refused_line, 0) == 0 ? 1 : 0;
        EXPECT_EQ(refusals, 1u);
        EXPECT_EQ(count_of(log.messages(), refused_line + target + "\n"), 1u);
        EXPECT_FALSE(fs::exists(tmp() / "Secret.atr.editorbak"));
        // The resolved key is lower case, so a write would have landed at this name.
        EXPECT_FALSE(fs::exists(tmp() / "secret.atr"));
        std::ifstream in(tmp() / "Secret.atr", std::ios::binary);
        // The outside file must still hold exactly what was written to it.
        EXPECT_EQ(bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), outside_atr);
    }
}
