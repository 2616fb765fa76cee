#pragma once
// One save of a chain of files: a level's ATR file, its instance file, the actors that one places,
// their own instance files, and so on down. The outermost save on a thread opens the session; the
// saves nested in it join it. The session counts the files that were not saved, so that every file
// that can be saved still is while the outermost result says that the chain is incomplete, with one
// summary line. While it lasts, the file lookup reads a directory again for a missing name at most
// once (a first save asks for one backup name that does not exist yet per file).
#include "gamedata/game_path.h"

#include <cstddef>
#include <string>

class save_session
{
public:
    save_session();
    ~save_session();
    save_session(const save_session&) = delete;
    save_session& operator=(const save_session&) = delete;

    // Records the outcome of this save's own file and gives this save's result: true only when its
    // file and every file saved under it since the session was joined were saved. The outermost save
    // logs how many files of the chain were not saved, when any were. Call it once, last.
    [[nodiscard]] bool finish(bool own_file_saved, const std::string& path);

private:
    game_file_lookup_scope m_lookup;
    bool m_outermost = false;
    std::size_t m_failed_before = 0;  // failures of the session when this save joined it
};
