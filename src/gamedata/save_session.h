#pragma once
// One save of a chain of files: a level's ATR file, its instance file, the actors that one places,
// their own instance files, and so on down. The outermost save on a thread opens the session; the
// saves nested in it join it. A file that cannot be saved stops nothing but what lies under it, and
// each save's result is its own file's; the session keeps the names of the files that were not
// saved, and the outermost save reports an incomplete chain with one summary line followed by the
// name of each of them, and hands the names to a caller that asks; so it does with the names of the
// files it put in place, each of which it logs as saved once it is there. While it lasts, the file lookup
// reads a directory again for a missing name at most once (a first save asks for one backup name
// that does not exist yet per file).
//
// Each file is written at most once per chain: a file reached a second time (an actor placed by
// several instance files, or the same file under another letter case) is skipped, so a later, stale
// copy can never overwrite the first. The files are written to temporary files as the chain goes,
// then made durable together and renamed into place when the outermost save finishes.
#include "gamedata/backup.h"
#include "gamedata/game_path.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class save_session
{
public:
    // What this save writes, which tells the line that says it is in place: "Successfully saved
    // %s!" for an actor definition, "Successfully saved %s" for an instance file.
    enum class file_kind
    {
        definition,
        instances,
    };

    explicit save_session(file_kind kind);
    ~save_session();
    save_session(const save_session&) = delete;
    save_session& operator=(const save_session&) = delete;

    // True the first time the chain reaches the file `path` names on disk. False when the chain
    // has already saved (or tried to save) it: the caller then writes nothing, saves nothing under
    // it, does not call finish, and gives true.
    [[nodiscard]] bool first_reach(const std::string& path);

    // game_file_target of the path this save was given (the one first_reach was asked about),
    // worked out once per save: the backup step and the write both go to it. Empty when refused.
    [[nodiscard]] const std::string& target(const std::string& path);

    // Records the outcome of this save's own file and gives this save's result: whether its own file
    // was saved (for the outermost save, also put in place); the files under it do not change it.
    // The outermost save puts the chain's files in place, logs each one that is there as saved, then
    // logs how many files of the chain were not saved, when any were, and names each of them.
    // `out_not_saved`, when given, receives the names of the files not saved since this save joined
    // the session, its own among them, as the saves were given them; `out_saved` those of the files
    // written since then, in the order their saves finished. For the outermost save both are final:
    // a file the chain never reached (below one that was not saved) is in neither. Call it once, last.
    [[nodiscard]] bool finish(bool own_file_saved, const std::string& path,
                              std::vector<std::string>* out_not_saved = nullptr,
                              std::vector<std::string>* out_saved = nullptr);

private:
    game_file_lookup_scope m_lookup;
    bool m_outermost = false;
    bool m_target_known = false;
    std::string m_target;
    file_kind m_kind;
    std::size_t m_failed_before = 0;  // failures of the session when this save joined it
    std::size_t m_written_before = 0; // files the session had written when this save joined it
    std::unique_ptr<replacement_batch> m_batch;  // the outermost save's
};
