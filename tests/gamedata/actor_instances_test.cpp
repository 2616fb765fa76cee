/*
 * Checks how actor instance (ATI) files are loaded, paired with their actor definitions, edited
 * and saved, and also checks actor variable lists and the lies_under check. Most tests write bytes
 * into the fixture's data tree with put, load them through load(), inspect the parsed blocks and
 * instances, and then save. A save is checked either byte for byte against on_disk() or by
 * reloading into a second actor_instances_file that shares m_cache. SetUp places the two ATR
 * definitions that placements link to: Crate carries an ACTOR_CODE, and Barrel carries a HEALTH
 * global variable of 10.
 */
#include "gamedata/actor_instances.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_variables.h"
#include "gamedata/game_path.h"
#include "gamedata/instance_editing.h"
#include "writer/game_file_writer.h"
#include "support/log_capture.h"
#include "support/game_data_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using support::bytes;
using support::c_string;
using support::cat;
using support::f32s;
using support::u16le;
using support::u32le;
using support::actor;
using support::count_of;
using support::leaf;
using support::variables;

namespace
{
const std::string crate_game_path = "Y:\\Data\\Actors\\Crate.atr";
const std::string barrel_game_path = "Y:\\Data\\Actors\\Barrel.atr";

// Level.ATI under Data/Levels, placing actors whose ATR files are Crate.ATR and Barrel.Atr.
class ActorInstancesTest : public support::game_data_test
{
protected:
    void SetUp() override
    {
        support::game_data_test::SetUp();
        put("Data/Actors/Crate.ATR",
            support::atr_file(actor(crate_game_path, {leaf("ACTOR_CODE", c_string("Crate"))})));
        put("Data/Actors/Barrel.Atr",
            support::atr_file(actor(barrel_game_path, {variables({leaf("HEALTH", u32le(10))})})));
    }

    // The resolved key serves as the load path, as f.path after loading and inside the expected
    // log lines.
    std::string ati_key() const { return resolve_game_path("Y:\\Data\\Levels\\Level.ati"); }

    // Writes Level.ATI and loads it as the ATR loader would.
    actor_instances_file& load(const bytes& content)
    {
        // Each call overwrites Level.ATI, so loops can reuse one fixture for many byte layouts.
        put("Data/Levels/Level.ATI", content);
        // Each call replaces the previous object, so a reference returned by an earlier load must
        // not be kept past the next call; the loops rebind theirs on every pass.
        m_file = std::make_unique<actor_instances_file>();
        // The cache must be set before load, because that is where instances find their
        // definitions.
        m_file->cache = &m_cache;
        // This is EXPECT rather than ASSERT, so a failed load still returns the object for the
        // caller to inspect.
        EXPECT_TRUE(m_file->load(ati_key()));
        return *m_file;
    }
    // Raw file bytes, for byte-for-byte comparison after a save.
    bytes on_disk() const { return get("Data/Levels/Level.ATI"); }

    // Declared before m_file, so the cache is destroyed after the instances file that points into
    // it.
    actor_definition_cache m_cache;
    std::unique_ptr<actor_instances_file> m_file;
};

}  // namespace

TEST_F(ActorInstancesTest, HandWrittenFileLoadsItsPlacement)
{
    // The ACTOR payload of 66 bytes is the 26-byte length-prefixed path (0x18 = 24 characters plus
    // a terminator), plus the ID child (8 bytes), plus POS (8 bytes of header and 12 of floats),
    // plus PATHID (12 bytes): 26 + 8 + 20 + 12 = 66.
    const bytes file = {
        0x07, 'a', 't', 'i',
        0x82, 0x00, 0x42, 0x00, 0x05, 'A', 'C', 'T', 'O', 'R', 0x00,  // ACTOR, 66-byte payload
        0x18, 'Y', ':', '\\', 'D', 'a', 't', 'a', '\\', 'A', 'c', 't', 'o', 'r', 's', '\\',
        'C', 'r', 'a', 't', 'e', '.', 'a', 't', 'r', 0x00,              // post-header string
        0x45, 0x01, 0x01, 0x02, 'I', 'D', 0x00, 0x07,                  // ID 7
        0x4A, 0x01, 0x0C, 0x03, 'P', 'O', 'S', 0x00,
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // POS 1, 2, 3
        0x4B, 0x01, 0x01, 0x06, 'P', 'A', 'T', 'H', 'I', 'D', 0x00, 0x04,      // PATHID 4
    };
    actor_instances_file& f = load(file);
    EXPECT_EQ(f.header, (std::array<std::uint8_t, 4>{0x07, 'a', 't', 'i'}));
    ASSERT_EQ(f.instances.size(), 1u);
    const actor_instance& i = *f.instances[0];
    EXPECT_EQ(i.atr_path, crate_game_path);
    EXPECT_EQ(i.id, 7u);
    EXPECT_EQ(i.position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(i.path_id, 4u);
    // A placement without a NAME child leaves the name empty.
    EXPECT_EQ(i.name[0], '\0');
    // Without an ACTOR_VARIABLES child there is no local list, so the result is null rather than
    // empty.
    EXPECT_EQ(i.local_variables(), nullptr);
    EXPECT_EQ(i.link->definition->actor_code, "Crate");
    // An untouched file saves back to exactly the bytes it was read from.
    ASSERT_TRUE(f.save(f.path));
    EXPECT_EQ(on_disk(), file);
}

TEST_F(ActorInstancesTest, LoadPairsInstancesWithTheirBlocks)
{
    // Capturing starts before load, so the "ATI:" line that load writes first is caught.
    support::log_capture log;
    // The PATH container and the placement of a missing ATR are kept as blocks but give no
    // instance. The instances therefore record block indices 0, 3 and 4, not 0, 1 and 2.
    actor_instances_file& f = load(support::ati_file({
        support::placement(crate_game_path, 1, "CrateA", 1, 2, 3),
        support::named_container("PATH", "path0", {leaf("NODE", {1, 2})}),
        support::placement("Y:\\Data\\Actors\\Missing.atr", 2, "Ghost"),
        support::placement(barrel_game_path, 3, "Barrel", 0, 0, 0,
                           {variables({leaf("HEALTH", u32le(3))})}),
        support::placement("Y:\\DATA\\ACTORS\\CRATE.ATR", 4, "CrateB"),
    }));
    EXPECT_TRUE(log.contains("ATI: " + ati_key() + "\n"));
    EXPECT_EQ(f.path, ati_key());
    ASSERT_EQ(f.blocks.size(), 5u);
    ASSERT_EQ(f.instances.size(), 3u);
    EXPECT_EQ(f.instances[0]->block_index, 0);
    EXPECT_EQ(f.instances[1]->block_index, 3);
    EXPECT_EQ(f.instances[2]->block_index, 4);
    EXPECT_EQ(std::string(f.instances[1]->name), "Barrel");
    EXPECT_EQ(f.instances[2]->atr_path, "Y:\\DATA\\ACTORS\\CRATE.ATR");
    EXPECT_EQ(f.instances[0]->link->definition, f.instances[2]->link->definition);
    EXPECT_EQ(f.instances[0]->owner, &f);
    EXPECT_EQ(f.instances[0]->link->instance, f.instances[0].get());
    // Each definition appears once, as a resolved path: CrateB adds no second crate entry, and the
    // missing actor adds nothing.
    EXPECT_EQ(f.used_paths, (std::vector<std::string>{resolve_game_path(crate_game_path), resolve_game_path(barrel_game_path)}));
    // Barrel's locals come from its own ACTOR_VARIABLES block (HEALTH 3). Its globals come from
    // the definition (HEALTH 10).
    ASSERT_NE(f.instances[1]->local_variables(), nullptr);
    EXPECT_EQ(f.instances[1]->local_variables()->variables.size(), 1u);
    ASSERT_NE(f.instances[1]->global_variables(), nullptr);
    EXPECT_EQ(f.instances[1]->global_variables()->variables[0]->payload->bytes, u32le(10));
    // The Crate definition has no variables block, so its instances have no globals.
    EXPECT_EQ(f.instances[0]->global_variables(), nullptr);
    EXPECT_TRUE(log.contains("The file was " + resolve_game_path("Y:\\Data\\Actors\\Missing.atr") + "\n"));
}

TEST_F(ActorInstancesTest, HeaderFailures)
{
    struct
    {
        const char* what;
        bytes file;
        std::string message;
    } const cases[] = {
        {"empty", {}, "Unable to read header.\n"},
        {"one byte", {0}, "Unable to read header.\n"},
        {"two bytes", {0, 'a'}, "Unable to read header.\n"},
        {"three bytes", {0, 'a', 't'}, "Incorrect header, not actor instances file.\n"},
        {"capitals", {0, 'A', 'T', 'I'}, "Incorrect header, not actor instances file.\n"},
        {"an ATR file", {0, 'a', 't', 'r'}, "Incorrect header, not actor instances file.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        put("Data/Levels/Level.ATI", c.file);
        actor_instances_file f;
        f.cache = &m_cache;
        support::log_capture log;
        EXPECT_FALSE(f.load(ati_key()));
        // Exactly two lines are logged, in this order: the file's ATI line, then the reason.
        EXPECT_EQ(log.messages(), (std::vector<std::string>{"ATI: " + ati_key() + "\n", c.message}));
    }
    {
        // A file that does not exist fails earlier, with a different message. Only that message is
        // checked.
        SCOPED_TRACE("missing");
        actor_instances_file f;
        f.cache = &m_cache;
        support::log_capture log;
        const std::string missing = resolve_game_path("Y:\\Data\\Levels\\None.ati");
        EXPECT_FALSE(f.load(missing));
        EXPECT_TRUE(log.contains("Unable to open file at path: " + missing + "\n"));
    }
    {
        // Four header bytes and nothing else form a valid file with no blocks.
        SCOPED_TRACE("the header alone");
        actor_instances_file& f = load({0, 'a', 't', 'i'});
        EXPECT_TRUE(f.blocks.empty());
        EXPECT_TRUE(f.instances.empty());
    }
}

// The lone 0x4E byte becomes a block with a null payload. Reading goes on after it, so the second
// placement still pairs, with block index 2.
TEST_F(ActorInstancesTest, UnreadableBlockLoadsButTheFileNeverSaves)
{
    const bytes file = support::ati_file({
        support::placement(crate_game_path, 1, "Crate"),
        {0x4E},
        support::placement(crate_game_path, 2, "Crate2"),
    });
    actor_instances_file& f = load(file);
    ASSERT_EQ(f.blocks.size(), 3u);
    EXPECT_EQ(f.blocks[1]->payload, nullptr);
    ASSERT_EQ(f.instances.size(), 2u);
    EXPECT_EQ(f.instances[1]->block_index, 2);

    f.instances[0]->position = {5, 5, 5};
    support::log_capture log;
    // One block that cannot be written fails the whole save, and disk keeps the old bytes even
    // though an instance was edited.
    EXPECT_FALSE(f.save(f.path));
    EXPECT_TRUE(log.contains("Failed to save block 1\n"));
    EXPECT_EQ(on_disk(), file);
}

TEST_F(ActorInstancesTest, LastBlockCutShortIsUnreadableAndTheFileNeverSaves)
{
    // The last placement's payload is one byte short of its size field: reading it would take the
    // end byte, which is no part of the file, and a save would add a 0xFF to the file.
    bytes last = support::placement(crate_game_path, 2, "Crate2");
    // Dropping the final byte leaves the last placement one byte short of its size field.
    last.pop_back();
    const bytes file = cat({support::ati_file({support::placement(crate_game_path, 1, "Crate")}), last});
    support::log_capture log;
    actor_instances_file& f = load(file);
    EXPECT_TRUE(log.contains("Block ACTOR runs past the end of the file.\n"));
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[1]->payload, nullptr);
    // Only the first placement yields an instance; the cut-short block stays as a block with a
    // null payload.
    EXPECT_EQ(f.instances.size(), 1u);
    EXPECT_FALSE(f.save(f.path));
    EXPECT_EQ(on_disk(), file);
}

TEST_F(ActorInstancesTest, BlockDeclaringMoreThanTheFileHoldsIsLoggedWithTheFile)
{
    // An ID block whose size field says 9 bytes where the file has 2 left.
    const bytes head = support::ati_file({support::placement(crate_game_path, 1, "Crate")});
    // After the ID name only 0x07 and 0x08 remain, which is two bytes against the declared nine.
    const bytes file = cat({head, {0x45, 0x01, 0x09, 0x02, 'I', 'D', 0, 0x07, 0x08}});
    support::log_capture log;
    actor_instances_file& f = load(file);
    // The offset in the warning is that of the ID block's first byte, which is the length of
    // everything before it.
    EXPECT_TRUE(log.contains("WARNING: " + ati_key() + ": block \"ID\" at offset " + std::to_string(head.size()) +
                             " declares 9 bytes, 2 left\n"));
    // Reading goes on after the name, so the two bytes left make blocks of their own.
    ASSERT_GE(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[1]->payload, nullptr);
    EXPECT_EQ(f.instances.size(), 1u);
    EXPECT_FALSE(f.save(f.path));
    EXPECT_EQ(on_disk(), file);
}

TEST_F(ActorInstancesTest, ValuesAreWrittenIntoTheirBlocks)
{
    const bytes name_payload = c_string("LongName");
    actor_instances_file& f = load(support::ati_file({
        actor(crate_game_path, {support::id_child(1), leaf("NAME", name_payload), support::vec3_child("POS", 0, 0, 0),
                                support::vec3_child("ROT", 0, 0, 0), support::vec3_child("SCALE", 1, 1, 1),
                                leaf("PATHID", {}), leaf("MODES", {1, 2})}),
        actor(crate_game_path, {support::id_child(2)}),
        actor(crate_game_path, {support::id_child(3)}),
        actor(crate_game_path, {leaf("ID", u32le(9), 0x45)}),
    }));
    ASSERT_EQ(f.instances.size(), 4u);
    actor_instance& a = *f.instances[0];
    // An empty PATHID payload reads as 255.
    EXPECT_EQ(a.path_id, 255u);  // empty PATHID
    EXPECT_EQ(f.instances[3]->id, no_id);
    f.instances[3]->id = 12;
    a.position = {1, 2, 3};
    a.rotation = {90, 0, -90};
    a.scale = {2, 2, 2};
    // "Short\0" takes 6 of the 9 payload bytes. The write covers the start and keeps the length,
    // so the tail of "LongName\0" is left: bytes 6 to 8 are 'm', 'e' and 0.
    std::strcpy(a.name, "Short");
    // Both values exceed one byte. 300 is 0x012C and is saved little-endian as 2C 01; 500 is
    // 0x01F4 and is saved as F4 01.
    f.instances[1]->id = 300;
    f.instances[2]->id = 500;
    ASSERT_TRUE(f.save(f.path));

    // A separate object reloads the saved file, so the checks see only what reached disk.
    actor_instances_file back;
    back.cache = &m_cache;
    ASSERT_TRUE(back.load(ati_key()));
    ASSERT_EQ(back.blocks.size(), 4u);
    const block& first = *back.blocks[0];
    EXPECT_EQ(first.children[0]->payload->bytes, bytes{1});
    EXPECT_EQ(first.children[1]->payload->bytes, cat({c_string("Short"), {'m', 'e', 0}}));
    EXPECT_EQ(first.children[2]->payload->bytes, (bytes{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40}));
    EXPECT_EQ(first.children[3]->payload->bytes, f32s({90, 0, -90}));
    EXPECT_EQ(first.children[4]->payload->bytes, f32s({2, 2, 2}));
    // The PATHID payload that was empty now holds one byte, 0xFF, the 255 it was read as.
    EXPECT_EQ(first.children[5]->payload->bytes, bytes{0xFF});
    // MODES is not a known value, so its bytes pass through untouched.
    EXPECT_EQ(first.children[6]->payload->bytes, (bytes{1, 2}));
    EXPECT_EQ(back.blocks[3]->children[0]->payload->bytes, u32le(9));  // a 4-byte ID is left alone
    EXPECT_EQ(std::string(back.instances[0]->name), "Short");

    const block& id300 = *back.blocks[1]->children[0];
    EXPECT_EQ(id300.header_type, 0x45);
    EXPECT_EQ(id300.payload->bytes, (bytes{0x2C, 0x01}));
    const block& id500 = *back.blocks[2]->children[0];
    EXPECT_EQ(id500.header_type, 0x46);
    EXPECT_EQ(id500.payload->bytes, (bytes{0xF4, 0x01}));
    EXPECT_EQ(back.instances[2]->id, 500u);
}

TEST_F(ActorInstancesTest, NamesAreCutTo254CharactersButAnUnchangedLongNameSavesWhole)
{
    const std::string long_name(300, 'n');
    // A 16-bit size field: the name does not fit in one byte.
    const bytes file = support::ati_file(
        {actor(crate_game_path, {support::id_child(1), support::block(0x81, "NAME", c_string(long_name))})});
    actor_instances_file& f = load(file);
    ASSERT_EQ(f.instances.size(), 1u);
    // The instance keeps only the first 254 characters.
    EXPECT_EQ(std::string(f.instances[0]->name), long_name.substr(0, 254));

    ASSERT_TRUE(f.save(f.path));
    // An unchanged name writes back the full 300-character payload, not the truncated copy.
    EXPECT_EQ(on_disk(), file);

    // A rename is written (over the start of the old text, as every payload write is).
    std::strcpy(f.instances[0]->name, "Renamed");
    ASSERT_TRUE(f.save(f.path));
    actor_instances_file back;
    back.cache = &m_cache;
    ASSERT_TRUE(back.load(ati_key()));
    ASSERT_EQ(back.instances.size(), 1u);
    EXPECT_EQ(std::string(back.instances[0]->name), "Renamed");
}

TEST_F(ActorInstancesTest, ActorBlockWithoutPostHeaderStringHasNoInstanceAndSavesAsRead)
{
    // This ACTOR block has an ID child but no post-header string.
    const bytes odd = support::block(0x42, "ACTOR", support::id_child(5), 1);
    const bytes file = support::ati_file({odd, support::placement(crate_game_path, 1, "Crate")});
    actor_instances_file& f = load(file);
    ASSERT_EQ(f.instances.size(), 1u);
    // The odd block yields no instance, so the real placement pairs with block 1.
    EXPECT_EQ(f.instances[0]->block_index, 1);
    EXPECT_EQ(f.blocks[0]->post_header_string, "");
    ASSERT_TRUE(f.save(f.path));
    EXPECT_EQ(on_disk(), file);
}

// A vector payload shorter than 12 bytes yields whole floats only, and missing components stay 0.
// Six bytes give one float, and eleven bytes give two. The short bytes are saved unchanged until
// the field is edited; after that all 12 bytes are written.
TEST_F(ActorInstancesTest, ShortVectorPayloadsTakeWhatTheyHoldAndStayUntilChanged)
{
    struct
    {
        const char* what;
        std::string name;
        bytes payload;
        std::array<float, 3> expected;
    } const cases[] = {
        {"empty POS", "POS", {}, {0, 0, 0}},
        {"POS of two floats", "POS", f32s({4, 5}), {4, 5, 0}},
        {"ROT of one float and a half", "ROT", cat({f32s({7}), {1, 2}}), {7, 0, 0}},
        {"SCALE of eleven bytes", "SCALE", cat({f32s({1, 2}), {0, 0, 0}}), {1, 2, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the backup that the previous pass's save left, so each pass starts with the same
        // files on disk.
        std::filesystem::remove(root() / "Data/Levels/Level.ATI.editorbak");
        const bytes file = support::ati_file({actor(crate_game_path, {support::id_child(1), leaf(c.name, c.payload, 0x4A)})});
        actor_instances_file& f = load(file);
        ASSERT_EQ(f.instances.size(), 1u);
        actor_instance& i = *f.instances[0];
        // Picks the instance field that matches the leaf's name. The leaf is children[1], after
        // the ID.
        std::array<float, 3>& field = c.name == "POS" ? i.position : c.name == "ROT" ? i.rotation : i.scale;
        EXPECT_EQ(field, c.expected);
        ASSERT_TRUE(f.save(f.path));
        EXPECT_EQ(on_disk(), file);

        field = {9, 9, 9};
        ASSERT_TRUE(f.save(f.path));
        actor_instances_file back;
        back.cache = &m_cache;
        ASSERT_TRUE(back.load(ati_key()));
        // The edited payload now holds all three floats, 12 bytes, whatever its length was before.
        EXPECT_EQ(back.blocks[0]->children[1]->payload->bytes, f32s({9, 9, 9}));
    }
}

TEST_F(ActorInstancesTest, LocalVariablesAreSavedFromTheList)
{
    actor_instances_file& f = load(support::ati_file({support::placement(
        barrel_game_path, 1, "Barrel", 0, 0, 0, {variables({leaf("HEALTH", u32le(3)), leaf("SPINZ", u32le(6))})})}));
    ASSERT_EQ(f.instances.size(), 1u);
    actor_variables* locals = f.instances[0]->local_variables();
    ASSERT_NE(locals, nullptr);
    // SPINZ in the local list also sets spin_z.
    EXPECT_EQ(locals->spin_z, 6u);
    // The save writes the list's variable blocks, so editing a payload in place is enough.
    locals->variables[0]->payload->bytes = u32le(99);
    // The sidebar's "Add" copies a global variable into the local list.
    locals->add_copy(*f.instances[0]->global_variables()->variables[0]);
    ASSERT_TRUE(f.save(f.path));

    actor_instances_file back;
    back.cache = &m_cache;
    ASSERT_TRUE(back.load(ati_key()));
    actor_variables* saved = back.instances[0]->local_variables();
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->variables.size(), 3u);
    EXPECT_EQ(saved->variables[0]->payload->bytes, u32le(99));
    EXPECT_EQ(saved->variables[2]->name, "HEALTH");
    EXPECT_EQ(saved->variables[2]->payload->bytes, u32le(10));
}

// The local list holds the variable blocks read from the file, not a second copy of them, also after
// a save; the ACTOR_VARIABLES block gets them back whenever it is written: an unchanged save is byte
// for byte, an edit reaches both the save and a duplicate made before it.
TEST_F(ActorInstancesTest, LocalListHoldsTheOnlyCopyOfTheVariablesAndWritesThemBack)
{
    const bytes file = support::ati_file({support::placement(
        barrel_game_path, 1, "Barrel", 0, 0, 0, {variables({leaf("HEALTH", u32le(3)), leaf("SPINZ", u32le(6))})})});
    actor_instances_file& f = load(file);
    ASSERT_EQ(f.instances.size(), 1u);
    actor_variables* locals = f.instances[0]->local_variables();
    ASSERT_NE(locals, nullptr);
    ASSERT_EQ(locals->variables.size(), 2u);
    // After load and after each save, the ACTOR_VARIABLES child must have no children, because its
    // variables live only in the local list.
    const auto variables_block_holds_no_copy = [&f] {
        for (const std::unique_ptr<block>& child : f.blocks[0]->children)
        {
            if (child->block_type == block_types::actor_variables)
            {
                EXPECT_TRUE(child->children.empty());
            }
        }
    };
    variables_block_holds_no_copy();
    ASSERT_TRUE(f.save(f.path));
    EXPECT_EQ(on_disk(), file);
    variables_block_holds_no_copy();
    // A second save must produce the same bytes, which shows the first save left the blocks in a
    // writable state.
    ASSERT_TRUE(f.save(f.path));  // and again, from the blocks the first save put back
    EXPECT_EQ(on_disk(), file);

    f.instances[0]->local_variables()->variables[0]->payload->bytes = u32le(77);
    // The edit made before duplicating shows up in the copy.
    actor_instance* copy = duplicate_actor_instance(&f, f.instances[0].get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->local_variables(), nullptr);
    ASSERT_EQ(copy->local_variables()->variables.size(), 2u);
    EXPECT_EQ(copy->local_variables()->variables[0]->payload->bytes, u32le(77));
    // The copy owns separate variable objects; it does not share the original's.
    EXPECT_NE(copy->local_variables()->variables[0].get(), f.instances[0]->local_variables()->variables[0].get());
    ASSERT_TRUE(f.save(f.path));

    actor_instances_file back;
    back.cache = &m_cache;
    ASSERT_TRUE(back.load(ati_key()));
    ASSERT_EQ(back.instances.size(), 2u);
    // Both the original and the duplicate come back with the edited HEALTH and the untouched
    // SPINZ.
    for (const std::unique_ptr<actor_instance>& i : back.instances)
    {
        ASSERT_NE(i->local_variables(), nullptr);
        ASSERT_EQ(i->local_variables()->variables.size(), 2u);
        EXPECT_EQ(i->local_variables()->variables[0]->payload->bytes, u32le(77));
        EXPECT_EQ(i->local_variables()->spin_z, 6u);
    }
}

TEST_F(ActorInstancesTest, PartlyReadableLocalVariablesAreWrittenBackAsRead)
{
    // Between HEALTH and SPINZ sit three bytes that cannot be read as a block, so reading stops
    // after HEALTH.
    const bytes vars = variables({leaf("HEALTH", u32le(3))}, cat({{0x4E, 0x01, 0x02}, leaf("SPINZ", u32le(6))}));
    const bytes file = support::ati_file({support::placement(barrel_game_path, 1, "Barrel", 0, 0, 0, {vars})});
    support::log_capture log;
    actor_instances_file& f = load(file);
    ASSERT_EQ(f.instances.size(), 1u);
    // Each message must appear exactly once for the single damaged list.
    EXPECT_EQ(count_of(log.messages(), "Unable to load actor variables.\n"), 1u);
    EXPECT_EQ(count_of(log.messages(),
                       "WARNING: Only part of the actor variables of Barrel could be read; changes to them will "
                       "not be saved.\n"),
              1u);
    actor_variables* locals = f.instances[0]->local_variables();
    ASSERT_NE(locals, nullptr);
    ASSERT_EQ(locals->variables.size(), 1u);

    // Because the list was only partly read, this edit is dropped and the save keeps the original
    // bytes.
    locals->variables[0]->payload->bytes = u32le(42);
    ASSERT_TRUE(f.save(f.path));
    EXPECT_EQ(on_disk(), file);
}

TEST_F(ActorInstancesTest, BlocksStayPairedAfterAPathBlockAndAMissingActor)
{
    actor_instances_file& f = load(support::ati_file({
        support::named_container("PATH", "p", {leaf("NODE", {0})}),
        support::placement("Y:\\Data\\Actors\\Missing.atr", 7, "Ghost", 7, 7, 7),
        support::placement(crate_game_path, 1, "Crate", 1, 1, 1),
    }));
    ASSERT_EQ(f.instances.size(), 1u);
    EXPECT_EQ(f.instances[0]->block_index, 2);
    f.instances[0]->position = {4, 5, 6};
    // The edit lands in block 2, and every other block, including the missing actor's, is written
    // as read.
    ASSERT_TRUE(f.save(f.path));
    EXPECT_EQ(on_disk(), support::ati_file({
                             support::named_container("PATH", "p", {leaf("NODE", {0})}),
                             support::placement("Y:\\Data\\Actors\\Missing.atr", 7, "Ghost", 7, 7, 7),
                             support::placement(crate_game_path, 1, "Crate", 4, 5, 6),
                         }));
}

TEST_F(ActorInstancesTest, SaveSavesEachUsedActorOnceAfterItsBackup)
{
    // Small blocks keep the log short enough to hold every line of the save.
    actor_instances_file& f = load(support::ati_file({
        actor(crate_game_path, {support::id_child(1)}),
        actor("Y:\\DATA\\actors\\crate.ATR", {support::id_child(2)}),
        actor(crate_game_path, {support::id_child(3)}),
    }));
    const std::string crate_key = resolve_game_path(crate_game_path);
    support::log_capture log;
    // Three placements in two spellings of one crate must still save that definition only once.
    ASSERT_TRUE(f.save(f.path));
    const std::vector<std::string> lines = log.messages();
    EXPECT_EQ(count_of(lines, "Saving " + crate_key + "\n"), 1u);
    EXPECT_EQ(count_of(lines, "Saving backup file " + real("Data/Actors/Crate.ATR") + ".editorbak\n"), 1u);
    EXPECT_EQ(count_of(lines, "Successfully saved " + ati_key() + "\n"), 1u);
    const auto backup_line = std::find(lines.begin(), lines.end(), "Saving backup file " + real("Data/Actors/Crate.ATR") + ".editorbak\n");
    const auto save_line = std::find(lines.begin(), lines.end(), "Saving " + crate_key + "\n");
    // The ATR backup is logged before that ATR is saved.
    EXPECT_LT(backup_line, save_line);
    EXPECT_TRUE(has("Data/Actors/Crate.ATR.editorbak"));
    EXPECT_TRUE(has("Data/Levels/Level.ATI.editorbak"));
    // Barrel is loaded by SetUp, but because no placement here uses it, it gets no backup.
    EXPECT_FALSE(has("Data/Actors/Barrel.Atr.editorbak"));  // not used by this file
}

TEST_F(ActorInstancesTest, FailedSaveSavesNoUsedActor)
{
    actor_instances_file& f = load(support::ati_file({actor(crate_game_path, {support::id_child(1)})}));
    // 256 bytes do not fit this ID's header, so the instances file cannot be written. Setting id
    // to 0xFFFF marks the instance as edited.
    f.blocks[0]->children[0]->payload->bytes.assign(256, 0);  // too big for the ID's 0x45 header
    f.instances[0]->id = 0xFFFF;
    EXPECT_FALSE(f.save(f.path));
    // With the instances file unsaved, its used actors are not saved either, so no crate backup
    // appears.
    EXPECT_FALSE(has("Data/Actors/Crate.ATR.editorbak"));
}

// The result is one more than the IDs read from the first ID child of each ACTOR block: 4 and 9
// give 10, and 383 gives 384. An empty file gives 1. A 4-byte ID counts as 0. Other containers do
// not count. 65535 + 1 wraps to 0 in 16 bits.
TEST_F(ActorInstancesTest, NextActorIdReadsTheFirstIdOfEachActorBlock)
{
    struct
    {
        const char* what;
        std::vector<bytes> blocks;
        std::uint16_t expected;
    } const cases[] = {
        {"no blocks", {}, 1},
        {"one-byte ids", {actor(crate_game_path, {support::id_child(4)}), actor(crate_game_path, {support::id_child(9)})}, 10},
        {"two-byte id", {actor(crate_game_path, {support::id_child(383)})}, 384},
        {"only the first ID child counts", {actor(crate_game_path, {support::id_child(2), support::id_child(200)})}, 3},
        {"a 4-byte ID counts as 0", {actor(crate_game_path, {leaf("ID", u32le(1000))})}, 1},
        {"other blocks do not count", {support::named_container("PATH", "p", {support::id_child(50)})}, 1},
        {"65535 wraps to 0", {actor(crate_game_path, {leaf("ID", u16le(0xFFFF), 0x46)})}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        actor_instances_file& f = load(support::ati_file(c.blocks));
        EXPECT_EQ(f.next_actor_id(), c.expected);
    }
}

// Empty or one-byte input reads as an empty list that succeeded. A stray trailing byte is ignored.
// A block that cannot be read fails the read but keeps what came before it. A two-byte SPINY is
// listed but leaves spin_y at 0. The last SPINX read wins.
TEST(ActorVariablesTest, ReadTable)
{
    const bytes health = support::block(0x4B, "HEALTH", u32le(3));
    const bytes spiny_short = support::block(0x4B, "SPINY", {1, 2});
    const bytes spinx = support::block(0x4B, "SPINX", u32le(0x11223344));
    struct
    {
        const char* what;
        bytes payload;
        bool ok;
        std::size_t count;
        std::uint32_t spin_x;
        std::uint32_t spin_y;
    } const cases[] = {
        {"empty", {}, true, 0, 0, 0},
        {"one byte", {0x4B}, true, 0, 0, 0},
        {"a stray byte after the last", cat({health, spinx, {0x01}}), true, 2, 0x11223344, 0},
        {"the second cannot be read", cat({health, {0x4E, 0, 0}, spinx}), false, 1, 0, 0},
        {"a short SPINY leaves spin_y", cat({spiny_short}), true, 1, 0, 0},
        {"a later SPINX wins", cat({spinx, support::block(0x4B, "SPINX", u32le(5))}), true, 2, 5, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        byte_stream payload;
        payload.bytes = c.payload;
        payload.pos = 3;
        actor_variables list;
        EXPECT_EQ(list.read(payload), c.ok);
        EXPECT_EQ(list.variables.size(), c.count);
        EXPECT_EQ(list.spin_x, c.spin_x);
        EXPECT_EQ(list.spin_y, c.spin_y);
    }
}

// add_copy gives the local list its own block, so editing it leaves the global HEALTH at 3.
// Writing reproduces the read bytes exactly, an empty list writes nothing and succeeds, and a
// 256-byte payload makes the write fail.
TEST(ActorVariablesTest, WriteAndIndependentCopies)
{
    byte_stream payload;
    payload.bytes = cat({support::block(0x4B, "HEALTH", u32le(3)), support::block(0x4B, "TYPE", {1})});
    actor_variables globals;
    ASSERT_TRUE(globals.read(payload));

    actor_variables locals;
    locals.add_copy(*globals.variables[0]);
    locals.variables[0]->payload->bytes = u32le(8);
    EXPECT_EQ(globals.variables[0]->payload->bytes, u32le(3));

    byte_stream out;
    ASSERT_TRUE(globals.write(out));
    EXPECT_EQ(out.bytes, payload.bytes);
    byte_stream empty;
    EXPECT_TRUE(actor_variables().write(empty));
    EXPECT_TRUE(empty.bytes.empty());
    globals.variables[0]->payload->bytes.assign(256, 0);
    EXPECT_FALSE(globals.write(out));
}

// A level's own instances file lies under every actor whose files lead back to it on disk, whatever
// the names on the way: such an actor is a definition of its own (a copy or a hard link of the level's
// ATR file), or names the level's ATI file (or a hard link of it) from an instance file of its own,
// which is loaded apart from the level's. Actors whose files lead elsewhere do not.
TEST_F(ActorInstancesTest, TheLevelsOwnFilesLieUnderEveryActorWhoseFilesReachThemOnDisk)
{
    // Builds an ATR with an ACTOR_CODE and, when instances is not empty, an ACTORINSTANCES child
    // naming that instance file.
    const auto atr = [](const std::string& game_path, const std::string& instances) {
        std::vector<bytes> children = {leaf("ACTOR_CODE", c_string("Thing"))};
        if (!instances.empty())
            children.push_back(leaf("ACTORINSTANCES", support::path_payload(instances)));
        return support::atr_file(actor(game_path, children));
    };
    const bytes level_atr = atr("Y:\\Data\\Levels\\Level.atr", "Y:\\Data\\Levels\\Level.ati");
    put("Data/Levels/Level.ATR", level_atr);
    put("Data/Levels/Level.ATI", support::ati_file({support::placement(crate_game_path, 1, "Crate")}));
    // The level definition loads its own instance file as its single nested_instances entry.
    const std::shared_ptr<actor_definition> level = m_cache.get(resolve_game_path("Y:\\Data\\Levels\\Level.atr"), true);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->nested_instances.size(), 1u);
    const actor_instances_file& own = *level->nested_instances[0];

    put("Data/Actors/Copy.atr", level_atr);
    // Hard links reach the level's files under other names.
    std::filesystem::create_hard_link(root() / "Data/Levels/Level.ATR", root() / "Data/Actors/Hard.atr");
    // A differently cased spelling of the level's ATI path.
    put("Data/Actors/Holder.atr", atr("Y:\\Data\\Actors\\Holder.atr", "Y:\\DATA\\levels\\LEVEL.ati"));
    std::filesystem::create_hard_link(root() / "Data/Levels/Level.ATI", root() / "Data/Actors/Linked.ati");
    put("Data/Actors/LinkHolder.atr", atr("Y:\\Data\\Actors\\LinkHolder.atr", "Y:\\Data\\Actors\\Linked.ati"));
    put("Data/Actors/Outer.atr", atr("Y:\\Data\\Actors\\Outer.atr", "Y:\\Data\\Actors\\Outer.ati"));
    // Outer's own instance file places Holder, so it reaches the level's ATI through Holder.
    put("Data/Actors/Outer.ati", support::ati_file({support::placement(crate_game_path, 1, "Crate"),
                                                    support::placement("Y:\\Data\\Actors\\Holder.atr", 2, "Holder")}));
    // Shelf has an instance file of its own with the same content as the level's, but it is a
    // different file, which is why it is expected not to lie under.
    put("Data/Actors/Shelf.atr", atr("Y:\\Data\\Actors\\Shelf.atr", "Y:\\Data\\Actors\\Shelf.ati"));
    put("Data/Actors/Shelf.ati", support::ati_file({support::placement(crate_game_path, 1, "Crate")}));

    const struct
    {
        const char* what;
        const char* game_path;
        bool lies_under;
    } cases[] = {
        {"a copy of the level's ATR file", "Y:\\Data\\Actors\\Copy.atr", true},
        {"a hard link of the level's ATR file", "Y:\\Data\\Actors\\Hard.atr", true},
        {"an actor naming the level's ATI file", "Y:\\Data\\Actors\\Holder.atr", true},
        {"an actor naming a hard link of the level's ATI file", "Y:\\Data\\Actors\\LinkHolder.atr", true},
        {"an actor placing such an actor", "Y:\\Data\\Actors\\Outer.atr", true},
        {"an actor the level places", crate_game_path.c_str(), false},
        {"an actor with an instance file of its own", "Y:\\Data\\Actors\\Shelf.atr", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<actor_definition> imported = m_cache.get(resolve_game_path(c.game_path), false);
        ASSERT_NE(imported, nullptr);
        // Each imported definition is a different object from level, so the answers cannot come
        // from comparing pointers.
        ASSERT_NE(imported, level);
        EXPECT_EQ(own.lies_under(*imported), c.lies_under);
        // The overload that is also given the level's file path must answer the same in every
        // case.
        EXPECT_EQ(own.lies_under(*imported, level->file_path), c.lies_under);
    }
}
