/*
 * Tests for the cache that turns ATR files on disk into shared actor definitions, each one
 * starting from a fresh cache and a game data tree that the fixture fills through put. A call to
 * get(key, reload) returns the cached definition or loads the file, and loading also reads its
 * nested instance files, whose placements call back into the same cache. The tests check this
 * through size, use_count and key_of, through the log lines each load writes, and through what a
 * save writes back. They cover shared loads, reloads, files reached in a loop or nested too deep,
 * a read racing a reload, and files that open but cannot be read.
 */
#include "gamedata/actor_definition_cache.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/game_path.h"
#include "writer/game_file_writer.h"
#include "support/log_capture.h"
#include "support/special_files.h"
#include "support/game_data_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

using support::bytes;
using support::c_string;
using support::leaf;
using support::lines_starting;

namespace
{
// An ATR file whose root names its own game path and carries an actor code and, optionally, one
// nested instances file.
bytes actor_file(const std::string& game_path, const std::string& code, const std::string& instances = "")
{
    // The actor code leaf always comes first. The instances leaf is added only when a path is
    // given, so a file with no nested instances has one child.
    std::vector<bytes> children = {leaf("ACTOR_CODE", c_string(code))};
    if (!instances.empty())
        children.push_back(leaf("ACTORINSTANCES", support::path_payload(instances)));
    return support::atr_file(support::named_container("ACTOR", game_path, children));
}

// Each test gets its own m_cache and a Crate actor on disk. The game_data_test base supplies put,
// get, has, root and resolve_game_path over the test's data tree.
class ActorDefinitionCacheTest : public support::game_data_test
{
protected:
    void SetUp() override
    {
        support::game_data_test::SetUp();
        // The disk name uses an upper-case extension while the game path uses backslashes and a
        // lower-case one, so every Crate lookup relies on resolve_game_path matching them.
        put("Data/Actors/Crate.ATR", actor_file("Y:\\Data\\Actors\\Crate.atr", "Crate"));
    }
    // The tests compare against the resolved key, not a literal, so none of them depends on the
    // form resolve_game_path produces.
    std::string crate_key() const { return resolve_game_path("Y:\\Data\\Actors\\Crate.atr"); }

    actor_definition_cache m_cache;
};
}  // namespace

TEST_F(ActorDefinitionCacheTest, SameKeyIsLoadedOnceAndShared)
{
    support::log_capture log;
    std::shared_ptr<actor_definition> first = m_cache.get(crate_key(), false);
    std::shared_ptr<actor_definition> second = m_cache.get(crate_key(), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_cache.size(), 1u);
    // use_count counts the gets an entry has served since it was loaded, not live pointers: two
    // gets make 2.
    EXPECT_EQ(m_cache.use_count(crate_key()), 2);
    // One "ATR: " line means the file was parsed once; the second get was a cache hit.
    EXPECT_EQ(lines_starting(log.messages(), "ATR: "), 1u);
}

TEST_F(ActorDefinitionCacheTest, ReloadReadsTheFileAsItNowIs)
{
    {
        SCOPED_TRACE("a reload of a key not cached is a plain miss");
        // With reload set, a key that is not cached is simply loaded, and its count starts at 1.
        std::shared_ptr<actor_definition> d = m_cache.get(crate_key(), true);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->actor_code, "Crate");
        EXPECT_EQ(m_cache.use_count(crate_key()), 1);
    }
    put("Data/Actors/Crate.ATR", actor_file("Y:\\Data\\Actors\\Crate.atr", "Changed"));
    {
        SCOPED_TRACE("a reload of a cached key");
        std::shared_ptr<actor_definition> d = m_cache.get(crate_key(), true);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->actor_code, "Changed");
        EXPECT_EQ(m_cache.size(), 1u);
        // The reload replaced the entry rather than adding one, and reset its count to this single
        // get.
        EXPECT_EQ(m_cache.use_count(crate_key()), 1);
    }
    {
        SCOPED_TRACE("a failed reload leaves the key absent");
        // Empty bytes make the file fail to load. A failed reload drops the entry instead of
        // keeping the old definition, so size falls to 0.
        put("Data/Actors/Crate.ATR", {});
        EXPECT_EQ(m_cache.get(crate_key(), true), nullptr);
        EXPECT_EQ(m_cache.size(), 0u);
        put("Data/Actors/Crate.ATR", actor_file("Y:\\Data\\Actors\\Crate.atr", "Back"));
        // Nothing is cached now, so even a get without reload reads the restored file.
        std::shared_ptr<actor_definition> d = m_cache.get(crate_key(), false);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->actor_code, "Back");
    }
}

TEST_F(ActorDefinitionCacheTest, OneFileIsOneDefinitionHoweverItIsAskedFor)
{
    // Relative paths below resolve against the test root only while this guard holds the working
    // directory.
    const support::scoped_cwd cwd(root());
    support::log_capture log;
    std::shared_ptr<actor_definition> relative = m_cache.get("data/actors/Crate.atr", false);
    ASSERT_NE(relative, nullptr);
    // The resolved key, a spelling in other case and a repeat of the relative path all return the
    // one object first loaded.
    for (const std::string& other : {crate_key(), std::string("DATA/actors/crate.ATR"), std::string("data/actors/Crate.atr")})
    {
        SCOPED_TRACE(other);
        EXPECT_EQ(m_cache.get(other, false), relative);
    }
    EXPECT_EQ(m_cache.size(), 1u);
    // The count is the first get plus the three in the loop, although the loop's returned pointers
    // are already gone.
    EXPECT_EQ(m_cache.use_count(crate_key()), 4);
    EXPECT_EQ(lines_starting(log.messages(), "ATR: "), 1u);
    // file_path keeps the spelling of the first request, not the resolved key.
    EXPECT_EQ(relative->file_path, "data/actors/Crate.atr");  // the text the file was first asked for by
    EXPECT_EQ(m_cache.key_of(crate_key()), m_cache.key_of("data/actors/Crate.atr"));

    // A reload under another spelling replaces the one definition of the file.
    std::shared_ptr<actor_definition> reloaded = m_cache.get(crate_key(), true);
    ASSERT_NE(reloaded, nullptr);
    // A reload builds a new object. relative still holds the old one, which is no longer the
    // cached entry.
    EXPECT_NE(reloaded, relative);
    // A get without reload under the first spelling now returns the reloaded object, so one entry
    // serves both spellings.
    EXPECT_EQ(m_cache.get("data/actors/Crate.atr", false), reloaded);
    EXPECT_EQ(m_cache.size(), 1u);
}

TEST_F(ActorDefinitionCacheTest, ForgottenDefinitionsLiveOnWithTheirHolders)
{
    std::shared_ptr<actor_definition> held = m_cache.get(crate_key(), false);
    ASSERT_NE(held, nullptr);
    // The weak_ptr watches the old object's lifetime without extending it.
    const std::weak_ptr<actor_definition> watched = held;
    // clear empties the cache but leaves definitions that callers still hold valid.
    m_cache.clear();
    EXPECT_EQ(m_cache.size(), 0u);
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(held->actor_code, "Crate");
    std::shared_ptr<actor_definition> fresh = m_cache.get(crate_key(), false);
    EXPECT_NE(fresh, held);  // read again from the file
    held.reset();
    // Once held lets go, the object dies, so the cache kept no strong reference after clear.
    EXPECT_TRUE(watched.expired());  // the cache kept no share of the forgotten one
}

TEST_F(ActorDefinitionCacheTest, MissingFileLogsBothLinesAndLeavesTheCache)
{
    ASSERT_NE(m_cache.get(crate_key(), false), nullptr);
    const std::string missing = resolve_game_path("Y:\\Data\\Actors\\Nothing.atr");
    support::log_capture log;
    // A missing file gives null and writes two lines, the generic failure and the resolved path.
    EXPECT_EQ(m_cache.get(missing, false), nullptr);
    EXPECT_TRUE(log.contains("Failed to load an ATR file referenced by the level\n"));
    EXPECT_TRUE(log.contains("The file was " + missing + "\n"));
    // The failed load leaves Crate's entry and its count untouched.
    EXPECT_EQ(m_cache.size(), 1u);
    EXPECT_EQ(m_cache.use_count(crate_key()), 1);
}

TEST_F(ActorDefinitionCacheTest, ActorPlacedFiftyTimesIsLoadedOnce)
{
    std::vector<bytes> placements;
    // Odd i uses one spelling and even i the other, 25 placements each, all naming the same file.
    for (std::uint32_t i = 1; i <= 50; ++i)
        placements.push_back(support::placement(i % 2 ? "Y:\\Data\\Actors\\Crate.atr" : "Y:\\DATA\\actors\\CRATE.ATR",
                                                i, "Crate" + std::to_string(i)));
    put("Data/Levels/Big.ATI", support::ati_file(placements));
    put("Data/Levels/Big.ATR", actor_file("Y:\\Data\\Levels\\Big.atr", "Level", "Y:\\Data\\Levels\\Big.ati"));

    std::shared_ptr<actor_definition> level = m_cache.get(resolve_game_path("Y:\\Data\\Levels\\Big.atr"), true);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->nested_instances.size(), 1u);
    const actor_instances_file& file = *level->nested_instances[0];
    ASSERT_EQ(file.instances.size(), 50u);
    // Two entries, the level and Crate: the two spellings fold into one key.
    EXPECT_EQ(m_cache.size(), 2u);
    // Each of the 50 placements counts as a use of the single Crate entry.
    EXPECT_EQ(m_cache.use_count(crate_key()), 50);
    ASSERT_EQ(file.used_definitions.size(), 1u);
    // used_paths records the resolved key once, not the two spellings.
    EXPECT_EQ(file.used_paths, std::vector<std::string>{crate_key()});
    for (const auto& instance : file.instances)
        EXPECT_EQ(instance->link->definition, file.used_definitions[0]);
}

TEST_F(ActorDefinitionCacheTest, ChainBackToADefinitionStillLoadingIsRefused)
{
    // Loop.atr -> Loop.ati -> Other.atr -> Other.ati -> Loop.atr, and Self.atr placing itself.
    put("Data/Levels/Loop.ATR", actor_file("Y:\\Data\\Levels\\Loop.atr", "Loop", "Y:\\Data\\Levels\\Loop.ati"));
    put("Data/Levels/Loop.ATI", support::ati_file({support::placement("Y:\\Data\\Levels\\Other.atr", 1, "Other")}));
    put("Data/Levels/Other.ATR", actor_file("Y:\\Data\\Levels\\Other.atr", "Other", "Y:\\Data\\Levels\\Other.ati"));
    put("Data/Levels/Other.ATI", support::ati_file({support::placement("Y:\\Data\\Levels\\Loop.atr", 1, "Loop"),
                                                    support::placement("Y:\\Data\\Actors\\Crate.atr", 2, "Crate")}));
    put("Data/Levels/Self.ATR", actor_file("Y:\\Data\\Levels\\Self.atr", "Self", "Y:\\Data\\Levels\\Self.ati"));
    put("Data/Levels/Self.ATI", support::ati_file({support::placement("Y:\\Data\\Levels\\Self.atr", 1, "Self")}));

    const std::string loop_key = resolve_game_path("Y:\\Data\\Levels\\Loop.atr");
    const std::string other_key = resolve_game_path("Y:\\Data\\Levels\\Other.atr");
    const std::string self_key = resolve_game_path("Y:\\Data\\Levels\\Self.atr");
    {
        SCOPED_TRACE("a loop through another file");
        support::log_capture log;
        // Loading Loop loads Other through Loop.ati. Other.ati then places Loop while Loop is
        // still loading, so that placement is dropped with the warning.
        std::shared_ptr<actor_definition> loop = m_cache.get(loop_key, false);
        ASSERT_NE(loop, nullptr);
        EXPECT_TRUE(log.contains("WARNING: " + loop_key +
                                 " refers back to itself through its instance files; that reference is left out.\n"));
        ASSERT_EQ(loop->nested_instances.size(), 1u);
        ASSERT_EQ(loop->nested_instances[0]->instances.size(), 1u);
        std::shared_ptr<actor_definition> other = loop->nested_instances[0]->instances[0]->link->definition;
        ASSERT_EQ(other, m_cache.get(other_key, false));
        ASSERT_EQ(other->nested_instances.size(), 1u);
        // The reference back gets no instance; the rest of that file does.
        const actor_instances_file& other_file = *other->nested_instances[0];
        ASSERT_EQ(other_file.instances.size(), 1u);
        // The survivor is the Crate placement in block 1. Both blocks are kept, so the dropped
        // placement's block stays in the file.
        EXPECT_EQ(other_file.instances[0]->block_index, 1);
        EXPECT_EQ(other_file.blocks.size(), 2u);
    }
    {
        SCOPED_TRACE("a file placing itself");
        support::log_capture log;
        // A file whose instances file places the file itself is refused the same way, here on a
        // reload.
        std::shared_ptr<actor_definition> self = m_cache.get(self_key, true);
        ASSERT_NE(self, nullptr);
        EXPECT_TRUE(log.contains("WARNING: " + self_key +
                                 " refers back to itself through its instance files; that reference is left out.\n"));
        ASSERT_EQ(self->nested_instances.size(), 1u);
        EXPECT_TRUE(self->nested_instances[0]->instances.empty());
    }
    {
        // Asked for by its catalogue path, the file is still the one its own reference names.
        SCOPED_TRACE("a level asked for by its catalogue path");
        const support::scoped_cwd cwd(root());
        // A fresh cache, so the relative path is the first and only spelling it has seen.
        actor_definition_cache cache;
        support::log_capture log;
        std::shared_ptr<actor_definition> self = cache.get("data/levels/Self.ATR", true);
        ASSERT_NE(self, nullptr);
        // The warning names the resolved key, not the spelling asked for. Together with size 1,
        // this shows the self-reference was matched to the same file instead of loaded as a second
        // entry.
        EXPECT_TRUE(log.contains("WARNING: " + self_key +
                                 " refers back to itself through its instance files; that reference is left out.\n"));
        EXPECT_EQ(cache.size(), 1u);
        EXPECT_TRUE(self->nested_instances[0]->instances.empty());
        EXPECT_EQ(cache.get(self_key, false), self);
    }
}

TEST_F(ActorDefinitionCacheTest, NestingStopsAtTheLimitAndTheChainSavesUnchanged)
{
    // Chain/A<i>.atr places Chain/A<i+1>.atr through Chain/A<i>.ati, 100 deep.
    constexpr std::size_t depth = 100;
    const auto game_path = [](std::size_t i, const char* extension) {
        return "Y:\\Data\\Chain\\A" + std::to_string(i) + extension;
    };
    const auto disk_path = [](std::size_t i, const char* extension) {
        return "Data/Chain/A" + std::to_string(i) + extension;
    };
    for (std::size_t i = 0; i < depth; ++i)
    {
        put(disk_path(i, ".atr"), actor_file(game_path(i, ".atr"), "Link", game_path(i, ".ati")));
        put(disk_path(i, ".ati"), support::ati_file({support::placement(game_path(i + 1, ".atr"), 1, "next")}));
    }

    support::log_capture log;
    // A0 loads A1 through A0.ati and so on; A100 has no file.
    std::shared_ptr<actor_definition> level = m_cache.get(resolve_game_path(game_path(0, ".atr")), true);
    ASSERT_NE(level, nullptr);
    const std::size_t limit = actor_definition_cache::max_nesting;
    // A0 through A(limit-1) are loaded. The next link is refused by the depth check before its
    // file is read.
    EXPECT_EQ(m_cache.size(), limit);
    EXPECT_TRUE(log.contains("WARNING: " + resolve_game_path(game_path(limit, ".atr")) + " is nested more than " +
                             std::to_string(limit) + " definitions deep through instance files (placed from " +
                             resolve_game_path(game_path(limit - 1, ".atr")) + "); that reference is left out.\n"));
    // Exactly one warning: the chain stops at the limit, so no load is tried for anything deeper.
    EXPECT_EQ(lines_starting(log.messages(), "WARNING: "), 1u);
    std::shared_ptr<actor_definition> last = m_cache.get(resolve_game_path(game_path(limit - 1, ".atr")), false);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->nested_instances.size(), 1u);
    // The last loaded link still has its instances file, but no instance, because its only
    // placement was dropped.
    EXPECT_TRUE(last->nested_instances[0]->instances.empty());

    // A save writes every loaded file back as it was and leaves the files past the limit alone.
    ASSERT_TRUE(level->save(level->file_path, true));
    for (std::size_t i = 0; i < depth; ++i)
    {
        SCOPED_TRACE(i);
        // The dropped placement is still written back byte for byte, so the save does not lose
        // references past the limit.
        EXPECT_EQ(get(disk_path(i, ".atr")), actor_file(game_path(i, ".atr"), "Link", game_path(i, ".ati")));
        EXPECT_EQ(get(disk_path(i, ".ati")), support::ati_file({support::placement(game_path(i + 1, ".atr"), 1, "next")}));
        // A backup file appears only for the definitions that were loaded, i < limit. Files past
        // the limit are not rewritten.
        EXPECT_EQ(has(disk_path(i, ".atr.editorbak")), i < limit);
    }
}

TEST_F(ActorDefinitionCacheTest, ReadKeepsTheDefinitionFromAReloadUntilTheReaderReturns)
{
    ASSERT_NE(m_cache.get(crate_key(), false), nullptr);
    // Atomics, because both threads read and write these flags.
    std::atomic<bool> reload_started{false};
    std::atomic<bool> reload_done{false};
    std::thread reloader;
    // read passes the cached definition to the callback, which starts a reload of the same key on
    // another thread.
    const bool found = m_cache.read(crate_key(), [&](const actor_definition& definition) {
        reloader = std::thread([&] {
            reload_started = true;
            (void)m_cache.get(crate_key(), true);
            reload_done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The loop waits up to ten seconds for the reloader to begin.
        while (!reload_started && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // The reloader then gets 10000 yields to finish. It must not finish, because the reload
        // waits until read returns.
        for (int i = 0; i < 10000 && !reload_done; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(reload_done);
        // Still the definition the reader was given, not freed memory.
        EXPECT_EQ(definition.actor_code, "Crate");
        EXPECT_EQ(definition.file_path, crate_key());
    });
    // The reloader is joined only after read has returned, since until then the reload cannot
    // complete.
    reloader.join();
    EXPECT_TRUE(found);
    EXPECT_TRUE(reload_done);
    // For a key that is not cached, read returns false and never calls the callback.
    EXPECT_FALSE(m_cache.read(resolve_game_path("Y:\\Data\\Actors\\Missing.atr"),
                              [](const actor_definition&) { ADD_FAILURE() << "no definition to read"; }));
}

TEST_F(ActorDefinitionCacheTest, FilesThatOpenButCannotBeReadDoNotLoad)
{
    // Directories where the files should be: they open like files on Linux, but every read fails.
    std::filesystem::create_directories(root() / "Data" / "Actors" / "Dir.atr");
    std::filesystem::create_directories(root() / "Data" / "Levels" / "L.ati");
    put("Data/Levels/L.atr",
        actor_file("Y:\\Data\\Levels\\L.atr", "Level", "Y:\\Data\\Levels\\L.ati"));
    support::log_capture log;
    const std::string dir_key = resolve_game_path("Y:\\Data\\Actors\\Dir.atr");
    EXPECT_EQ(m_cache.get(dir_key, false), nullptr);
    EXPECT_TRUE(log.contains("Unable to read file " + dir_key + "\n"));

    std::shared_ptr<actor_definition> level = m_cache.get(resolve_game_path("Y:\\Data\\Levels\\L.atr"), false);
    ASSERT_NE(level, nullptr);
    // The level still loads, just without nested instances, and one line names the file it could
    // not read.
    EXPECT_TRUE(level->nested_instances.empty());
    EXPECT_TRUE(log.contains("Unable to read file " + resolve_game_path("Y:\\Data\\Levels\\L.ati") + "\n"));
}

// A level's instances file is read only when it is a regular file a stream can hold: a pipe in its
// place is not waited on (the main thread would hang in its open), a device not read without end,
// and a sparse file past the limit is refused by its size. The level loads without it.
TEST_F(ActorDefinitionCacheTest, InstancesThatAreNoReadableFileAreLeftOut)
{
    put("Data/Levels/L.atr", actor_file("Y:\\Data\\Levels\\L.atr", "Level", "Y:\\Data\\Levels\\L.ati"));
    const std::string ati = resolve_game_path("Y:\\Data\\Levels\\L.ati");
    using support::special_file;
    for (const special_file kind : {special_file::fifo, special_file::zero_device_link, special_file::sparse_2_gib})
    {
        SCOPED_TRACE(support::describe(kind));
        forget_game_file_listings();
        support::make_special_file(root() / "Data" / "Levels" / "L.ati", kind);
        support::log_capture log;
        // A new cache for each kind, so the level is loaded again rather than served from an
        // earlier pass.
        actor_definition_cache cache;
        std::shared_ptr<actor_definition> level;
        // The load must finish on its own. Nothing ever opens the fifo from the other end or ends
        // the device's stream.
        EXPECT_TRUE(support::finishes_unaided(root() / "Data" / "Levels" / "L.ati", [&] {
            level = cache.get(resolve_game_path("Y:\\Data\\Levels\\L.atr"), false);
        }));
        ASSERT_NE(level, nullptr);
        EXPECT_TRUE(level->nested_instances.empty());
        // Exactly one message for each kind, even for the 2 GiB sparse file.
        EXPECT_EQ(support::count_of(log.messages(), "Unable to read file " + ati + "\n"), 1u);
        // The special file is removed so the next kind can be made at the same path.
        std::filesystem::remove(root() / "Data" / "Levels" / "L.ati");
    }
}
