// The memory editor's lookup of the bytes it shows, on a small level written for each test and loaded
// the way the editor loads it: which block of the selected actor's data a "Raw Data" range is, and
// what that key names after the selection, the level, the actor or the block changes. No window, no GL.
#include "gamedata/actor_definition.h"
#include "gamedata/actor_definition_cache.h"
#include "gamedata/actor_instances.h"
#include "gamedata/actor_variables.h"
#include "gamedata/block.h"
#include "gamedata/byte_stream.h"
#include "gamedata/instance_editing.h"
#include "support/block_lookup.h"
#include "support/game_data_fixture.h"
#include "support/temp_dir.h"
#include "value_views/level_bytes.h"
#include "writer/game_file_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using support::c_string;
using support::leaf;
using support::u32le;
using support::variables;
using zveditor::level_bytes_key;

namespace
{
const char* const level_path = "Data/Levels/Yard/Yard.ATR";

class LevelBytesTest : public support::game_data_test
{
protected:
    void SetUp() override
    {
        support::game_data_test::SetUp();
        put("Meshes/Crate.MSH", u32le(0));
        put("Data/Levels/Yard/Yard.MSH", u32le(0));
        put(level_path, support::atr_file(support::named_container(
                            "ACTOR", "Y:\\Data\\Levels\\Yard\\Yard.atr",
                            {leaf("ACTOR_CODE", c_string("Level")),
                             leaf("ACTOR_MESH", support::path_payload("Y:\\Data\\Levels\\Yard\\Yard.msh")),
                             leaf("ACTORINSTANCES", support::path_payload("Y:\\Data\\Levels\\Yard\\Yard.ati"))})));
        put("Data/Levels/Yard/Yard.ATI",
            support::ati_file({
                support::placement("Y:\\Data\\Actors\\Crate.atr", 1, "Crate01", 1, 2, 3,
                                   {variables({leaf("SPEED", u32le(7)), leaf("DEFTRANSBLEND", u32le(2))})}),
                support::placement("Y:\\Data\\Actors\\Crate.atr", 2, "Crate02", 4, 5, 6,
                                   {variables({leaf("SPEED", u32le(9))})}),
            }));
        put("Data/Actors/Crate.ATR",
            support::atr_file(support::named_container(
                "ACTOR", "Y:\\Data\\Actors\\Crate.atr",
                {leaf("ACTOR_CODE", c_string("Crate")), leaf("ACTOR_MESH", support::path_payload("Y:\\Meshes\\Crate.msh")),
                 leaf("WEIGHT", u32le(12)), variables({leaf("HEALTH", u32le(100)), leaf("TYPE", c_string("box"))})})));
        m_cwd = std::make_unique<support::scoped_cwd>(root());
        level = m_cache.get(level_path, true);
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->nested_instances.size(), 1u);
        ASSERT_EQ(level->nested_instances[0]->instances.size(), 2u);
    }

    void TearDown() override
    {
        level.reset();
        m_cwd.reset();
        support::game_data_test::TearDown();
    }

    actor_instance& instance(std::size_t i) const { return *level->nested_instances[0]->instances[i]; }

    // The level with its instance i selected.
    zveditor::level_bytes_source selecting(std::size_t i) const { return {level, &instance(i)}; }

    static block& named(const std::vector<std::unique_ptr<block>>& blocks, const std::string& name)
    {
        for (const std::unique_ptr<block>& b : blocks)
            if (b->name == name)
                return *b;
        ADD_FAILURE() << name << " is missing";
        return *blocks.front();
    }

    static bool find(const zveditor::level_bytes_source& source, const block& b, level_bytes_key& key)
    {
        return zveditor::find_level_bytes(source, b.payload->bytes.data(), b.payload->bytes.size(), key);
    }

    std::shared_ptr<actor_definition> level;

private:
    actor_definition_cache m_cache;
    std::unique_ptr<support::scoped_cwd> m_cwd;
};
}  // namespace

TEST_F(LevelBytesTest, ARangeOfTheSelectedActorsDataIsFoundAndResolvesToItsBlock)
{
    actor_instance& first = instance(0);
    block& local = *first.local_variables()->variables[1];
    block& global = *first.global_variables()->variables[1];
    block& weight = named(first.link->definition->root->children, "WEIGHT");
    block& level_code = named(level->root->children, "ACTOR_CODE");
    const zveditor::level_bytes_source on_instance = selecting(0);
    const zveditor::level_bytes_source on_level{level, nullptr};  // the level's own geometry selected
    const struct
    {
        const char* what;
        const zveditor::level_bytes_source& source;
        block* target;
        level_bytes_key::list in;
        std::vector<std::size_t> path;
    } cases[] = {
        {"a local variable", on_instance, &local, level_bytes_key::list::local_variables, {1}},
        {"a global variable", on_instance, &global, level_bytes_key::list::global_variables, {1}},
        {"a block of the instance's definition", on_instance, &weight, level_bytes_key::list::actor_data, {2}},
        {"a block of the level's own data", on_level, &level_code, level_bytes_key::list::actor_data, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        level_bytes_key key;
        ASSERT_TRUE(find(c.source, *c.target, key));
        EXPECT_EQ(key.in, c.in);
        EXPECT_EQ(key.path, c.path);
        EXPECT_EQ(key.name, c.target->name);
        EXPECT_EQ(key.of_instance, c.source.instance != nullptr);
        EXPECT_EQ(zveditor::resolve_level_bytes(level, key), c.target);

        // The payload replaced by a longer one: the key still names the block, now with its new bytes.
        c.target->payload->bytes.assign(64, 0x5A);
        block* now = zveditor::resolve_level_bytes(level, key);
        ASSERT_EQ(now, c.target);
        EXPECT_EQ(now->payload->bytes.size(), 64u);
    }
}

TEST_F(LevelBytesTest, BytesOutsideTheSelectedActorAreNotFound)
{
    level_bytes_key key;
    std::array<std::uint8_t, 16> elsewhere{};
    EXPECT_FALSE(zveditor::find_level_bytes(selecting(0), elsewhere.data(), elsewhere.size(), key));
    // A variable of an actor that is not selected is not the sidebar's either.
    EXPECT_FALSE(find(selecting(0), *instance(1).local_variables()->variables.front(), key));
    // Only the whole payload is the block's range, and an empty range is none.
    block& speed = *instance(0).local_variables()->variables.front();
    EXPECT_FALSE(zveditor::find_level_bytes(selecting(0), speed.payload->bytes.data(), speed.payload->bytes.size() - 1, key));
    EXPECT_FALSE(zveditor::find_level_bytes(selecting(0), speed.payload->bytes.data(), 0, key));
    EXPECT_FALSE(zveditor::find_level_bytes(selecting(0), nullptr, 4, key));
    // Without an open level there is nothing to find.
    EXPECT_FALSE(find({nullptr, &instance(0)}, speed, key));
}

TEST_F(LevelBytesTest, AKeyNamesItsActorsBlockWhateverIsSelectedAndNothingOnceItIsGone)
{
    block& speed = *instance(0).local_variables()->variables.front();
    block& weight = named(instance(0).link->definition->root->children, "WEIGHT");
    block& level_code = named(level->root->children, "ACTOR_CODE");
    level_bytes_key on_speed;
    level_bytes_key on_weight;
    level_bytes_key on_level;
    ASSERT_TRUE(find(selecting(0), speed, on_speed));
    ASSERT_TRUE(find(selecting(0), weight, on_weight));
    ASSERT_TRUE(find({level, nullptr}, level_code, on_level));

    // Another level open (a copy of the same file), or none.
    actor_definition_cache other;
    const std::shared_ptr<actor_definition> reloaded = other.get(level_path, true);
    ASSERT_NE(reloaded, nullptr);
    for (const level_bytes_key* key : {&on_speed, &on_weight, &on_level})
    {
        EXPECT_EQ(zveditor::resolve_level_bytes(reloaded, *key), nullptr);
        EXPECT_EQ(zveditor::resolve_level_bytes(nullptr, *key), nullptr);
    }

    // The variable renamed, or gone from the list.
    speed.name = "SLOWNESS";
    EXPECT_EQ(zveditor::resolve_level_bytes(level, on_speed), nullptr);
    speed.name = "SPEED";
    EXPECT_EQ(zveditor::resolve_level_bytes(level, on_speed), &speed);

    // The actor deleted: the other crate, of the same definition, moves into its place in the list,
    // and a copy of that one may be made where the deleted instance lived. Neither is the deleted
    // actor, though the definition's WEIGHT block is still there; the level's own data stays.
    actor_instances_file& file = *level->nested_instances[0];
    delete_actor_instance(&file, instance(0).block_index);
    ASSERT_NE(duplicate_actor_instance(&file, &instance(0)), nullptr);
    ASSERT_EQ(file.instances.size(), 2u);
    EXPECT_EQ(zveditor::resolve_level_bytes(level, on_speed), nullptr);
    EXPECT_EQ(zveditor::resolve_level_bytes(level, on_weight), nullptr);
    EXPECT_EQ(zveditor::resolve_level_bytes(level, on_level), &level_code);

    level_bytes_key moved;
    ASSERT_TRUE(find(selecting(0), *instance(0).local_variables()->variables.front(), moved));
    std::vector<std::unique_ptr<block>>& list = instance(0).local_variables()->variables;
    list.erase(list.begin(), list.end());
    EXPECT_EQ(zveditor::resolve_level_bytes(level, moved), nullptr);
}
