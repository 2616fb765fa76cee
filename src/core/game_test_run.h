#pragma once
// Test runs: the open level is played in the game itself. The level is saved over the game's boot-up
// level (its instance files and the actor definitions they use at their own paths, each after its
// ".editorbak" backup step), the game is started, and once it has ended every file that save
// overwrote is put back as it was just before the test run. The editor stays usable meanwhile: a
// watcher thread waits for the game and does the restore.
//
// The restore does not use the backups: a ".editorbak" holds a file as it was before the editor first
// saved it, so copying it back would undo every save the user made since. Instead the main thread
// reads each file the save is about to overwrite, just before the save, and the watcher writes
// exactly those bytes back. The watcher sees nothing of the level or its definitions, only that list
// of paths and bytes, so the main thread may edit, save, reload or close the level meanwhile.
//
// At most one test run is under way. The watcher gives up waiting for the game to appear after a
// bound (30 seconds) and restores; a game that cannot be started is reported and the files are
// restored at once. Closing the editor during a test run restores before the application goes.
//
// A file that cannot be put back (a full disk, for one) keeps its copy: the watcher tries it again
// every `restore_retry_interval` up to `restore_retry_limit` times, and the test run stays under way
// meanwhile; a copy still held after that waits for the next test run, which takes it over while the
// file still holds what the earlier run wrote, or for the close, which tries once more. Each file put
// back on a later try is named, and so is each one the editor closes without. The watcher only
// waits and writes files: what it has to show goes to the log, which the idle main loop looks at.
//
//   path                                                                  role
//   game_data_path + "/data/levels/u_dvanterk/screens/BootUpSequence/bootupsequence.atr"   boot-up level
//   game_data_path + "/Zelvane.exe"                                       the game, started with
//                                                                         game_data_path as its
//                                                                         working directory
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class actor_definition;

namespace zveditor
{
constexpr const char* boot_up_level_path = "/data/levels/u_dvanterk/screens/BootUpSequence/bootupsequence.atr";
constexpr const char* game_executable_path = "/Zelvane.exe";
constexpr const char* game_process_name = "Zelvane.exe";

// What a test run needs of the operating system; tests give a stand-in with its own clock.
class process_layer
{
public:
    virtual ~process_layer() = default;
    // Starts the program with the editor's environment in `working_directory`; false with the
    // system's reason when it cannot be started.
    virtual bool start(const std::string& executable, const std::string& working_directory, std::string& out_error) = 0;
    // The executable names of the running processes; false when no list can be taken.
    virtual bool running_names(std::vector<std::string>& out_names) = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
};

// The operating system's processes (src/kits/platform), for the application. Thread-safe.
process_layer& system_processes();

class test_run
{
public:
    static constexpr std::chrono::milliseconds poll_interval{100};
    static constexpr std::chrono::milliseconds default_appear_limit{30000};
    static constexpr std::chrono::milliseconds restore_retry_interval{2000};
    static constexpr int restore_retry_limit = 150;  // five minutes of tries

    explicit test_run(process_layer& processes, std::chrono::milliseconds appear_limit = default_appear_limit);
    // Finishes a test run still under way (see finish_before_exit).
    ~test_run();
    test_run(const test_run&) = delete;
    test_run& operator=(const test_run&) = delete;

    // Main thread, for "test_level". Without a level nothing happens. While a test run is under way
    // one line says why Test Level is not started, and nothing else happens. Otherwise saves `level`
    // over the boot-up level, starts the game and the watcher. When the boot-up level or one of the
    // level's instance files was not written, that is logged, whatever the save had already replaced
    // is put back, and nothing starts; other files of the chain that were not saved keep what they
    // held, and the game starts all the same.
    void start(actor_definition* level, const std::string& game_data_path);

    // Main thread: true while the watcher is at work: from a start whose save succeeded until the
    // game has ended and its files are put back, and while files that could not be put back are
    // tried again (also after a start that failed).
    bool under_way() const;

    // Main thread, for "save_level": saves `definition` to `path` with its nested files and gives
    // the save's result. While a test run is under way, the files that save writes hold the user's
    // own work from then on, so the restore leaves them; so it does with every file that no longer
    // holds what the test run wrote (a restore of the backups during the run, for one); each file
    // left is named in the log, once the game has ended when the save came while it ran. The same
    // holds for the copies an earlier test run could not put back. A file of the chain that the save
    // did not write (it could not, or it lay below one that could not) is restored as any other, and
    // the log says when. The restore waits for the save.
    bool user_save(actor_definition& definition, const std::string& path);

    // Main thread, at shutdown: when a test run is under way, logs one line, stops waiting for the
    // game and returns once the files are restored (by the watcher, or here). A file that could not
    // be put back is tried once more, and each one still not back is named.
    void finish_before_exit();

private:
    // Where the test run stands, for what the log says of a file the user saves meanwhile.
    enum class stage
    {
        game_awaited,   // the game runs, or is waited for; the first restore follows its end
        trying_again,   // the game has ended; files that could not be put back wait for a try
        copies_held,    // the tries are over (or no test run ran): what is left waits for the next test
                        // run or the close
    };
    // A restore's pass: the first, after the game (or a failed start), names each file it puts back
    // and each one it cannot; a later try names only what it puts back.
    enum class restore_pass
    {
        first,
        again,
    };

    struct saved_copy
    {
        std::string path;  // the file on disk, as found ignoring letter case
        std::vector<std::uint8_t> bytes;
        bool boot_up = false;
        // A digest of what the test run's save left in the file: a file that holds something else
        // when it is to be put back was written meanwhile (by "Restore Backup Files", for one) and is
        // left as it is.
        bool written_known = false;
        std::size_t written_digest = 0;

        // False when the file's bytes `now` are not what the test run's save left in it.
        bool holds_what_the_run_wrote(const std::vector<std::uint8_t>& now) const;
    };

    // The watcher: waits for the game, restores, then tries again what it could not put back.
    void watch();
    // The watcher after a first restore that left `left` files (from watch, or started by
    // restore_at_once): tries them again until they are back, the tries are over or the close asks.
    void retry_restores(std::size_t left);
    // Puts back every copy held. Keeps the copies it could not write and gives their number.
    std::size_t restore(restore_pass pass);
    // Main thread, when no game runs: restores, and starts the watcher's tries when a file is left.
    void restore_at_once();
    // Sleeps `duration` in poll steps; false when the close asks the watcher to stop first.
    bool wait_unless_stopped(std::chrono::milliseconds duration);
    void join_finished_watcher();
    // With m_mutex held: names each file of m_left, which the restore leaves, as written while the
    // game ran at the first pass and as written after a failed restore later.
    void log_files_left(restore_pass pass);
    void set_stage(stage next);  // takes m_mutex

    process_layer& m_processes;
    std::chrono::milliseconds m_appear_limit;

    // Written by the main thread before the watcher starts; afterwards guarded by m_mutex (the user's
    // saves drop entries while the watcher may be restoring).
    std::mutex m_mutex;
    std::vector<saved_copy> m_copies;
    // Files the user saved while the game ran: the restore leaves them and names them once it has ended.
    std::vector<std::string> m_left;
    std::atomic<stage> m_stage{stage::copies_held};  // changed under m_mutex

    std::thread m_watcher;
    std::atomic<bool> m_under_way{false};     // the watcher is at work (see under_way)
    std::atomic<bool> m_stop_waiting{false};  // set at shutdown: restore now, whether the game ended or not
};
}  // namespace zveditor
