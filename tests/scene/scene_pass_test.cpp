// The scene pass on the sample valley: actor IDs read back where instances are drawn, frustum
// culling on and off, a frozen frustum, and import placement under the mouse.
#include "scene/scene_fixture.h"

#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "scene/gpu_mesh.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using support::background_id;
using support::scene_height;
using support::scene_width;

vector3 centre_of(const box6& b)
{
    return {(b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f};
}

float radius_of(const box6& b)
{
    const float dx = b[3] - b[0], dy = b[4] - b[1], dz = b[5] - b[2];
    return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Drawn as triangles: a line strip does not cover the middle of its box.
bool has_triangles(const render_actor& a)
{
    return std::any_of(a.meshes.begin(), a.meshes.end(),
                       [](const std::shared_ptr<gpu_mesh>& m) { return !m->index_counts.empty() && m->vao != 0; });
}

class ScenePassTest : public support::scene_test
{
protected:
    void SetUp() override
    {
        support::scene_test::SetUp();
        if (HasFatalFailure())
            return;
        m_level = std::make_unique<level>(&m_context);
        ASSERT_TRUE(m_level->load(support::valley_path));
        ASSERT_EQ(m_level->actors.size(), 31u);
        // One pass with everything drawn brings each world box in step with its instance's
        // rotation and scale.
        m_input.culling = false;
        pass(m_level.get());
        m_input.culling = true;
    }

    void TearDown() override
    {
        m_level.reset();
        support::scene_test::TearDown();
    }

    // Aims the camera at the object's box from above and aside, close enough that nothing else
    // stands between, and returns the pixel of the box's centre.
    void aim_at(const render_actor& a, int& x, int& y)
    {
        const vector3 c = centre_of(a.world_box);
        const float d = radius_of(a.world_box) * 2.5f + 1.0f;
        look_from({c[0] + 0.5f * d, c[1] + 0.7f * d, c[2] + 0.5f * d}, c);
        ASSERT_TRUE(project(c, x, y));
    }

    std::unique_ptr<level> m_level;
};
}  // namespace

TEST_F(ScenePassTest, EachInstanceReadsBackItsIndexAtItsProjectedCentre)
{
    m_input.culling = false;
    std::size_t checked = 0;
    for (std::size_t k = 1; k < m_level->actors.size(); ++k)
    {
        const render_actor& a = *m_level->actors[k];
        if (!has_triangles(a))
            continue;
        SCOPED_TRACE("instance " + std::to_string(k) + " " + a.instance->name);
        int x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(aim_at(a, x, y));
        const scene_pass_stats stats = pass(m_level.get());
        EXPECT_EQ(stats.drawn, m_level->actors.size());
        EXPECT_EQ(id_at(x, y), static_cast<std::int32_t>(k));
        ++checked;
    }
    EXPECT_GE(checked, 20u);
}

TEST_F(ScenePassTest, OverviewShowsInstancesAndTheGroundAndNothingElse)
{
    look_from({0.0f, 90.0f, 60.0f}, {0.0f, 0.0f, 0.0f});
    const scene_pass_stats stats = pass(m_level.get());
    EXPECT_EQ(stats.drawn + stats.culled, m_level->actors.size());
    std::vector<bool> seen(m_level->actors.size(), false);
    for (int y = 0; y < scene_height; y += 2)
    {
        for (int x = 0; x < scene_width; x += 2)
        {
            const std::int32_t id = id_at(x, y);
            ASSERT_TRUE(id == background_id || (id >= 0 && static_cast<std::size_t>(id) < seen.size())) << id;
            if (id != background_id)
                seen[static_cast<std::size_t>(id)] = true;
        }
    }
    EXPECT_TRUE(seen[0]);  // the ground
    EXPECT_GE(std::count(seen.begin(), seen.end(), true), 15);
}

TEST_F(ScenePassTest, CullingSkipsWhatLiesBehindTheCameraAndOffDrawsEverything)
{
    // Standing at the valley's edge looking out: every placement is behind the eye.
    look_from({0.0f, 5.0f, 60.0f}, {0.0f, 5.0f, 200.0f});
    scene_pass_stats stats = pass(m_level.get());
    EXPECT_EQ(stats.drawn, 1u);  // the level's own geometry is never culled
    EXPECT_EQ(stats.culled, 30u);

    m_input.culling = false;
    stats = pass(m_level.get());
    EXPECT_EQ(stats.drawn, 31u);
    EXPECT_EQ(stats.culled, 0u);
}

TEST_F(ScenePassTest, FrozenFrustumCullsWhatTheCameraTurnsTo)
{
    const std::size_t k = 3;
    const render_actor& a = *m_level->actors[k];
    ASSERT_TRUE(has_triangles(a));
    int x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(aim_at(a, x, y));
    pass(m_level.get());
    ASSERT_EQ(id_at(x, y), static_cast<std::int32_t>(k));

    // Freeze the planes while looking away, then turn back: the old frustum still decides.
    const vector3 c = centre_of(a.world_box);
    look_from({c[0] - 20.0f, c[1] + 5.0f, c[2]}, {c[0] - 100.0f, c[1] + 5.0f, c[2] + 0.5f});
    m_camera->frustum_updating = false;
    ASSERT_NO_FATAL_FAILURE(aim_at(a, x, y));

    scene_pass_stats stats = pass(m_level.get());
    EXPECT_GT(stats.culled, 0u);
    const std::int32_t culled_id = id_at(x, y);
    EXPECT_NE(culled_id, static_cast<std::int32_t>(k));
    EXPECT_TRUE(culled_id == background_id || culled_id == 0) << culled_id;

    m_input.culling = false;  // the same view without culling shows it again
    stats = pass(m_level.get());
    EXPECT_EQ(id_at(x, y), static_cast<std::int32_t>(k));
}

TEST_F(ScenePassTest, PreviewIsPlacedUnderTheMouseWithAnIndexThatNamesNoObject)
{
    // A preview as the import browser makes one: a render object of a definition, in no level.
    const render_actor& model = *m_level->actors[3];
    render_actor preview(&m_context, model.mesh, nullptr, model.definition);
    EXPECT_EQ(preview.index, no_render_index);
    m_selected = {static_cast<std::int32_t>(m_level->actors.size() - 1), -1, -1};

    look_from({0.0f, 15.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
    m_input.import_preview = &preview;
    m_input.mouse_in_view = true;
    m_input.mouse_pos = {160.0f, 100.0f};
    support::log_capture log;
    const scene_pass_stats stats = pass(m_level.get());
    EXPECT_TRUE(stats.preview_drawn);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].rfind("depth: ", 0), 0u);

    // The pick point lies under the mouse, on what the level drew there (depth below 1).
    int x = 0, y = 0;
    ASSERT_TRUE(project({m_pick_point[0], m_pick_point[1], m_pick_point[2]}, x, y));
    EXPECT_NEAR(x, 160, 1);
    EXPECT_NEAR(y, 100, 1);
    EXPECT_LT(std::abs(m_pick_point[1]), 20.0f);
    // The preview stands there and writes its own index, which picking takes for none.
    const std::int32_t id = id_at(160, 104);
    EXPECT_EQ(id, no_render_index);
    EXPECT_GE(id, static_cast<std::int32_t>(m_level->actors.size()));

    // Outside the level view: no depth, no log line, the point stays, no preview.
    const std::array<float, 3> kept = m_pick_point;
    m_input.mouse_in_view = false;
    support::log_capture quiet;
    EXPECT_FALSE(pass(m_level.get()).preview_drawn);
    EXPECT_TRUE(quiet.messages().empty());
    EXPECT_EQ(m_pick_point, kept);
    EXPECT_NE(id_at(160, 104), no_render_index);
}

TEST_F(ScenePassTest, WithoutALevelOnlyTheGreyAndAHoveringPreviewAreDrawn)
{
    render_actor preview(&m_context, m_level->actors[3]->mesh, nullptr, m_level->actors[3]->definition);
    look_from({0.0f, 3.0f, 6.0f}, {0.0f, 0.0f, 0.0f});
    scene_pass_stats stats = pass(nullptr);
    EXPECT_EQ(stats.drawn, 0u);
    EXPECT_EQ(id_at(160, 120), background_id);
    const std::array<unsigned char, 3> grey = picture_at(160, 120);
    EXPECT_EQ(grey, (std::array<unsigned char, 3>{128, 128, 128}));

    // Over empty background the depth is 1: the preview goes to the far plane.
    m_input.import_preview = &preview;
    m_input.mouse_in_view = true;
    m_input.mouse_pos = {160.0f, 120.0f};
    stats = pass(nullptr);
    EXPECT_TRUE(stats.preview_drawn);
    const float distance = std::sqrt(m_pick_point[0] * m_pick_point[0] + (m_pick_point[1] - 3.0f) * (m_pick_point[1] - 3.0f) +
                                     (m_pick_point[2] - 6.0f) * (m_pick_point[2] - 6.0f));
    EXPECT_NEAR(distance, 1000.0f, 20.0f);
}

TEST(FrustumTest, BoxAgainstPlanes)
{
    // The unit cube frustum |x|, |y|, |z| <= 1 as six inward planes.
    const std::array<std::array<float, 4>, 6> planes = {{
        {0, 1, 0, 1}, {0, -1, 0, 1}, {-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1},
    }};
    struct case_row
    {
        const char* what;
        std::array<float, 6> box;
        bool inside;
    };
    const case_row cases[] = {
        {"inside", {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, true},
        {"around the whole frustum", {-5, -5, -5, 5, 5, 5}, true},
        {"touching the right plane exactly", {1, 0, 0, 2, 1, 1}, true},
        {"just beyond the right plane", {1.001f, 0, 0, 2, 1, 1}, false},
        {"below", {0, -3, 0, 1, -2, 1}, false},
        {"beyond the far plane", {0, 0, 2, 1, 1, 3}, false},
        {"straddling a corner", {0.9f, 0.9f, 0.9f, 3, 3, 3}, true},
    };
    for (const case_row& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(box_in_frustum(planes, c.box), c.inside);
    }
}
