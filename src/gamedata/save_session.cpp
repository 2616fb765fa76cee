#include "gamedata/save_session.h"

#include "log/log.h"

namespace
{
// A chain is saved on one thread (the main thread), nested saves inside the outermost one.
struct session_state
{
    std::size_t depth = 0;
    std::size_t files = 0;
    std::size_t failed = 0;
};
thread_local session_state current;
}  // namespace

save_session::save_session() : m_outermost(current.depth == 0)
{
    if (m_outermost)
        current = session_state{};
    ++current.depth;
    m_failed_before = current.failed;
}

save_session::~save_session()
{
    --current.depth;
}

bool save_session::finish(bool own_file_saved, const std::string& path)
{
    ++current.files;
    if (!own_file_saved)
        ++current.failed;
    if (m_outermost && current.failed > 0)
        log_message("WARNING: %zu of %zu files were not saved with %s\n", current.failed, current.files, path.c_str());
    return current.failed == m_failed_before;
}
