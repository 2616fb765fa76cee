// Test runs of the game on the open level.
#include "core/application.h"

#include "log/log.h"

namespace zveditor
{
void application::test_level()
{
    // Test runs are not built into this editor yet; the menu entry only says so.
    log_message("Test runs are not available yet\n");
}
}  // namespace zveditor
