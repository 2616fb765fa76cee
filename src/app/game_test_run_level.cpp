// Test runs of the game on the open level; the run itself is core/test_run.
#include "app/application.h"

#include "scene/level.h"

namespace zveditor
{
void application::test_level()
{
    m_test_run.start(level != nullptr ? level->definition.get() : nullptr, config.game_data_path);
}
}  // namespace zveditor
