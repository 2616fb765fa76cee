// Render objects of one definition drawing from one set of GPU buffers: a level of repeated actors
// builds one set per distinct mesh, and its picture and actor-ID picture are pixel for pixel those
// of the same level whose every object builds buffers of its own.
#include "scene/scene_fixture.h"

#include "gamedata/actor_definition.h"
#include "scene/gpu_mesh.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "sample_data.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
using support::scene_height;
using support::scene_width;

constexpr const char* repeated_path = "data/levels/Benchmark/Benchmark.atr";
constexpr std::size_t repeated_instances = 48;
constexpr std::size_t repeated_actors = 4;

class MeshSharingTest : public support::scene_test
{
protected:
    void SetUp() override
    {
        support::scene_test::SetUp();
        if (HasFatalFailure())
            return;
        // Forty-eight instances cycling through four definitions, in place of the default set.
        sample_data_options options;
        options.scaled = true;
        options.instances = repeated_instances;
        options.actors = repeated_actors;
        options.vertices = 120;
        sample_data_summary summary;
        ASSERT_TRUE(write_sample_data(m_game_dir->str(), options, summary));
        m_input.culling = false;
    }

    // The whole attachment of the last pass, RGB rows from the bottom.
    std::vector<unsigned char> read_attachment(unsigned int attachment)
    {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(scene_width * scene_height * 3));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer->fbo());
        glReadBuffer(GL_COLOR_ATTACHMENT0 + attachment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, scene_width, scene_height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return pixels;
    }

    // Two passes (the first brings every world box in step), then the picture and the ID picture.
    void draw_and_read(level& shown, std::vector<unsigned char>& picture, std::vector<unsigned char>& ids)
    {
        pass(&shown);
        pass(&shown);
        picture = read_attachment(0);
        ids = read_attachment(1);
    }
};

TEST_F(MeshSharingTest, ObjectsOfOneMeshShareOneSetOfBuffers)
{
    level shown(&m_context);
    ASSERT_TRUE(shown.load(repeated_path));
    ASSERT_EQ(shown.actors.size(), repeated_instances + 1);
    // The ground and the four actor meshes: one set each.
    EXPECT_EQ(shown.gpu_meshes.size(), repeated_actors + 1);
    for (std::size_t i = 1; i < shown.actors.size(); ++i)
    {
        const render_actor& a = *shown.actors[i];
        const render_actor& first = *shown.actors[1 + (i - 1) % repeated_actors];
        ASSERT_FALSE(a.meshes.empty());
        EXPECT_EQ(a.mesh, first.mesh) << i;
        EXPECT_EQ(a.meshes[0].get(), first.meshes[0].get()) << i;
        EXPECT_NE(a.meshes[0]->vao, 0u);
    }
    EXPECT_NE(shown.actors[1]->meshes[0].get(), shown.actors[2]->meshes[0].get());

}

TEST_F(MeshSharingTest, SharedBuffersDrawThePictureAndIdsOfBuffersOfTheirOwn)
{
    level shared(&m_context);
    ASSERT_TRUE(shared.load(repeated_path));
    // The same objects, each building its own GPU meshes.
    level own(&m_context);
    own.definition = shared.definition;
    for (const render_actor* a : shared.get_actors())
    {
        own.actors.push_back(std::make_unique<render_actor>(&m_context, a->mesh, a->instance, a->definition));
        own.actors.back()->index = a->index;
    }
    EXPECT_TRUE(own.gpu_meshes.size() == 0u);
    EXPECT_NE(own.actors[1]->meshes[0].get(), own.actors[1 + repeated_actors]->meshes[0].get());

    // From above the middle of the level, looking down at a slant: most instances in view.
    look_from({0.5f, 28.0f, -22.0f}, {0.0f, 0.0f, 0.0f});
    // Selected objects are drawn highlighted: one of them is selected in both.
    m_selected = actor_ids{5, -1, -1};

    std::vector<unsigned char> shared_picture, shared_ids, own_picture, own_ids;
    draw_and_read(shared, shared_picture, shared_ids);
    draw_and_read(own, own_picture, own_ids);

    // Not an empty comparison: many objects, of every definition, show in the ID picture.
    std::set<std::int32_t> seen;
    for (std::size_t p = 0; p + 2 < shared_ids.size(); p += 3)
    {
        const std::int32_t id = decode_id_colour(&shared_ids[p]);
        if (id > 0 && static_cast<std::size_t>(id) < shared.actors.size())
            seen.insert(id);
    }
    EXPECT_GE(seen.size(), repeated_instances / 2);

    EXPECT_TRUE(shared_picture == own_picture) << "the picture differs";
    EXPECT_TRUE(shared_ids == own_ids) << "the actor-ID picture differs";
}
}  // namespace
