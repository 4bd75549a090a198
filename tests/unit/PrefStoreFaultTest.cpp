// Saved progress against what phones do to files: full storage, a kill in the
// middle of a write, read-only files and folders, another process holding the
// write lock, flipped bits. Each case ends with what the player sees on the
// next launch: the real binary run on the same store.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FaultVfs.h"
#include "RunCommand.h"
#include "ads/GoogleAdMobController.h"
#include "menus/LevelSelection.h"
#include "menus/MenuManagerScript.h"
#include "mission/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/UIWidgets.h"
#include "platform/sdk/Simulators.h"
#include "scenes/GameRuntime.h"

namespace fs = std::filesystem;
using vx::PrefStore;
using vx::testing::FaultVfs;

namespace {

using vx::testing::readBytes;
using vx::testing::writeBytes;

// A signal can end waitpid early with EINTR, so the wait is repeated until the child is reaped.
// The result is the raw wait status: callers take it apart with WIFEXITED, WEXITSTATUS or
// WIFSIGNALED.
int waitChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Collects copies of the matching lines, so the result stays usable after the log is cleared.
std::vector<std::string> errorsMentioning(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : vx::log::errorLines())
        if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
}

std::string allErrors() {
    std::string all;
    for (const std::string& line : vx::log::errorLines()) all += line + "\n";
    return all;
}

// Files in `dir` whose names contain `part`.
int filesNamed(const fs::path& dir, const std::string& part) {
    int n = 0;
    // Looks at the folder itself and not below it. Each name that contains `part` adds one,
    // however often the text occurs in it: "prefs.db.corrupt-1" counts once for "corrupt".
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().find(part) != std::string::npos;
    return n;
}

// The progress a returning player has: the values a next launch must show.
const std::map<std::string, int> kProgress = {
    {"firstopen", 1},       {"TotalCurrency", 123456}, {"modeselected", 2}, {"level", 7},  {"level1", 3},
    {"CurrentGunIndex", 2}, {"LockedGun1", 1},         {"LockedGun2", 1},   {"rateus", 1}, {"firsttime", 1}};

// Writes 13 rows: the ten integers of kProgress, two floats and a string. Tests below count on
// that sum ("13 intact values", kProgress.size() + 3), so a key added here changes them too. The
// group commits when it goes out of scope on return, which is why allSaved() is asked by the
// caller and not in here.
void saveProgress(PrefStore& s) {
    PrefStore::Transaction group(s);
    for (const auto& [key, value] : kProgress) s.setInt(key, value);
    s.setFloat("Sound", 0.75f);
    s.setFloat("Music", 0.5f);
    s.setString("pad", "layout");
}

class StoreFaults : public vx::testing::ScratchDir {
protected:
    const char* prefix() const override { return "vx-store-faults-"; }
    void SetUp() override {
        ScratchDir::SetUp();
        // The faults provoke errors on purpose. They are kept off the console but still collected,
        // and clearing them first lets a test compare exact line counts.
        vx::log::setEcho(false);
        vx::log::clear();
        // Only the path is set here. No store exists until a test opens one, so a test can start
        // from nothing or lay down bytes of its own.
        store = (dir / "prefs.db").string();
    }
    void TearDown() override {
        vx::log::setEcho(true);
        // A test that stops early can leave the folder without write permission. The owner's
        // rights are put back before the base class tears down, and the error_code form keeps a
        // failure here from throwing.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        ScratchDir::TearDown();
    }

    // Runs the game on the store as a launch does and reads what the player
    // sees: the lines of `script` after `boot` ("get PATH" prints "PATH = V").
    // With `user`, the game runs as that user id.
    vx::testing::CommandResult launch(const std::string& script, uid_t user = 0) {
        const std::string path = write("launch.vxs", script);
        // The game may run as another user than the one who wrote the script, and that user has to
        // be able to read it.
        fs::permissions(path, fs::perms::all, fs::perm_options::add);
        // Standard error is folded into standard output, so `out` holds what the game prints on
        // either one.
        const std::string cmd = std::string("'") + VX_BINARY + "' --headless --script '" + path +
                                "' --store '" + store + "' 2>&1";
        // Zero stands for "no change of user", not for a switch to root: the command then runs
        // with the rights of the test itself.
        if (user == 0) return vx::testing::runCommand(cmd);
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            // The group goes first, because a process that has given up root may no longer change
            // its group. The child leaves with _exit, so it runs none of the test program's exit
            // handlers. A code of 126 means the rights could not be dropped, 127 that the shell
            // could not be started.
            if (setgid(user) != 0 || setuid(user) != 0) _exit(126);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent's copy of the write end has to go, or the read loop below would never see the
        // end of the output.
        close(out[1]);
        // The pipe is drained before the child is waited for. The other way round, a child with
        // more output than the pipe holds would block on its write while the parent blocked on the
        // wait.
        vx::testing::CommandResult r;
        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
        close(out[0]);
        const int status = waitChild(pid);
        // A game ended by a signal has no exit code and is given -1, which no normal exit yields.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    // The next launch of a returning player: what the menu will show.
    vx::testing::CommandResult nextLaunch(uid_t user = 0) {
        // The script changes nothing, so it can follow any fault without adding a save of its own.
        // The log and the toasts are read as well, so that a failed expectation prints the reason
        // along with the values.
        return launch(
            "boot\nget pref.int.TotalCurrency\nget pref.int.level\nget pref.int.firstopen\n"
            "get log.error.count\nget log.error\nget toasts.log\n",
            user);
    }
    // Finds the answer to a "get" in the output. The path has to start a line and be followed by "
    // = ", so "log.error" does not match the line of "log.error.count".
    static std::string value(const vx::testing::CommandResult& r, const std::string& path) {
        const std::string head = path + " = ";
        // The last answer: a script may read the same path before and after a change.
        std::size_t at = r.out.rfind("\n" + head);
        // An answer on the very first line has no newline before it and is tried separately;
        // otherwise the newline is skipped. With "boot\npref.int.level = 7\npref.int.level = 8\n"
        // the last match wins and the result is "8".
        at = at == std::string::npos ? (r.out.rfind(head, 0) == 0 ? 0 : at) : at + 1;
        // This text equals no number, so a value that was never printed cannot pass for a 0.
        if (at == std::string::npos) return "(missing)";
        const std::size_t from = at + head.size();
        // If the last line has no newline, find gives npos and the huge length is cut by substr to
        // what is left.
        return r.out.substr(from, r.out.find('\n', from) - from);
    }
    // The store is closed on return, so a test can then read, damage or rename the file with no
    // connection open. A failed ASSERT leaves only this helper: the test is marked as failed but
    // runs on.
    void makeProgress() {
        PrefStore s(store);
        saveProgress(s);
        ASSERT_TRUE(s.allSaved());
    }
    void expectProgress(PrefStore& s) {
        // The default -1 is no saved value, so an absent key fails here instead of passing as a
        // plausible number. The floats can be compared exactly because 0.75 has an exact binary
        // form.
        for (const auto& [key, v] : kProgress) EXPECT_EQ(s.getInt(key, -1), v) << key;
        EXPECT_EQ(s.getFloat("Sound"), 0.75f);
        EXPECT_EQ(s.getString("pad"), "layout");
    }
    // The next launch shows the progress saved before the trouble, with no error.
    void expectNextLaunchShowsProgress(uid_t user = 0) {
        // Runs the real binary in a process of its own, so values that lived only in the memory of
        // the test's PrefStore cannot show up here.
        const vx::testing::CommandResult r = nextLaunch(user);
        EXPECT_EQ(value(r, "pref.int.TotalCurrency"), "123456") << r.out;
        EXPECT_EQ(value(r, "pref.int.level"), "7") << r.out;
        EXPECT_EQ(value(r, "pref.int.firstopen"), "1") << r.out;
        EXPECT_EQ(value(r, "log.error.count"), "0") << r.out;
    }

    std::string store;
};

// ---- full storage -------------------------------------------------------------------------

TEST_F(StoreFaults, FullStorageAtLaunchReadsTheStoreAndMovesNothing) {
    // The progress is written and closed before the fault exists. The bytes taken next are the
    // reference for the claim that a launch on full storage changes nothing in the file.
    makeProgress();
    const std::string before = readBytes(store);
    std::vector<std::string> notices;
    {
        // Declared before the store, so it is destroyed after it: the closing of the store still
        // meets full storage, and that is what produces the "lost" line checked below.
        FaultVfs vfs;
        // Set before the store is opened, so opening is the first thing to run into the fault. The
        // one error line expected below is there before any value is changed.
        vfs.plan().full = true;
        PrefStore s(store);
        s.setNotice([&](const std::string& t) { notices.push_back(t); });
        EXPECT_FALSE(s.inMemory());
        expectProgress(s);
        ASSERT_EQ(vx::log::errorLines().size(), 1u) << allErrors();
        EXPECT_NE(vx::log::errorLines()[0].find(store), std::string::npos);

        // Play goes on: changes are kept and read back, retried, and reported once.
        s.setInt("level", 7);  // what the file holds already waits for nothing
        s.setInt("TotalCurrency", 130000);
        EXPECT_EQ(s.getInt("TotalCurrency"), 130000);
        EXPECT_FALSE(s.allSaved());
        // Time is an argument, so 40 calls stand for twenty seconds of play without any waiting.
        // The counts after the loop show that repeated failures add neither a log line nor a
        // notice.
        for (double t = 0; t < 20; t += 0.5) s.retrySaving(t);
        EXPECT_EQ(vx::log::errorLines().size(), 1u) << allErrors();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].rfind("Progress cannot be saved: ", 0), 0u) << notices[0];
    }
    // What never reached the file is named as lost when the game closes.
    ASSERT_EQ(vx::log::errorLines().size(), 2u) << allErrors();
    const std::string& lost = vx::log::errorLines()[1];
    // Compares the end of the line with the whole list of lost keys. Had "level", set to the value
    // it already had, been counted as waiting, the list would be longer and the comparison would
    // fail.
    EXPECT_EQ(lost.substr(lost.size() - std::string("lost: 'TotalCurrency'").size()), "lost: 'TotalCurrency'")
        << lost;
    EXPECT_EQ(filesNamed(dir, "corrupt"), 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole database files.
    EXPECT_TRUE(readBytes(store) == before);
    expectNextLaunchShowsProgress();
}

// Retries are spaced out in time: the call at 1.5 comes half a second after the one at 1 and must
// not save, although space is back by then. The call at 4 is late enough.
TEST_F(StoreFaults, SpaceComingBackSavesWhatWaited) {
    makeProgress();
    std::vector<std::string> notices;
    {
        FaultVfs vfs;
        vfs.plan().full = true;
        PrefStore s(store);
        s.setNotice([&](const std::string& t) { notices.push_back(t); });
        s.setInt("level", 8);
        s.retrySaving(1);
        vfs.plan().full = false;
        s.retrySaving(1.5);  // too soon after the last try
        EXPECT_FALSE(s.allSaved());
        s.retrySaving(4);
        EXPECT_TRUE(s.allSaved());
        EXPECT_EQ(notices.back(), "Progress saved");
    }
    // The single line is the one about the full storage. A second one would mean that closing the
    // store still found something unsaved.
    EXPECT_EQ(vx::log::errorLines().size(), 1u) << allErrors();
    const vx::testing::CommandResult r = nextLaunch();
    EXPECT_EQ(value(r, "pref.int.level"), "8") << r.out;
    EXPECT_EQ(value(r, "pref.int.TotalCurrency"), "123456") << r.out;
    EXPECT_EQ(value(r, "log.error.count"), "0") << r.out;
}

TEST_F(StoreFaults, StorageFillingUpDuringPlayIsReportedOnceAndRetried) {
    makeProgress();
    std::vector<std::string> notices;
    {
        FaultVfs vfs;
        // The fault is limited to the store and switched on only after it has opened, so this
        // covers storage that runs out in the middle of play. Opening itself must log nothing.
        vfs.plan().onlyFiles = store;
        PrefStore s(store);
        s.setNotice([&](const std::string& t) { notices.push_back(t); });
        EXPECT_TRUE(vx::log::errorLines().empty()) << allErrors();
        vfs.plan().full = true;
        {
            // The group ends while storage is full, so its commit fails. Both values have to wait
            // together and stay readable, and the single write after the group joins them.
            PrefStore::Transaction group(s);
            s.setInt("LockedGun3", 1);
            s.setInt("TotalCurrency", 73456);
        }
        s.setFloat("Music", 0.25f);
        EXPECT_EQ(s.getInt("TotalCurrency"), 73456);
        EXPECT_EQ(s.getFloat("Music"), 0.25f);
        EXPECT_FALSE(s.allSaved());
        // Forty tries from 0 to 9.75. They must leave one log line and one notice in total,
        // although a group and a separate write have both failed.
        for (double t = 0; t < 10; t += 0.25) s.retrySaving(t);
        ASSERT_EQ(vx::log::errorLines().size(), 1u) << allErrors();
        EXPECT_NE(vx::log::errorLines()[0].find("cannot save"), std::string::npos);
        ASSERT_EQ(notices, std::vector<std::string>{"Progress cannot be saved: storage is full"});
        vfs.plan().full = false;
        s.retrySaving(12);
        EXPECT_TRUE(s.allSaved());
        EXPECT_EQ(notices.back(), "Progress saved");
    }
    // A second store reads the file anew, after the first one and the fault are gone. The two
    // values of the group and the later float must all have arrived.
    PrefStore again(store);
    EXPECT_EQ(again.getInt("LockedGun3"), 1);
    EXPECT_EQ(again.getInt("TotalCurrency"), 73456);
    EXPECT_EQ(again.getFloat("Music"), 0.25f);
}

// flush() differs from retrySaving() in taking no time: it tries at once and its result says
// whether everything is saved. It may fail and be called again, as happens here first with storage
// full and then with space back.
TEST_F(StoreFaults, GoingToTheBackgroundSavesWhatWaitsAtOnce) {
    makeProgress();
    {
        FaultVfs vfs;
        vfs.plan().onlyFiles = store;
        PrefStore s(store);
        vfs.plan().full = true;
        s.setInt("level", 8);
        s.retrySaving(0.5);
        EXPECT_FALSE(s.flush());  // still full: it waits on
        vfs.plan().full = false;
        EXPECT_TRUE(s.flush());  // no retry time to wait for: the system may end the process now
        EXPECT_TRUE(s.allSaved());
        // Saved values can sit in the write-ahead log beside the database. After a flush that log
        // has to be absent or empty while the store is still open, so that the main file alone
        // holds the progress.
        EXPECT_FALSE(fs::exists(store + "-wal") && fs::file_size(store + "-wal") > 0);
    }
    const vx::testing::CommandResult r = nextLaunch();
    EXPECT_EQ(value(r, "pref.int.level"), "8") << r.out;
}

// A real full filesystem: a small tmpfs in a mount namespace of a child
// process (so nothing stays mounted). Needs the right to mount.
TEST_F(StoreFaults, FullStorageOnARealFilesystem) {
    const fs::path mnt = dir / "mnt";
    fs::create_directories(mnt);
    // The mount belongs to a child because a mount namespace goes away with its last process.
    // Expectations that fail in a child are not seen by the test runner, so the child only writes
    // its findings to files and the parent judges them.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Marking the mounts private, all the way down, keeps the tmpfs from spreading back to the
        // parent's namespace. Exit code 77 tells the parent that the right to mount is lacking,
        // and it skips the test.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0)
            _exit(77);
        // This changes the child's copy of the fixture only. The parent's `store` still names the
        // path outside the tmpfs.
        store = (mnt / "prefs.db").string();
        // The outputs go to `dir`, outside the small tmpfs. They can therefore be written while
        // the tmpfs is full, and they outlive it.
        writeBytes(dir / "1.txt", launch("boot\ncall loader.Acceptit\nset pref.int.TotalCurrency 123456\n"
                                         "set pref.int.level 7\n")
                                      .out);
        {
            // Writes blocks until one fails, which leaves the game no room. The stream is closed
            // before the next launch, but the file stays and keeps the space taken.
            std::ofstream fill(mnt / "fill", std::ios::binary);
            const std::string block(4096, 'x');
            while (fill.write(block.data(), block.size())) {
            }
        }
        // Sets level to 8 with no space left. The game has to answer with 8 while it runs, and the
        // store has to stay at 7 for the third launch.
        writeBytes(dir / "2.txt",
                   launch("boot\nget pref.int.TotalCurrency\nget pref.int.level\n"
                          "set pref.int.level 8\nget pref.int.level\nget log.error.count\nget toasts.log\n")
                       .out);
        // Listed before the space is given back, so a copy that the game set aside during the full
        // launch would show up.
        std::string listing;
        for (const auto& e : fs::directory_iterator(mnt)) listing += e.path().filename().string() + "\n";
        writeBytes(dir / "files.txt", listing);
        fs::remove(mnt / "fill");
        writeBytes(dir / "3.txt", nextLaunch().out);
        umount(mnt.c_str());
        // Leaves without returning into the test runner, which would otherwise go on in the child
        // as a second copy.
        _exit(0);
    }
    const int status = waitChild(pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no right to mount a tmpfs here; the injected fault covers it";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Wraps the saved text so that value() can read it. The 0 is only a filler, since the exit
    // code of the launch is not recorded.
    const vx::testing::CommandResult full{0, readBytes(dir / "2.txt")};
    EXPECT_EQ(value(full, "pref.int.TotalCurrency"), "123456") << full.out;
    EXPECT_EQ(value(full, "pref.int.level"), "8") << full.out;
    EXPECT_EQ(value(full, "log.error.count"), "1") << full.out;
    EXPECT_NE(value(full, "toasts.log").find("Progress cannot be saved: storage is full"), std::string::npos)
        << full.out;
    EXPECT_EQ(readBytes(dir / "files.txt").find("corrupt"), std::string::npos)
        << readBytes(dir / "files.txt");
    const vx::testing::CommandResult next{0, readBytes(dir / "3.txt")};
    EXPECT_EQ(value(next, "pref.int.TotalCurrency"), "123456") << next.out;
    // The 8 of the launch before was never written, so the last saved level comes back, and
    // without an error now that there is space.
    EXPECT_EQ(value(next, "pref.int.level"), "7") << next.out;
    EXPECT_EQ(value(next, "log.error.count"), "0") << next.out;
}

// ---- a kill in the middle of a write ------------------------------------------------------

TEST_F(StoreFaults, AKillAtAnyPointOfTheFirstLaunchLeavesAStoreThatSaves) {
    // Repeats the same first launch with the kill one step later each time: n = 1, 2, 3 and so on,
    // until the child gets through and exits with 3. The sequence sets its own length, so there is
    // no number to adjust when the store does more or fewer file operations.
    bool sawHotJournal = false;
    int n = 1;
    for (;; ++n) {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            vx::log::setEcho(false);
            // Armed before the store is opened, so the creation of the file and its table is among
            // the steps that can be cut short.
            FaultVfs vfs;
            vfs.plan().armed = true;
            vfs.plan().killAt = n;
            PrefStore s(store);
            {
                PrefStore::Transaction group(s);
                s.setInt("TotalCurrency", 1000);
                s.setInt("modeselected", 1);
            }
            s.setInt("firstopen", 1);
            // Ends without running destructors, so the store is never closed in an orderly way.
            // Code 3 is kept for "no kill happened"; any other exit fails the check on the signal
            // below.
            _exit(3);
        }
        const int status = waitChild(pid);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3) break;  // no kill left in the sequence
        ASSERT_TRUE(WIFSIGNALED(status)) << "kill point " << n;
        std::error_code ec;
        // A journal counts only beside a database that is not empty: SQLite has nothing to roll
        // back into an empty file. Once seen, the flag stays set for the rest of the sweep.
        sawHotJournal = sawHotJournal || (fs::exists(store + "-journal") && fs::file_size(store, ec) > 0);
        vx::log::clear();
        PrefStore s(store);
        EXPECT_FALSE(s.inMemory()) << "kill point " << n;
        EXPECT_TRUE(vx::log::errorLines().empty()) << "kill point " << n << ": " << allErrors();
        // The two values were written in one group, so a kill may leave both defaults or both new
        // values. A pair such as 1000 and 0 would mean that half a group was saved.
        const int cash = s.getInt("TotalCurrency"), mode = s.getInt("modeselected");
        EXPECT_TRUE((cash == 0 && mode == 0) || (cash == 1000 && mode == 1)) << "kill point " << n;
        // Reading well is not enough: the store that survived the kill must also take a new write
        // and save it.
        s.setInt("level", 4);
        EXPECT_TRUE(s.allSaved()) << "kill point " << n;
        EXPECT_EQ(filesNamed(dir, "corrupt"), 0) << "kill point " << n;
    }
    // Guards the sweep itself. If the kill never took effect, the first child would exit with 3,
    // the loop would end at n = 1 and the checks inside it would never have run.
    EXPECT_GT(n, 5);
    EXPECT_TRUE(sawHotJournal) << "no kill point left a rollback journal to play back";
}

// A rollback journal left by a writer killed mid-transaction, as an older
// build or another tool leaves it: the next launch plays it back and saves.
TEST_F(StoreFaults, AHotRollbackJournalIsPlayedBackAndTheStoreSaves) {
    makeProgress();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(store.c_str(), &db);
        // Leaves WAL mode so that a rollback journal is used. A cache of one page, with 3000 rows
        // added, makes SQLite write changed pages to the database before any commit, so the file
        // really is half changed when the process dies.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN;"
                     "UPDATE prefs SET ival = 5 WHERE key = 'TotalCurrency';"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                     "INSERT INTO prefs(key, kind, ival) SELECT 'junk' || i, 1, i FROM n;",
                     nullptr, nullptr, nullptr);
        raise(SIGKILL);  // mid-transaction: the file holds half a change, the journal the way back
    }
    ASSERT_TRUE(WIFSIGNALED(waitChild(pid)));
    // Makes sure the scene is set. Without a journal on disk the launches below would prove
    // nothing about playing one back.
    ASSERT_TRUE(fs::exists(store + "-journal"));
    // Two launches: the first must recover and save a new level, the second shows that this save
    // lasted and that the cash is back at 123456 instead of 5.
    const vx::testing::CommandResult first = launch("boot\nset pref.int.level 9\nget log.error.count\n");
    EXPECT_EQ(value(first, "log.error.count"), "0") << first.out;
    const vx::testing::CommandResult r = nextLaunch();
    EXPECT_EQ(value(r, "pref.int.TotalCurrency"), "123456") << r.out;
    EXPECT_EQ(value(r, "pref.int.level"), "9") << r.out;
    EXPECT_EQ(value(r, "log.error.count"), "0") << r.out;
    EXPECT_EQ(filesNamed(dir, "corrupt"), 0);
}

TEST_F(StoreFaults, AKillInsideAGroupKeepsNoneOfItsWrites) {
    makeProgress();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        vx::log::setEcho(false);
        // The store is opened in the child, after the fork, because an SQLite connection must not
        // be carried across one.
        PrefStore s(store);
        PrefStore::Transaction group(s);
        s.setInt("LockedGun3", 1);
        s.setInt("TotalCurrency", 73456);
        // The kill comes while `group` is still in scope, so its destructor, which would commit,
        // never runs.
        raise(SIGKILL);
    }
    ASSERT_TRUE(WIFSIGNALED(waitChild(pid)));
    expectNextLaunchShowsProgress();
    // Checked on the store directly, since the launch before does not print this key. The cash
    // alone would not show whether the other half of the group got through.
    PrefStore s(store);
    EXPECT_FALSE(s.hasKey("LockedGun3"));
}

TEST_F(StoreFaults, AGroupIsSeenByOthersOnlyWhenItEnds) {
    // Two stores on one file stand for two readers with a connection each. What `b` sees is what
    // has been committed, while `a` also sees its own open group.
    PrefStore a(store), b(store);
    {
        PrefStore::Transaction group(a);
        a.setInt("LockedGun3", 1);
        a.setInt("TotalCurrency", 10);
        {
            PrefStore::Transaction inner(a);
            a.setInt("level", 2);
        }
        EXPECT_EQ(a.getInt("TotalCurrency"), 10);  // the group reads its own writes
        EXPECT_FALSE(b.hasKey("LockedGun3"));
        EXPECT_FALSE(b.hasKey("level"));  // an inner group commits with the outer one
    }
    // `b` was open all along and had already found these keys absent. It must now find them
    // without being opened again.
    EXPECT_EQ(b.getInt("LockedGun3"), 1);
    EXPECT_EQ(b.getInt("TotalCurrency"), 10);
    EXPECT_EQ(b.getInt("level"), 2);
}

// ---- read-only files and folders ----------------------------------------------------------

struct ReadOnlyCase {
    // Becomes the ending of the test's name through the lambda at the instantiation, so it has to
    // be unique and made of letters, digits or underscores.
    const char* name;
    // Set on the database file and on the folder around it, in place of whatever permissions they
    // had.
    fs::perms filePerms, folderPerms;
};

class ReadOnlyStore : public StoreFaults, public ::testing::WithParamInterface<ReadOnlyCase> {};

// Whether this process may run a child as `user` (root dropping its rights).
bool canRunAs(uid_t user) {
    // Tried out in a child, since a process that has dropped root cannot take it back and the test
    // still needs its rights.
    const pid_t pid = fork();
    if (pid == 0) _exit(setgid(user) == 0 && setuid(user) == 0 ? 0 : 1);
    const int status = waitChild(pid);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_P(ReadOnlyStore, IsReadAndSaysOnceThatProgressCannotBeSaved) {
    // Root ignores permissions: the game then runs as another user.
    const uid_t user = geteuid() == 0 ? 65534 : 0;
    // For an ordinary user `user` is 0, launch() changes nobody, and the permissions hold for the
    // test's own user. Only a test started by root has to switch, and is skipped where that is not
    // allowed.
    if (user != 0 && !canRunAs(user)) GTEST_SKIP() << "running as root without the right to drop it";
    // The progress has to be saved first, while the file and its folder can still be written.
    makeProgress();
    fs::permissions(dir, fs::perms::all);
    fs::permissions(store, GetParam().filePerms);
    fs::permissions(dir, GetParam().folderPerms);

    const vx::testing::CommandResult r = launch(
        "boot\nget pref.int.TotalCurrency\nget pref.int.level\nset pref.int.level 8\n"
        "get pref.int.level\nrun 5\nget log.error.count\nget log.error\nget toasts.log\n",
        user);
    EXPECT_EQ(value(r, "pref.int.TotalCurrency"), "123456") << r.out;
    EXPECT_EQ(value(r, "pref.int.level"), "8") << r.out;  // changes are kept in memory while it runs
    EXPECT_EQ(value(r, "log.error.count"), "1") << r.out;
    EXPECT_NE(value(r, "toasts.log").find("Progress cannot be saved"), std::string::npos) << r.out;

    // Gives the rights back for the last launch, which runs as the test's own user. It must show
    // level 7: the 8 from before was kept in memory only and ended with that process.
    fs::permissions(dir, fs::perms::all);
    fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(filesNamed(dir, "corrupt"), 0);
    expectNextLaunchShowsProgress();
}

// "File" makes the database read-only in a folder open to all. "Folder" is the reverse: the
// database may be written, but SQLite cannot create its journal or write-ahead log beside it, so
// saving fails all the same.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadOnlyStore,
    ::testing::Values(
        ReadOnlyCase{"File", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                     fs::perms::all},
        ReadOnlyCase{"Folder",
                     fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::group_write | fs::perms::others_read | fs::perms::others_write,
                     fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- another process holding the write lock ------------------------------------------------

TEST_F(StoreFaults, AHeldWriteLockDelaysSavesWithoutLosingThem) {
    makeProgress();
    // Two pipes keep the processes in step without sleeping. Over `go` the parent sends "G" to
    // take the lock and later "C" to commit; over `locked` the child answers "L" once it holds the
    // lock.
    int go[2], locked[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(locked), 0);
    // Forked before the parent opens its store, so the child inherits no SQLite connection. It
    // then waits for "G", which is sent when the parent's store is open.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(60);  // never outlive a test that went wrong
        char c = 0;
        if (read(go[0], &c, 1) != 1) _exit(1);
        sqlite3* db = nullptr;
        sqlite3_open(store.c_str(), &db);
        // BEGIN IMMEDIATE takes the write lock right away instead of at the first write. The row
        // is given no checksum, like the rows of an older store, and is still expected to read as
        // 5 later.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO prefs(key, kind, ival) VALUES('other', 1, 5);",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(2);
        if (::write(locked[1], "L", 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(0);
    }
    std::vector<std::string> notices;
    {
        PrefStore s(store);
        s.setNotice([&](const std::string& t) { notices.push_back(t); });
        char c = 0;
        ASSERT_EQ(::write(go[1], "G", 1), 1);
        ASSERT_EQ(read(locked[0], &c, 1), 1);

        // The lock is held until this process says so: a save that waited for it would never return.
        s.retrySaving(0);
        s.setInt("TotalCurrency", 777);
        EXPECT_EQ(s.getInt("TotalCurrency"), 777);
        EXPECT_FALSE(s.allSaved());
        // Calls from 0.5 to 2.5 are still within the patience of the store, which must stay quiet.
        // The next loop runs on to 9.5, by which time it must have spoken up, and only once.
        for (double t = 0.5; t < 2.9; t += 0.5) s.retrySaving(t);
        EXPECT_TRUE(vx::log::errorLines().empty()) << "a short wait is not a failure yet: " << allErrors();
        for (double t = 3; t < 10; t += 0.5) s.retrySaving(t);
        ASSERT_EQ(vx::log::errorLines().size(), 1u) << allErrors();
        EXPECT_EQ(notices, std::vector<std::string>{"Progress cannot be saved: the save file is in use"});

        ASSERT_EQ(::write(go[1], "C", 1), 1);
        // Waits for the child to exit, so that its commit is done and the lock is free before the
        // next try. The exit code 0 also rules out its failure paths 1 to 3.
        ASSERT_EQ(WEXITSTATUS(waitChild(pid)), 0);
        s.retrySaving(11);
        EXPECT_TRUE(s.allSaved());
        EXPECT_EQ(notices.back(), "Progress saved");
        // The row of the other process has to be there as well: saving what waited must add to the
        // changes made meanwhile, not replace them.
        EXPECT_EQ(s.getInt("other"), 5);
    }
    const vx::testing::CommandResult r = nextLaunch();
    EXPECT_EQ(value(r, "pref.int.TotalCurrency"), "777") << r.out;
    EXPECT_EQ(value(r, "log.error.count"), "0") << r.out;
}

// ---- flipped bits -------------------------------------------------------------------------

std::map<std::string, std::string> readAll(PrefStore& s) {
    // Maps the keys that are present to their values as text. An absent key gets no entry. One
    // that is reported as present but cannot be read shows the odd default, such as -999, and so
    // differs from any saved value instead of going unnoticed.
    std::map<std::string, std::string> v;
    for (const auto& [key, value] : kProgress)
        if (s.hasKey(key)) v[key] = std::to_string(s.getInt(key, -999));
    for (const char* key : {"Sound", "Music"})
        if (s.hasKey(key)) v[key] = std::to_string(s.getFloat(key, -999.f));
    if (s.hasKey("pad")) v["pad"] = s.getString("pad", "(default)");
    return v;
}

void flipBit(std::string& bytes, std::size_t bit) {
    // Bits are counted from the lowest one of the first byte. Bit 13 is in byte 1 (13 / 8) with
    // mask 0x20 (1 << 5). Flipping the same bit twice restores the byte.
    bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
}

// Takes the side files along with the database. A write-ahead log left from one round could be
// applied to the file of the next, and an old ".corrupt" copy would upset the count of files set
// aside.
void clearStoreFiles(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.db", 0) == 0) fs::remove(e.path());
}

TEST_F(StoreFaults, AFlippedBitInAValueLosesThatValueAlone) {
    makeProgress();
    std::string bytes = readBytes(store);
    // 0x01E240 is 1 * 65536 + 226 * 256 + 64 = 123456. The bytes must occur exactly once in the
    // file, as the two checks below ensure, or the flip might hit something else than the cash.
    const std::string cash("\x01\xE2\x40", 3);  // 123456, as SQLite stores it
    const std::size_t at = bytes.find(cash);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(cash, at + 1), std::string::npos);
    flipBit(bytes, at * 8 + 5);  // 0x01 -> 0x21: 2220608 if read as it lies
    writeBytes(store, bytes);

    std::vector<std::string> notices;
    {
        PrefStore s(store);
        s.setNotice([&](const std::string& t) { notices.push_back(t); });
        s.retrySaving(0);
        // The damaged value is treated as absent, so a read gives the default 0 and not 2220608.
        // The rows around it keep their values.
        EXPECT_FALSE(s.hasKey("TotalCurrency"));
        EXPECT_EQ(s.getInt("TotalCurrency"), 0);
        EXPECT_EQ(s.getInt("level"), 7);
        EXPECT_EQ(s.getString("pad"), "layout");
        // Nine integers, two floats and the string: 12 entries, which is 10 + 2.
        EXPECT_EQ(readAll(s).size(), kProgress.size() + 2);  // everything but the cash
    }
    ASSERT_EQ(vx::log::errorLines().size(), 1u) << allErrors();
    const std::string& line = vx::log::errorLines()[0];
    EXPECT_NE(line.find("'TotalCurrency'"), std::string::npos) << line;
    EXPECT_NE(line.find(store + ".corrupt-1"), std::string::npos) << line;
    EXPECT_TRUE(readBytes(store + ".corrupt-1") == bytes);  // kept for inspection as found
    EXPECT_EQ(notices, std::vector<std::string>{"Some saved progress was damaged and could not be restored"});

    const vx::testing::CommandResult r = nextLaunch();
    EXPECT_EQ(value(r, "pref.int.TotalCurrency"), "0") << r.out;
    EXPECT_EQ(value(r, "pref.int.level"), "7") << r.out;
    EXPECT_EQ(value(r, "pref.int.firstopen"), "1") << r.out;
    EXPECT_EQ(value(r, "log.error.count"), "0") << r.out;
}

struct HeaderFlip {
    const char* name;
    // Searched for in the raw bytes of the database; the first match counts.
    const char* near;  // the flip lands in the first byte of this text
};

class DamagedFirstPage : public StoreFaults, public ::testing::WithParamInterface<HeaderFlip> {};

TEST_P(DamagedFirstPage, KeepsEveryRow) {
    makeProgress();
    std::string bytes = readBytes(store);
    const std::size_t at = bytes.find(GetParam().near);
    ASSERT_NE(at, std::string::npos);
    // Keeps the case true to its name: the text has to lie in the first 4096 bytes.
    ASSERT_LT(at, 4096u);
    // Changes bit 2 of the first letter: the S of "SQLite" becomes W, the C of "CREATE" becomes G,
    // and the p of the table name becomes t. The file is then no database, or has a broken schema,
    // while its rows are untouched.
    flipBit(bytes, at * 8 + 2);
    writeBytes(store, bytes);
    {
        PrefStore s(store);
        expectProgress(s);
    }
    ASSERT_EQ(vx::log::errorLines().size(), 1u) << allErrors();
    // The damage lies outside the rows, so the count must be the full 13 and the line may not name
    // any loss. One error is still right, because the file did have to be repaired.
    EXPECT_NE(vx::log::errorLines()[0].find("kept its 13 intact values"), std::string::npos) << allErrors();
    EXPECT_EQ(vx::log::errorLines()[0].find("lost"), std::string::npos) << allErrors();
    expectNextLaunchShowsProgress();
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFirstPage,
                         ::testing::Values(HeaderFlip{"FileHeader", "SQLite format 3"},
                                           HeaderFlip{"Schema", "CREATE TABLE prefs"},
                                           HeaderFlip{"TableName", "prefs(key"}),
                         [](const auto& info) { return std::string(info.param.name); });

// 400 single-bit flips spread over the file: each reads every value as saved
// or as absent (and then the log names the loss), never as another value;
// and whatever was damaged, the store that results opens clean and saves.
TEST_F(StoreFaults, NoFlippedBitIsReadAsAnotherValue) {
    makeProgress();
    const std::string original = readBytes(store);
    std::map<std::string, std::string> expected;
    {
        PrefStore s(store);
        expected = readAll(s);
    }
    // All 13 values must be there to begin with. The loop below goes through `expected`, so a key
    // absent here would never be checked.
    ASSERT_EQ(expected.size(), kProgress.size() + 3);
    int detected = 0, silent = 0, rowsLost = 0;
    // A fixed seed picks the same bits on each run for a file of the same size, so a failure can
    // be repeated. The unsigned arithmetic wraps around by definition.
    unsigned seed = 12345;
    for (int flip = 0; flip < 400; ++flip) {
        seed = seed * 1103515245u + 12345u;
        // The lowest four bits are dropped because in a generator of this kind they repeat after
        // very few steps. The remainder gives a bit within the file.
        const std::size_t bit = (seed >> 4) % (original.size() * 8);
        std::string bytes = original;
        flipBit(bytes, bit);
        // Each round starts from the undamaged bytes with a single flip, so no damage adds up and
        // a failure points to one bit.
        clearStoreFiles(dir);
        writeBytes(store, bytes);
        vx::log::clear();
        std::map<std::string, std::string> got;
        {
            PrefStore s(store);
            got = readAll(s);
            // Whatever was found on opening, the store has to accept and save a new value. The
            // closing brace then closes it before its files are looked at.
            s.setInt("written", flip);
            EXPECT_TRUE(s.allSaved()) << "bit " << bit;
        }
        const bool reported = !vx::log::errorLines().empty();
        detected += reported;
        for (const auto& [key, v] : expected) {
            const auto it = got.find(key);
            // Absence is allowed only when the log has at least one error for this flip. Presence
            // is allowed only with the exact old value.
            if (it == got.end()) {
                ++rowsLost;
                EXPECT_TRUE(reported) << "bit " << bit << ": '" << key << "' vanished without a word";
            } else {
                EXPECT_EQ(it->second, v) << "bit " << bit << ": '" << key << "' reads as another value";
            }
        }
        // No report is fine when the checks above found all values in place: the flip then had no
        // effect on what is read.
        if (!reported) ++silent;
        // A copy set aside and the log line that tells of it go together: either both are there or
        // neither. An error logged without a move must leave no ".corrupt" file.
        EXPECT_EQ(filesNamed(dir, "corrupt") > 0, reported && errorsMentioning("moved it").size() == 1)
            << "bit " << bit << ": " << allErrors();
        // The store that results is a good one.
        vx::log::clear();
        // Opens the result a second time. It must hold the value written after the damage and log
        // nothing, so one repair is enough.
        PrefStore again(store);
        EXPECT_EQ(again.getInt("written", -1), flip) << "bit " << bit;
        EXPECT_TRUE(vx::log::errorLines().empty()) << "bit " << bit << ": " << allErrors();
    }
    // The numbers are printed for the reader and checked by nothing.
    std::printf("[ flips    ] 400 flips: %d reported, %d harmless, %d rows lost in all\n", detected, silent,
                rowsLost);
}

// ---- older stores and unfinished repairs --------------------------------------------------

TEST_F(StoreFaults, AStoreFromBeforeChecksumsReadsAndGetsThem) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        // The table has no `sum` column yet. The kinds are 1 for an integer, 2 for a float and 3
        // for a string. The float row also carries its bits as an integer: 0.75 is 0x3F400000,
        // which is 1061158912.
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL;"
                               "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                               "ival INTEGER, fval REAL, sval TEXT) WITHOUT ROWID;"
                               "INSERT INTO prefs VALUES('TotalCurrency', 1, 123456, NULL, NULL);"
                               "INSERT INTO prefs VALUES('level', 1, 7, NULL, NULL);"
                               "INSERT INTO prefs VALUES('firstopen', 1, 1, NULL, NULL);"
                               "INSERT INTO prefs VALUES('Sound', 2, 1061158912, 0.75, NULL);"
                               "INSERT INTO prefs VALUES('pad', 3, 0, NULL, 'layout');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    {
        PrefStore s(store);
        EXPECT_EQ(s.getInt("TotalCurrency"), 123456);
        EXPECT_EQ(s.getFloat("Sound"), 0.75f);
        EXPECT_EQ(s.getString("pad"), "layout");
        // A new write on the upgraded table has to save as well. The log must stay empty after it,
        // since rows without a sum are old and not damaged.
        s.setInt("rateus", 1);
        EXPECT_TRUE(s.allSaved());
    }
    EXPECT_TRUE(vx::log::errorLines().empty()) << allErrors();
    {
        // Every row has its sum now, so damage to an old row is found like any other.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs WHERE sum IS NULL", -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 0);
        sqlite3_finalize(st);
        // Changes the value through SQL and leaves its sum alone. The database stays perfectly
        // well-formed, so nothing but the sum can give the change away.
        ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET ival = 2220608 WHERE key = 'TotalCurrency'", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    PrefStore s(store);
    EXPECT_EQ(s.getInt("TotalCurrency"), 0);
    EXPECT_EQ(s.getInt("level"), 7);
    EXPECT_EQ(errorsMentioning("'TotalCurrency'").size(), 1u) << allErrors();
}

TEST_F(StoreFaults, ARepairCutShortIsFinishedOrDropped) {
    makeProgress();
    // Killed between moving the damaged file aside and putting the repaired one in its place.
    fs::rename(store, store + ".salvage");
    {
        // There is no store at the path, only the repaired copy beside it. Opening has to adopt
        // that copy instead of starting an empty store, and since nothing is lost, nothing may be
        // logged.
        PrefStore s(store);
        expectProgress(s);
    }
    EXPECT_FALSE(fs::exists(store + ".salvage"));
    EXPECT_TRUE(vx::log::errorLines().empty()) << allErrors();
    // Killed before the damaged file was moved: the half-made copy goes, the repair starts over.
    writeBytes(store + ".salvage", "half a store");
    {
        // Here the store itself is in place, so it decides and the copy next to it is dropped
        // unread. The copy counts only when the store is absent.
        PrefStore s(store);
        expectProgress(s);
    }
    EXPECT_FALSE(fs::exists(store + ".salvage"));
}

TEST_F(StoreFaults, ASnapshotHoldsWhatReadsSeeWaitingWritesIncluded) {
    makeProgress();
    const std::string copy = (dir / "snapshot.db").string();
    {
        FaultVfs vfs;
        // Limits the fault to the store's own files, so the snapshot in the same folder can be
        // written while the store cannot.
        vfs.plan().onlyFiles = store;
        PrefStore s(store);
        vfs.plan().full = true;
        // One change and one deletion are left waiting. The snapshot has to contain both, although
        // the store's file still has level 7 and "pad".
        s.setInt("level", 9);
        s.deleteKey("pad");
        ASSERT_FALSE(s.allSaved());
        std::string error;
        ASSERT_TRUE(s.snapshotTo(copy, error)) << error;
        EXPECT_FALSE(s.snapshotTo(copy, error));  // never over an existing file
    }
    PrefStore snap(copy);
    EXPECT_EQ(snap.getInt("level"), 9);
    EXPECT_EQ(snap.getInt("TotalCurrency"), 123456);
    EXPECT_FALSE(snap.hasKey("pad"));
    // A store made without a path can be written out in the same way, which gives its values a
    // file they did not have.
    PrefStore mem;
    mem.setInt("x", 3);
    std::string error;
    ASSERT_TRUE(mem.snapshotTo((dir / "mem.db").string(), error)) << error;
    EXPECT_EQ(PrefStore((dir / "mem.db").string()).getInt("x"), 3);
}

// ---- the game's own saves ------------------------------------------------------------------

// A game operation that saves two values: a kill at any point of it leaves
// both or neither on the next launch.
struct SplitUpdate {
    const char* name;
    const char* scene;
    // Put into LevelSelection::LoadLevel before the scene is loaded.
    int level;
    // A plain function without arguments. It reaches the game through the `instance` pointers, so
    // it may run only after `scene` has been loaded.
    void (*operation)();
    const char* other;  // the key saved with the cash
};

// Which gun is bought comes from the saved CurrentGunIndex, which prepare() sets to 3; the result
// is expected in "LockedGun3".
void buyGunThree() {
    MenuManagerScript::instance->GunPurchase();
}
void completeLevelOne() {
    GameManager::instance->Onlevelcomplete();
}

class SplitUpdateTest : public StoreFaults, public ::testing::WithParamInterface<SplitUpdate> {};

TEST_P(SplitUpdateTest, AKillAtAnyPointSavesBothValuesOrNeither) {
    const SplitUpdate& op = GetParam();
    // Lies beside the test's folder and not inside it, because prepare() empties that folder
    // before each round.
    const fs::path killed = dir.parent_path() / (dir.filename().string() + "-killed");
    auto keepStoreFiles = [&](const fs::path& from, const fs::path& to) {
        // The target starts out empty, so a log or journal from an earlier kill point cannot mix
        // with the files of a later one.
        fs::remove_all(to);
        fs::create_directories(to);
        for (const auto& e : fs::directory_iterator(from))
            if (e.path().filename().string().rfind("prefs.db", 0) == 0)
                fs::copy(e.path(), to / e.path().filename());
    };
    // Gives each round the same start: cash 50000, and 0 for the keys the two operations set. The
    // group is declared after the store, so it ends first and commits before the store closes.
    // That happens ahead of the fork, and the child inherits no open store.
    auto prepare = [&] {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        PrefStore s(store);
        PrefStore::Transaction group(s);
        for (const char* key : {"firstopen", "firsttime", "modeselected"}) s.setInt(key, 1);
        s.setFloat("Sound", 1.f);
        s.setFloat("Music", 1.f);
        s.setInt("TotalCurrency", 50000);
        s.setInt("CurrentGunIndex", 3);
        for (int i = 0; i < 5; ++i) s.setInt("LockedGun" + std::to_string(i), 0);
        s.setInt("level", 0);
    };
    std::vector<std::pair<int, int>> seen;  // cash and the other key after each kill point
    // A cash of -1 marks that no run has got through yet and keeps the loop going. The limit of
    // 100 stops a sweep that would never end.
    std::pair<int, int> done{-1, -1};
    for (int n = 1; n < 100 && done.first < 0; ++n) {
        prepare();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            vx::log::setEcho(false);
            FaultVfs vfs;
            vx::RuntimeOptions o;
            o.storePath = store;
            vx::GameRuntime rt(o);
            LevelSelection::LoadLevel = op.level;
            std::string error;
            if (!rt.loadScene(op.scene, error)) _exit(2);
            // Armed only once the scene has loaded, so n counts from the start of the operation
            // and saves made while loading are not among the kill points.
            vfs.plan().armed = true;
            vfs.plan().killAt = n;
            op.operation();
            // Leaves without closing the runtime. The values counted as `done` are therefore those
            // the operation saved by itself, not ones written on the way out.
            _exit(3);
        }
        const int status = waitChild(pid);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 3))
            << "kill point " << n;
        // Copied before the store is opened below, because opening recovers the files and would
        // wipe out the state the kill left. Each kill overwrites the copy, so the last one
        // remains.
        if (WIFSIGNALED(status)) keepStoreFiles(dir, killed);
        PrefStore s(store);
        const std::pair<int, int> now{s.getInt("TotalCurrency"), s.getInt(op.other)};
        if (WIFSIGNALED(status))
            seen.push_back(now);
        else
            done = now;
    }
    // Fails if the limit was reached before a run got through; the comparison with `done` would
    // then mean nothing.
    ASSERT_GE(done.first, 0);
    ASSERT_NE(done.first, 50000);  // the operation moves the cash
    EXPECT_EQ(done.second, 1);
    // At least two kill points must have hit, or the operation was not really interrupted along
    // its way.
    ASSERT_GE(seen.size(), 2u);
    // Only two results are allowed: the start, (50000, 0), or the finished pair. Cash that has
    // moved while the other key is still 0 would be a split update.
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i] == std::make_pair(50000, 0) || seen[i] == done)
            << "kill point " << i + 1 << ": cash " << seen[i].first << ", " << op.other << " "
            << seen[i].second;
    // The last kill point falls inside the commit: the player sees the store as it was.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    keepStoreFiles(killed, dir);
    fs::remove_all(killed);
    const vx::testing::CommandResult r = launch("boot\nget pref.int.TotalCurrency\nget pref.int." +
                                                std::string(op.other) + "\nget log.error.count\n");
    // The real binary has to recover the same files to the same cash that the PrefStore in this
    // test read from them.
    EXPECT_EQ(value(r, "pref.int.TotalCurrency"), std::to_string(seen.back().first)) << r.out;
    EXPECT_EQ(value(r, "log.error.count"), "0") << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, SplitUpdateTest,
    ::testing::Values(SplitUpdate{"GunPurchase", "MainMenu", 1, buyGunThree, "LockedGun3"},
                      SplitUpdate{"LevelCompletion", "VantoraxGameplay", 1, completeLevelOne, "level"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFaults, FreeCashOnFullStorageSaysItIsNotSavedYet) {
    {
        // Closed again before the fault and the runtime come into being, so the starting cash of
        // 1000 is safely in the file.
        PrefStore s(store);
        for (const char* key : {"firstopen", "firsttime", "modeselected"}) s.setInt(key, 1);
        s.setInt("TotalCurrency", 1000);
    }
    {
        // Outlives the runtime declared after it, so the game's store closes while the fault
        // object is still there.
        FaultVfs vfs;
        vfs.plan().onlyFiles = store;
        vx::RuntimeOptions o;
        o.storePath = store;
        vx::GameRuntime rt(o);
        std::string error;
        ASSERT_TRUE(rt.loadScene("MainMenu", error)) << error;
        auto* ads = rt.engine().createObject("Ads")->addComponent<GoogleAdMobController>();
        // Runs frames until an ad is ready, 60 at most, and reports whether one is. Asked again
        // before the second reward, since the first one has used up an ad.
        auto rewardedReady = [&] {
            for (int i = 0; i < 60 && !ads->rewardedReady(); ++i) rt.frame();
            return ads->rewardedReady();
        };
        ASSERT_TRUE(rewardedReady());
        MenuManagerScript& menu = *MenuManagerScript::instance;

        vfs.plan().full = true;
        menu.GetcashRV();
        for (int i = 0; i < 3; ++i) rt.frame();
        // The order matters: the notice about the storage comes first, then the reward with its
        // remark. The reward may not claim to be saved while it is only in memory.
        EXPECT_EQ(vx::sdk::toastLog(), (std::vector<std::string>{"Progress cannot be saved: storage is full",
                                                                 "5000$ Added (not saved yet)"}));
        ASSERT_TRUE(rewardedReady());
        menu.Wvfmoney();
        for (int i = 0; i < 3; ++i) rt.frame();
        EXPECT_EQ(vx::sdk::toastLog().back(), "5000$ Added (not saved yet)");
        // Three toasts in all: the second reward adds its own and does not repeat the notice about
        // the storage.
        EXPECT_EQ(vx::sdk::toastLog().size(), 3u);
        EXPECT_EQ(errorsMentioning("cannot save").size(), 1u) << allErrors();
        // 1000 + 5000 + 5000: the menu counts both rewards although neither has reached the file.
        EXPECT_EQ(menu.totalCurrency->text, "11000");

        // Space comes back: what waited is saved, and the player is told.
        vfs.plan().full = false;
        // No call asks for the save. The frames alone have to bring the next try, and the toast
        // must follow from it.
        for (int i = 0; i < 180; ++i) rt.frame();
        EXPECT_TRUE(rt.prefs().allSaved());
        EXPECT_EQ(vx::sdk::toastLog().back(), "Progress saved");
        menu.GetcashRV();
        for (int i = 0; i < 3; ++i) rt.frame();
        EXPECT_EQ(vx::sdk::toastLog().back(), "5000$ Added");
    }
    const vx::testing::CommandResult r = nextLaunch();
    // 11000 that waited plus the 5000 given after space came back. The real binary reads it from
    // the file once the runtime is gone.
    EXPECT_EQ(value(r, "pref.int.TotalCurrency"), "16000") << r.out;
    EXPECT_EQ(value(r, "log.error.count"), "0") << r.out;
}

}  // namespace
