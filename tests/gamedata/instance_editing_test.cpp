/*
 * Exercises the editor's create, duplicate and delete operations on a loaded actor-instance file.
 * The tests check the blocks these operations build, where they insert them, the log lines they
 * emit, and what a save followed by a fresh reload then sees. Each test writes a level file from
 * blocks it assembles and loads it through a fixture whose definition cache resolves the crate
 * actor written in SetUp. Created instances take the ID one above the highest stored, are named
 * from the definition's key, and start at the origin with unit scale. Duplicates copy the source's
 * current in-memory state, and a failed operation must leave the block and instance lists
 * unchanged.
 */
#include "gamedata/instance_editing.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"
#include "writer/game_file_writer.h"
#include "support/log_capture.h"
#include "support/game_data_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <string>
#include <vector>

using support::bytes;
using support::c_string;
using support::cat;
using support::f32s;
using support::u16le;

namespace
{
// Game path of the crate actor. SetUp stores the file as Data/Actors/Crate.ATR, so the lookup has
// to find it even though the extension's case differs.
const std::string crate_game_path = "Y:\\Data\\Actors\\Crate.atr";

// Builds an ACTOR block for the crate holding the given children.
bytes actor(const std::vector<bytes>& children)
{
    return support::actor(crate_game_path, children);
}

// A PATH container that serves as a non-ACTOR block, which is what decides where new ACTOR blocks
// are inserted.
bytes path_block()
{
    return support::named_container("PATH", "path0", {support::block(0x4B, "NODE", {1})});
}

// Whether `expected` appears in `lines` in this order, other lines allowed between.
bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    auto at = lines.begin();
    for (const std::string& e : expected)
    {
        // The search resumes after the previous match, so each expected line must appear after the
        // one before it, and a repeated expected line needs its own separate match.
        at = std::find(at, lines.end(), e);
        if (at == lines.end())
            return false;
        ++at;
    }
    return true;
}

// Owns the definition cache and the currently loaded instance file. load and reload replace
// m_file, so a reference returned by an earlier call dangles after the next one.
class InstanceEditingTest : public support::game_data_test
{
protected:
    void SetUp() override
    {
        support::game_data_test::SetUp();
        // Each test starts with a crate whose only child is its code block. A test may overwrite
        // this file before its first crate() call, since the cache has not read it yet.
        put("Data/Actors/Crate.ATR", support::atr_file(actor({support::block(0x4B, "ACTOR_CODE", c_string("Crate"))})));
    }

    // Fetches the crate through the cache by its resolved path. While it stays cached, repeated
    // calls return the same shared definition, which the link comparisons rely on.
    std::shared_ptr<actor_definition> crate() { return m_cache.get(resolve_game_path(crate_game_path), false); }

    // Writes the given blocks as the level file, then loads a new instance file that shares the
    // fixture's cache, so placements resolve their actors through it.
    actor_instances_file& load(const std::vector<bytes>& blocks)
    {
        put("Data/Levels/Level.ATI", support::ati_file(blocks));
        m_file = std::make_unique<actor_instances_file>();
        m_file->cache = &m_cache;
        EXPECT_TRUE(m_file->load(resolve_game_path("Y:\\Data\\Levels\\Level.ati")));
        return *m_file;
    }

    // Loads from the path the current file was saved to and swaps the result in, so assertions see
    // exactly what the save wrote.
    actor_instances_file& reload()
    {
        auto again = std::make_unique<actor_instances_file>();
        again->cache = &m_cache;
        EXPECT_TRUE(again->load(m_file->path));
        m_file = std::move(again);
        return *m_file;
    }

    actor_definition_cache m_cache;
    std::unique_ptr<actor_instances_file> m_file;
};
}  // namespace

// With a definition whose root path is "x", the created block is compared byte for byte with a
// fixed layout whose children follow the order in which the log reports building them.
TEST_F(InstanceEditingTest, CreatedBlockMatchesTheWorkedExample)
{
    // Replaces the SetUp crate before the cache first reads it, so the definition has no code
    // block and its root path is the container's name.
    put("Data/Actors/Crate.ATR", support::atr_file(support::named_container("ACTOR", "x", {})));
    std::shared_ptr<actor_definition> definition = crate();
    ASSERT_NE(definition, nullptr);
    ASSERT_EQ(definition->root_path, "x");
    actor_instances_file& f = load({});

    support::log_capture log;
    // The root path "x" names no loadable file: the block is made and stays without an instance.
    EXPECT_EQ(create_actor_instance(&f, definition.get()), nullptr);
    EXPECT_TRUE(in_order(log.messages(), {
                                             "Creating actor instance block...\n",
                                             "Writing path to .atr file\n",
                                             "Creating actor instance ID block with ID: 1\n",
                                             "Creating actor instance NAME block with name: crate\n",
                                             "Creating actor instance POS block with position 0, 0, 0\n",
                                             "Creating actor instance ROT block with rotation 0, 0, 0\n",
                                             "Creating actor instance SCALE block with scale 1, 1, 1\n",
                                             "Creating actor instance ACTOR_VARIABLES block\n",
                                             "Serializing actor instance block data...\n",
                                             "Inserting actor instance block at the end of the instance block list\n",
                                             "Processing new actor instance block...\n",
                                         }));
    // The block is kept even though no instance was made, so the save below still writes it.
    ASSERT_EQ(f.blocks.size(), 1u);
    EXPECT_TRUE(f.instances.empty());
    ASSERT_TRUE(f.save(f.path));

    // The only block the save is expected to write.
    const bytes expected = {
        0x82, 0x00, 0x6E, 0x00, 0x05, 0x41, 0x43, 0x54, 0x4F, 0x52, 0x00,
        0x01, 0x78, 0x00,
        0x45, 0x01, 0x01, 0x02, 0x49, 0x44, 0x00, 0x01,
        0x4B, 0x01, 0x06, 0x04, 0x4E, 0x41, 0x4D, 0x45, 0x00, 0x63, 0x72, 0x61, 0x74, 0x65, 0x00,
        0x4A, 0x01, 0x0C, 0x03, 0x50, 0x4F, 0x53, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x4A, 0x01, 0x0C, 0x03, 0x52, 0x4F, 0x54, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x4A, 0x01, 0x0C, 0x05, 0x53, 0x43, 0x41, 0x4C, 0x45, 0x00,
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,
        0x61, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x41, 0x43, 0x54, 0x4F, 0x52, 0x5F, 0x56, 0x41, 0x52, 0x49, 0x41, 0x42,
        0x4C, 0x45, 0x53, 0x00,
    };
    // Checks the table itself, so a dropped or extra byte fails here rather than as a confusing
    // file mismatch.
    ASSERT_EQ(expected.size(), 121u);
    // The saved file is the four-byte file header followed only by the new block.
    EXPECT_EQ(get("Data/Levels/Level.ATI"), cat({{0, 'a', 't', 'i'}, expected}));
}

// The stored highest ID is 4, so the created instance gets 5. It also links to the same cached
// crate definition the fixture returns and records the crate's game path.
TEST_F(InstanceEditingTest, CreatedInstanceStartsAtTheOriginNamedAfterItsFile)
{
    actor_instances_file& f = load({actor({support::id_child(4)})});
    actor_instance* created = create_actor_instance(&f, crate().get());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->id, 5u);
    EXPECT_EQ(std::string(created->name), "crate");
    EXPECT_EQ(created->position, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(created->rotation, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(created->scale, (std::array<float, 3>{1, 1, 1}));
    ASSERT_NE(created->local_variables(), nullptr);
    EXPECT_TRUE(created->local_variables()->variables.empty());
    EXPECT_EQ(created->link->definition, crate());
    EXPECT_EQ(created->atr_path, crate_game_path);

    // The import placement moves it; the save and a fresh load agree.
    created->position = {1, 2, 3};
    ASSERT_TRUE(f.save(f.path));
    actor_instances_file& back = reload();
    // The created instance comes second after the reload because its block follows the ID 4
    // placement.
    ASSERT_EQ(back.instances.size(), 2u);
    EXPECT_EQ(back.instances[1]->position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(back.instances[1]->id, 5u);
}

// The ID payload width depends on the new ID. A created 255 is written as two bytes while a
// duplicated 255 stays one byte, and from ID 384 both use a different header type.
TEST_F(InstanceEditingTest, IdWidthsOfCreatedAndDuplicatedBlocks)
{
    struct
    {
        const char* what;
        bool duplicate;
        std::uint32_t highest;
        std::uint8_t header_type;
        bytes payload;
    } const cases[] = {
        {"create after 253", false, 253, 0x45, {254}},
        {"create after 254", false, 254, 0x45, u16le(255)},
        {"create after 382", false, 382, 0x45, u16le(383)},
        {"create after 383", false, 383, 0x46, u16le(384)},
        {"duplicate after 253", true, 253, 0x45, {254}},
        {"duplicate after 254", true, 254, 0x45, {255}},
        {"duplicate after 255", true, 255, 0x45, u16le(256)},
        {"duplicate after 382", true, 382, 0x45, u16le(383)},
        {"duplicate after 383", true, 383, 0x46, u16le(384)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case loads a single ACTOR block holding the case's highest ID, so the new block
        // lands at index 1.
        actor_instances_file& f = load({actor({support::id_child(c.highest), support::name_child("Source")})});
        ASSERT_EQ(f.instances.size(), 1u);
        actor_instance* made = c.duplicate ? duplicate_actor_instance(&f, f.instances[0].get())
                                           : create_actor_instance(&f, crate().get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->id, c.highest + 1);
        // The ID is expected to be the new block's first child.
        const block& id = *f.blocks[1]->children[0];
        EXPECT_EQ(id.name, "ID");
        EXPECT_EQ(id.header_type, c.header_type);
        EXPECT_EQ(id.payload->bytes, c.payload);
        // A duplicate keeps the source's name, while a created instance takes the crate's name.
        EXPECT_EQ(std::string(made->name), c.duplicate ? "Source" : "crate");
    }
}

// A new ACTOR block goes just before the first non-ACTOR block, or at the end when there is none.
// The block that was there moves down one place, and every instance's block_index must still point
// at an ACTOR block.
TEST_F(InstanceEditingTest, NewBlocksGoBeforeTheFirstBlockThatIsNotAnActor)
{
    struct
    {
        const char* what;
        bool duplicate;
        std::vector<bytes> blocks;
        std::int32_t at;
    } const cases[] = {
        {"create: ACTOR ACTOR PATH", false, {support::placement(crate_game_path, 1, "A"), support::placement(crate_game_path, 2, "A"), path_block()}, 2},
        {"duplicate: ACTOR ACTOR PATH", true, {support::placement(crate_game_path, 1, "A"), support::placement(crate_game_path, 2, "A"), path_block()}, 2},
        {"create: only ACTOR blocks", false, {support::placement(crate_game_path, 1, "A"), support::placement(crate_game_path, 2, "A")}, 2},
        {"create: no blocks", false, {}, 0},
        {"create: PATH first", false, {path_block(), support::placement(crate_game_path, 1, "A")}, 0},
        {"duplicate: PATH first", true, {path_block(), support::placement(crate_game_path, 1, "A")}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the backup left beside the level file by the previous case's save, so every case
        // saves from the same starting state.
        std::filesystem::remove(root() / "Data/Levels/Level.ATI.editorbak");
        actor_instances_file& f = load(c.blocks);
        const std::size_t before = f.blocks.size();
        // Name of the block now at the expected insertion index, or empty when the insert goes at
        // the end. It is checked below to have moved one place down.
        const std::string displaced = static_cast<std::size_t>(c.at) < before ? f.blocks[static_cast<std::size_t>(c.at)]->name.str() : "";
        actor_instance* made = c.duplicate ? duplicate_actor_instance(&f, f.instances.back().get())
                                           : create_actor_instance(&f, crate().get());
        ASSERT_NE(made, nullptr);
        // The new instance is always appended last, even when its block lands earlier, so instance
        // order and block order can differ (in the "PATH first" cases its block is at 0).
        EXPECT_EQ(made, f.instances.back().get());
        EXPECT_EQ(made->block_index, c.at);
        ASSERT_EQ(f.blocks.size(), before + 1);
        EXPECT_EQ(f.blocks[static_cast<std::size_t>(c.at)]->name, "ACTOR");
        for (const auto& i : f.instances)
            EXPECT_EQ(f.blocks[static_cast<std::size_t>(i->block_index)]->name, "ACTOR");
        if (!displaced.empty())
        {
            EXPECT_EQ(f.blocks[static_cast<std::size_t>(c.at) + 1]->name, displaced);
        }

        // Every instance still writes into its own block.
        for (std::size_t k = 0; k < f.instances.size(); ++k)
            f.instances[k]->position = {static_cast<float>(k), 0, 0};
        // Records each instance's ID together with a distinct x position. After the save and
        // reload, every reloaded pair must match a recorded one, which shows no instance was
        // written into a neighbour's block.
        std::vector<std::pair<std::uint32_t, float>> written;
        for (const auto& i : f.instances)
            written.emplace_back(i->id, i->position[0]);
        ASSERT_TRUE(f.save(f.path));
        actor_instances_file& back = reload();
        ASSERT_EQ(back.instances.size(), written.size());
        for (const auto& i : back.instances)
        {
            const auto same = std::find(written.begin(), written.end(), std::make_pair(i->id, i->position[0]));
            EXPECT_NE(same, written.end()) << "id " << i->id;
        }
    }
}

// A duplicate takes the source's unsaved edits to position, name and local variables, and
// afterwards owns its own variable blocks.
TEST_F(InstanceEditingTest, DuplicateCopiesTheInstanceAsItNowIs)
{
    actor_instances_file& f = load({actor({support::id_child(1), support::name_child("Box"), support::vec3_child("POS", 0, 0, 0),
                                           support::block(0x61, "ACTOR_VARIABLES", support::block(0x4B, "HEALTH", {1}))})});
    actor_instance& source = *f.instances[0];
    source.position = {1, 2, 3};
    std::snprintf(source.name, sizeof source.name, "%s", "Moved");
    // Edits the payload directly so that a copy taken from the file's stored bytes would show the
    // old value.
    source.local_variables()->variables[0]->payload->bytes = {9};

    support::log_capture log;
    actor_instance* copy = duplicate_actor_instance(&f, &source);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(in_order(log.messages(), {
                                             "Finding actor instance block for actor with ID 1...\n",
                                             "Found actor instance block at position 0\n",
                                             "Saving modifications to instance block 0\n",
                                             "Cloning source actor instance block\n",
                                             "New actor ID: 2\n",
                                             "Serializing actor instance block data...\n",
                                             "Inserting cloned actor instance block at the end of the instance block list\n",
                                             "Processing cloned actor instance block...\n",
                                         }));
    // The highest stored ID is 1, so the copy gets 2.
    EXPECT_EQ(copy->id, 2u);
    EXPECT_EQ(copy->position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(std::string(copy->name), "Moved");
    ASSERT_NE(copy->local_variables(), nullptr);
    EXPECT_EQ(copy->local_variables()->variables[0]->payload->bytes, bytes{9});
    // The copy is independent of its source.
    copy->local_variables()->variables[0]->payload->bytes = {7};
    EXPECT_EQ(source.local_variables()->variables[0]->payload->bytes, bytes{9});
    // The source's own block now holds the edited position, because duplication first writes the
    // source back into its block, as the log order shows.
    EXPECT_EQ(f.blocks[0]->children[2]->payload->bytes, f32s({1, 2, 3}));
}

// An ACTOR block holds at most 65535 payload bytes. A new block beyond that fails to write, and is
// then not inserted: the file would otherwise hold a block that makes every later save fail.
TEST_F(InstanceEditingTest, ABlockTooLargeToWriteIsNotInserted)
{
    actor_instances_file& f = load({actor({support::id_child(1), support::name_child("Box"),
                                           support::block(0x61, "ACTOR_VARIABLES", support::block(0x4B, "HEALTH", {1}))})});
    // Counts taken before both failing attempts; neither attempt may leave a block or an instance
    // behind.
    const std::size_t blocks_before = f.blocks.size();
    const std::size_t instances_before = f.instances.size();
    {
        SCOPED_TRACE("create with a root path longer than an ACTOR block can hold");
        std::shared_ptr<actor_definition> definition = crate();
        ASSERT_NE(definition, nullptr);
        // A 70000-byte root path alone exceeds the 65535-byte limit.
        definition->root_path = std::string(70000, 'p');
        support::log_capture log;
        EXPECT_EQ(create_actor_instance(&f, definition.get()), nullptr);
        EXPECT_TRUE(log.contains("Block size too large for header format and I don't know how to resize it!\n"));
        EXPECT_FALSE(log.contains("Inserting actor instance block at the end of the instance block list\n"));
    }
    {
        SCOPED_TRACE("duplicate of an instance whose variables outgrew the block");
        actor_instance& source = *f.instances[0];
        // Reads a NOTES block with a 70000-byte payload from raw bytes and adds a copy of it to
        // the source's variables, so the cloned block cannot be written.
        auto big = std::make_unique<block>();
        byte_stream stream;
        stream.bytes = support::block(0xC2, "NOTES", bytes(70000, 0x20));
        ASSERT_TRUE(big->read(stream));
        source.local_variables()->add_copy(*big);
        support::log_capture log;
        EXPECT_EQ(duplicate_actor_instance(&f, &source), nullptr);
        EXPECT_TRUE(log.contains("Block size too large for header format and I don't know how to resize it!\n"));
        EXPECT_FALSE(log.contains("Inserting cloned actor instance block at the end of the instance block list\n"));
    }
    EXPECT_EQ(f.blocks.size(), blocks_before);
    EXPECT_EQ(f.instances.size(), instances_before);
}

// Duplication finds the source block by the instance's current in-memory ID, copying the first
// block that stores it. It fails without changes when no block stores that ID or when the file or
// instance is null.
TEST_F(InstanceEditingTest, DuplicateFindsTheBlockByTheIdInMemory)
{
    actor_instances_file& f = load({
        actor({support::id_child(5), support::name_child("First")}),
        actor({support::id_child(5), support::name_child("Second")}),
        actor({support::id_child(8), support::name_child("Third")}),
    });
    ASSERT_EQ(f.instances.size(), 3u);
    {
        SCOPED_TRACE("two blocks with the same id: the first is copied");
        actor_instance* copy = duplicate_actor_instance(&f, f.instances[1].get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(copy->name), "First");
        // The highest stored ID is 8, so the copy gets 9.
        EXPECT_EQ(copy->id, 9u);
    }
    {
        SCOPED_TRACE("an id changed in memory to another block's id");
        // Only the in-memory ID changes, and the lookup then lands on the Third block rather than
        // the instance's own.
        f.instances[0]->id = 8;
        actor_instance* copy = duplicate_actor_instance(&f, f.instances[0].get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(copy->name), "Third");
    }
    {
        SCOPED_TRACE("an id no block stores");
        f.instances[0]->id = 77;
        const std::size_t blocks = f.blocks.size();
        support::log_capture log;
        EXPECT_EQ(duplicate_actor_instance(&f, f.instances[0].get()), nullptr);
        EXPECT_TRUE(log.contains("Actor instance block to duplicate not found?\n"));
        EXPECT_EQ(f.blocks.size(), blocks);
    }
    {
        SCOPED_TRACE("no file, no instance");
        EXPECT_EQ(duplicate_actor_instance(nullptr, f.instances[0].get()), nullptr);
        EXPECT_EQ(duplicate_actor_instance(&f, nullptr), nullptr);
        EXPECT_EQ(create_actor_instance(nullptr, crate().get()), nullptr);
    }
}

// Deleting the instance at block index 1 removes its block as well. The later instance's
// block_index shifts down from 2 to 1 so that it still saves into its own block.
TEST_F(InstanceEditingTest, DeleteKeepsTheOthersPairedWithTheirBlocks)
{
    actor_instances_file& f = load({
        actor({support::id_child(1), support::vec3_child("POS", 0, 0, 0)}),
        actor({support::id_child(2), support::vec3_child("POS", 0, 0, 0)}),
        actor({support::id_child(3), support::vec3_child("POS", 0, 0, 0)}),
    });
    delete_actor_instance(&f, 1);
    ASSERT_EQ(f.instances.size(), 2u);
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.instances[0]->block_index, 0);
    EXPECT_EQ(f.instances[1]->block_index, 1);
    EXPECT_EQ(f.instances[1]->id, 3u);
    EXPECT_EQ(f.used_definitions.size(), 1u);  // the deleted actor's definition stays in use

    f.instances[0]->position = {1, 1, 1};
    f.instances[1]->position = {3, 3, 3};
    ASSERT_TRUE(f.save(f.path));
    // Only the two remaining blocks are written, each carrying its own instance's new position.
    EXPECT_EQ(get("Data/Levels/Level.ATI"), support::ati_file({
                                                 actor({support::id_child(1), support::vec3_child("POS", 1, 1, 1)}),
                                                 actor({support::id_child(3), support::vec3_child("POS", 3, 3, 3)}),
                                             }));

    support::log_capture log;
    // Block index 5 has no instance, so a single warning is logged and nothing changes.
    delete_actor_instance(&f, 5);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Warning: could not find actor def to delete!\n"});
    EXPECT_EQ(f.instances.size(), 2u);
    // A null file is accepted without effect.
    delete_actor_instance(nullptr, 0);
}

// Block 0 names an actor file that does not exist, so no instance pairs with it. Deleting by that
// block index warns and leaves both the block and the other instance's index where they were.
TEST_F(InstanceEditingTest, DeleteOfABlockWithoutInstanceChangesNothing)
{
    actor_instances_file& f = load({
        support::named_container("ACTOR", "Y:\\Data\\Actors\\Missing.atr", {support::id_child(1)}),
        actor({support::id_child(2)}),
    });
    ASSERT_EQ(f.instances.size(), 1u);
    support::log_capture log;
    delete_actor_instance(&f, 0);
    EXPECT_TRUE(log.contains("Warning: could not find actor def to delete!\n"));
    EXPECT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.instances[0]->block_index, 1);
}

// Created instances are named after the last component of the key used to fetch the definition.
// Only the last extension is dropped and the key's case is kept, so "Two.Dots.ATR" gives
// "Two.Dots".
TEST_F(InstanceEditingTest, NamesComeFromTheDefinitionsKey)
{
    put("Data/Actors/Plain", support::atr_file(actor({})));
    put("Data/Actors/Two.Dots.ATR", support::atr_file(actor({})));
    // Makes the relative keys below resolve against the game data root for the rest of the test.
    const support::scoped_cwd cwd(root());
    struct
    {
        const char* key;
        const char* name;
    } const cases[] = {
        {"data/actors/Crate.ATR", "Crate"},
        {"Data/Actors/Two.Dots.ATR", "Two.Dots"},
        {"data/actors/plain", "plain"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        // A fresh empty level for each case, so the created instance is its only one.
        actor_instances_file& f = load({});
        std::shared_ptr<actor_definition> definition = m_cache.get(c.key, false);
        ASSERT_NE(definition, nullptr);
        actor_instance* made = create_actor_instance(&f, definition.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(std::string(made->name), c.name);
    }
}
