// The level's render-object list: load, add after a duplicate, and removal, which hands the removed
// object to the caller.
#include "scene/scene_fixture.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/instance_editing.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace
{
class LevelTest : public support::scene_test
{
protected:
    void TearDown() override
    {
        m_level.reset();
        support::scene_test::TearDown();
    }

    actor_instances_file& instances() { return *m_level->definition->nested_instances.front(); }

    void expect_indices_are_positions()
    {
        for (std::size_t i = 0; i < m_level->actors.size(); ++i)
            EXPECT_EQ(m_level->actors[i]->index, static_cast<std::int32_t>(i));
    }

    std::unique_ptr<level> m_level = std::make_unique<level>(&m_context);
};
}  // namespace

TEST_F(LevelTest, LoadMakesTheGeometryThenOneObjectPerInstanceInFileOrder)
{
    ASSERT_TRUE(m_level->load(support::valley_path));
    ASSERT_NE(m_level->definition, nullptr);
    ASSERT_EQ(m_level->actors.size(), 1 + instances().instances.size());
    expect_indices_are_positions();
    const render_actor& ground = *m_level->actors[0];
    EXPECT_EQ(ground.instance, nullptr);
    EXPECT_EQ(ground.definition, m_level->definition);
    EXPECT_FALSE(ground.meshes.empty());
    for (std::size_t k = 1; k < m_level->actors.size(); ++k)
    {
        const render_actor& a = *m_level->actors[k];
        ASSERT_EQ(a.instance, instances().instances[k - 1].get());
        EXPECT_EQ(a.definition, a.instance->link->definition);
        // Until its first draw an object's world box is its local box moved by the position
        // (an actor without a mesh keeps zero boxes).
        if (a.mesh == nullptr)
        {
            EXPECT_EQ(a.world_box, box6{});
            continue;
        }
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            EXPECT_FLOAT_EQ(a.world_box[axis], a.local_box[axis] + a.instance->position[axis]);
            EXPECT_FLOAT_EQ(a.world_box[axis + 3], a.local_box[axis + 3] + a.instance->position[axis]);
        }
    }
}

TEST_F(LevelTest, EmptyLevelAndMissingFile)
{
    ASSERT_TRUE(m_level->load("data/levels/Sample_Empty/EmptyRoom.Atr"));
    EXPECT_EQ(m_level->actors.size(), 1u);
    EXPECT_EQ(m_level->add_actor(), nullptr);  // nothing was appended to add

    level missing(&m_context);
    support::log_capture log;
    EXPECT_FALSE(missing.load("data/levels/NoSuchLevel.atr"));
    EXPECT_EQ(missing.definition, nullptr);
    EXPECT_TRUE(missing.actors.empty());
}

TEST_F(LevelTest, AddActorAfterADuplicateSelectsTheCopy)
{
    ASSERT_TRUE(m_level->load(support::valley_path));
    const std::size_t old_size = m_level->actors.size();
    actor_instance* copy = duplicate_actor_instance(&instances(), m_level->actors[2]->instance);
    ASSERT_NE(copy, nullptr);
    render_actor* added = m_level->add_actor();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->instance, copy);
    EXPECT_EQ(added->index, static_cast<std::int32_t>(old_size));
    EXPECT_EQ(m_level->actors.back().get(), added);
    EXPECT_EQ(m_selected.index, added->index);
    EXPECT_EQ(m_selected.sub1, -1);
    EXPECT_EQ(m_selected.sub2, -1);
}

TEST_F(LevelTest, RemoveRenumbersClearsTheSelectionAndHandsTheObjectOver)
{
    ASSERT_TRUE(m_level->load(support::valley_path));
    const std::size_t old_size = m_level->actors.size();
    render_actor* doomed = m_level->actors[2].get();
    render_actor* third = m_level->actors[3].get();
    render_actor* last = m_level->actors.back().get();
    m_selected = {5, -1, -1};  // another object than the removed one

    std::unique_ptr<render_actor> removed = m_level->remove_actor(doomed);
    ASSERT_EQ(removed.get(), doomed);
    EXPECT_EQ(m_level->actors.size(), old_size - 1);
    expect_indices_are_positions();
    EXPECT_EQ(m_level->actors[2].get(), third);
    EXPECT_EQ(third->index, 2);
    EXPECT_EQ(last->index, static_cast<std::int32_t>(old_size - 2));
    EXPECT_EQ(m_selected.index, -1);
    EXPECT_EQ(m_selected.sub1, -1);

    // While the caller holds it, the object still leads to its instance, which is then deleted
    // from the file; the pass no longer draws it.
    ASSERT_NE(removed->instance, nullptr);
    delete_actor_instance(&instances(), removed->instance->block_index);
    EXPECT_EQ(instances().instances.size(), m_level->actors.size() - 1);
    m_input.culling = false;
    EXPECT_EQ(pass(m_level.get()).drawn, m_level->actors.size());
    removed.reset();
    EXPECT_EQ(pass(m_level.get()).drawn, m_level->actors.size());

    // Neither the geometry nor an object of no level is ever taken out.
    render_actor stranger(&m_context, nullptr, m_level->actors[1]->instance, nullptr);
    EXPECT_EQ(m_level->remove_actor(m_level->actors[0].get()), nullptr);
    EXPECT_EQ(m_level->remove_actor(&stranger), nullptr);
    EXPECT_EQ(m_level->actors.size(), old_size - 1);
}
