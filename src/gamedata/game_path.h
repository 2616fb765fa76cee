#pragma once
// Paths stored in game files, and finding the files they name.
//
// Game files store paths in the game's own form, with a drive prefix and backslashes
// ("Y:\Data\Actors\Crate.atr"). resolve_game_path turns one into a lower-case path under the game
// data directory ("d:/gamedata/data/actors/crate.atr"); that text is the cache key and what the log
// shows.
//
// The game expects its files on a file system that ignores letter case. find_game_file maps a
// resolved path onto the entry that really exists on disk, ignoring ASCII case component by
// component (the game data directory included), and refuses paths whose part below the game data
// directory climbs out of it: stored paths come from files we did not write. Every reader finds game
// files through find_game_file (or read_game_file) so that all of them find and refuse files the same way.
#include <cstdint>
#include <string>
#include <vector>

// The game data directory as the configuration names it, without trailing '/'; "" until set.
const std::string& game_data_root();

// Makes `path` the game data directory with every trailing '/' removed (a trailing '\' stays) and
// returns the stored text. Called once during start-up, before any other thread exists; the root is
// only read afterwards.
std::string set_game_data_path(const std::string& path);

// For tests, which each need a game data directory of their own: while it lives, the root is the
// one given (or stays as it is, free to be set), and at its end the root it found comes back. The
// cached directory listings belong to a root, so both ends drop them.
class scoped_game_data_root
{
public:
    scoped_game_data_root();
    explicit scoped_game_data_root(const std::string& path);
    ~scoped_game_data_root();
    scoped_game_data_root(const scoped_game_data_root&) = delete;
    scoped_game_data_root& operator=(const scoped_game_data_root&) = delete;

private:
    std::string m_previous;
};

// The path on disk for a path stored in a game file: "Y:" (or the '/' of a leading "/\") dropped,
// game_data_root() put in front without a separator, '\' turned into '/', A-Z lower-cased throughout,
// and a final ".bmp" or ".tga" replaced by ".dds".
std::string resolve_game_path(const std::string& stored);

// The existing file or directory whose path equals `resolved_path` ignoring ASCII case, as its real
// on-disk path (relative when the argument is), or "" when none exists. Where several entries of a
// directory match, the exact-case one wins, else the first in sorted order. A path whose part below
// game_data_root() climbs above it is refused with one log line and gives "". Directory listings are
// cached; a name missing from a cached listing re-reads that directory once. Thread-safe.
std::string find_game_file(const std::string& resolved_path);

// Drops every cached directory listing.
void forget_game_file_listings();

// While one exists on a thread, a name missing from a cached listing makes find_game_file read that
// directory again at most once on that thread, however many missing names are asked for. A save of a
// level asks for a backup name that does not exist yet for every file it writes, and each miss would
// otherwise read a directory of thousands of entries again. The working directory, which relative
// paths are looked up from, is also asked for once per scope. Scopes nest; the outermost one counts.
class game_file_lookup_scope
{
public:
    game_file_lookup_scope();
    ~game_file_lookup_scope();
    game_file_lookup_scope(const game_file_lookup_scope&) = delete;
    game_file_lookup_scope& operator=(const game_file_lookup_scope&) = delete;
};

// Adds a file just created at the on-disk path `real_path` (as find_game_file reports paths) to the
// cached listing of its directory, so that later lookups find it without reading the directory.
void note_game_file_created(const std::string& real_path);

// The whole file that find_game_file finds, read by the platform layer's read_whole_file (regular
// files only, within its limit). False with `out_found` false when the file is missing or refused (a
// refused path has had its line); false with `out_found` true when it cannot be read whole, errno
// saying why.
[[nodiscard]] bool read_game_file(const std::string& resolved_path, std::vector<std::uint8_t>& out_bytes,
                                  bool& out_found);

// Whether the part of `resolved_path` below game_data_root() climbs above it (such paths are refused).
// Judges the text only and logs nothing.
bool game_path_climbs_out(const std::string& resolved_path);
