/*
 * Puts a SQLite-backed key-value store through typed reads and writes, digests, reopening, damaged
 * files, and several handles or processes on one file. The main fixture gives a test its own path
 * in a folder that does not exist yet and an empty error log, so a test can end by counting what
 * was logged. Bad files are planted before the store is constructed, because opening is what
 * checks them and moves them aside. Blocks around a store matter: leaving one closes it, and later
 * steps rely on that. Child processes report by exit status, since their assertions would not
 * reach the parent.
 */
#include "platform/engine/PrefStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "RunCommand.h"
#include "platform/engine/Log.h"

namespace fs = std::filesystem;
using vx::PrefStore;

namespace {

using vx::testing::readBytes;
using vx::testing::writeBytes;

// The same size and seed give the same bytes, so a test can build the expected content again
// instead of keeping it. The readable prefix rules out a SQLite header and adds 24 bytes:
// garbage(100, 4) is 124 bytes long.
std::string garbage(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (auto& c : s) {
        // Unsigned overflow wraps by definition, which keeps the sequence the same everywhere. The
        // byte is taken from bit 16 up because the low bits of such a generator repeat after a
        // short period.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return "this is not a database; " + s;
}

// Runs SQL on a file directly, bypassing the store (to plant bad content).
void rawExec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT leaves only this helper, not the test that called it, so a caller that must
    // not go on has to ask HasFatalFailure itself.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it, and the result is asserted only after
    // the close, so failing SQL does not leave the database open.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Looks for the text anywhere in a logged line, so tests can check for a path or key without
// fixing the whole wording.
bool anyErrorMentions(const std::string& text) {
    for (const auto& line : vx::log::errorLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Joins the logged errors for failure messages and for the output of a child process.
std::string allErrors() {
    std::string all;
    for (const auto& line : vx::log::errorLines()) all += line + "\n";
    return all;
}

// Waits for a forked child and returns its wait status.
int waitChild(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait while the child still runs. Only that case is retried.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Gives a test a scratch folder and a quiet, empty error log. The log is shared by the whole
// process, so lines left by an earlier test would spoil the counts.
class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        vx::log::setEcho(false);
        vx::log::clear();
        // The process id keeps parallel test processes apart and the counter keeps tests within
        // one process apart.
        static int counter = 0;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test is named like "IsMovedAside.../Garbage"; left in, the slash would
        // add another folder level to the path.
        for (char& c : name)
            if (c == '/') c = '_';  // parameterised names
        dir_ = fs::temp_directory_path() / (std::string("vx-prefs-").append(std::to_string(getpid())) +
                                            std::string("-").append(std::to_string(++counter)) + "-" + name);
        // Process ids are reused, so a folder from an earlier run that did not clean up could be
        // in the way.
        fs::remove_all(dir_);
        path_ = (dir_ / "sub" / "prefs.db").string();  // the folder does not exist yet
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed clean-up cannot turn into a
        // test failure.
        fs::remove_all(dir_, ec);
        vx::log::setEcho(true);
    }
    fs::path dir_;
    std::string path_;
};

// Writes through one key again and again, so replacing a value is tested along with storing it.
// The fallbacks differ from the stored values, so a read that wrongly gives the default is
// noticed.
void expectRoundTrips(PrefStore& s) {
    for (int v : {0, 1, -1, 42, INT_MIN, INT_MAX}) {
        s.setInt("i", v);
        EXPECT_EQ(s.getInt("i", 7), v);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float v : {0.5f, 0.1f, -0.f, 1.f / 3.f, FLT_MAX, -FLT_MIN, 1e-45f, INFINITY, nan}) {
        s.setFloat("f", v);
        // Bits are compared because NaN is not equal to itself and -0.f equals 0.f, so a plain
        // comparison would fail on the first and miss a lost sign on the second. 1e-45f is a
        // denormal that flushing to zero would lose.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.getFloat("f", 9.f)), std::bit_cast<std::uint32_t>(v)) << v;
    }
    s.setFloat("Sound", 0.5f);
    EXPECT_EQ(s.getFloat("Sound"), 0.5f);
    // The explicit length 10 covers "nul", the zero byte and "inside". Built without it, the
    // string would end at the zero and hold only "nul".
    for (const std::string& v : {std::string(), std::string("profile"), std::string("héllo ✓ 狙撃"),
                                 std::string("nul\0inside", 10), std::string(100000, 'x')}) {
        s.setString("s", v);
        EXPECT_EQ(s.getString("s", "dflt"), v);
    }
    // Keys are data, whatever they contain.
    for (const std::string& key : {std::string(), std::string("LockedGun3"), std::string("ключ ✓"),
                                   std::string("x'); DROP TABLE prefs; --")}) {
        s.setInt(key, 5);
        EXPECT_TRUE(s.hasKey(key)) << key;
        EXPECT_EQ(s.getInt(key), 5) << key;
    }
    // INT_MAX was the last value of the first loop. The DROP TABLE key, had it been run as SQL,
    // would have taken this row with it.
    EXPECT_EQ(s.getInt("i", 7), INT_MAX);  // the odd keys touched no other row
}

TEST_F(PrefStoreTest, ValuesOfEveryKindRoundTripInMemoryAndOnDisk) {
    PrefStore mem;
    EXPECT_TRUE(mem.inMemory());
    {
        SCOPED_TRACE("memory");
        expectRoundTrips(mem);
    }
    PrefStore disk(path_);
    EXPECT_FALSE(disk.inMemory());
    EXPECT_EQ(disk.path(), path_);
    {
        SCOPED_TRACE("disk");
        expectRoundTrips(disk);
    }
    // The log covers both stores, so neither an in-memory store nor the creation of a new file may
    // count as an error.
    EXPECT_TRUE(vx::log::errorLines().empty());
}

TEST_F(PrefStoreTest, AbsentKeysReadTheDefault) {
    PrefStore s(path_);
    // Asked before and after the reads, to show that a default handed back is not also stored.
    EXPECT_FALSE(s.hasKey("level"));
    EXPECT_EQ(s.getInt("level"), 0);
    EXPECT_EQ(s.getInt("level", 12), 12);
    EXPECT_EQ(s.getFloat("Music"), 0.f);
    EXPECT_EQ(s.getFloat("Music", 0.75f), 0.75f);
    EXPECT_EQ(s.getString("pad"), "");
    EXPECT_EQ(s.getString("pad", "none"), "none");
    EXPECT_FALSE(s.hasKey("level"));  // reads create nothing
}

// A read must match the stored kind exactly; nothing is converted. With 1.5f under the key, getInt
// gives its fallback 9 and not 1.
TEST_F(PrefStoreTest, AKeyHoldsOneKindAndOtherKindsReadTheDefault) {
    PrefStore s(path_);
    s.setFloat("k", 1.5f);
    EXPECT_EQ(s.getInt("k", 9), 9);
    EXPECT_EQ(s.getString("k", "d"), "d");
    EXPECT_EQ(s.getFloat("k"), 1.5f);

    s.setInt("k", 3);  // overwriting with another kind replaces the value
    EXPECT_EQ(s.getInt("k"), 3);
    EXPECT_EQ(s.getFloat("k", 2.f), 2.f);

    s.setString("k", "three");
    EXPECT_EQ(s.getString("k"), "three");
    EXPECT_EQ(s.getInt("k", -1), -1);
    EXPECT_TRUE(s.hasKey("k"));
    // Asking for the wrong kind is an ordinary miss, unlike a damaged value, and logs nothing.
    EXPECT_TRUE(vx::log::errorLines().empty());
}

TEST_F(PrefStoreTest, DeleteKeyAndDeleteAll) {
    PrefStore s(path_);
    s.setInt("a", 1);
    s.setFloat("b", 2.f);
    s.setString("c", "3");
    s.deleteKey("a");
    // Deleting a key that does not exist is allowed and must leave "b" and "c" alone.
    s.deleteKey("never-there");
    EXPECT_FALSE(s.hasKey("a"));
    EXPECT_EQ(s.getInt("a", 5), 5);
    EXPECT_TRUE(s.hasKey("b"));
    s.deleteAll();
    EXPECT_FALSE(s.hasKey("b"));
    EXPECT_FALSE(s.hasKey("c"));
    s.setInt("a", 4);  // still writable afterwards
    EXPECT_EQ(s.getInt("a"), 4);
}

TEST_F(PrefStoreTest, TheDigestFollowsWhatReadsSeeNotTheOrderOrWhereValuesWait) {
    // The in-memory store serves as the reference for the one on disk, so equal digests also show
    // that where the values live plays no part.
    PrefStore mem;
    const std::uint64_t empty = mem.digest();
    mem.setInt("level", 3);
    mem.setString("pad", "layout");
    auto disk = std::make_unique<PrefStore>(path_);
    {
        // Written the other way round, the float still waiting inside a group.
        PrefStore::Transaction group(*disk);
        disk->setString("pad", "layout");
        disk->setFloat("Sound", 0.5f);
        EXPECT_NE(disk->digest(), mem.digest()) << "a waiting write counts";
        disk->setInt("level", 3);
    }
    // Now both stores hold level, pad and Sound, written in different orders, so their digests
    // have to agree.
    mem.setFloat("Sound", 0.5f);
    EXPECT_EQ(disk->digest(), mem.digest());
    const std::uint64_t both = mem.digest();

    // The kind, the key and the value each count; putting a value back restores the digest.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(PrefStore&);
    };
    const Case cases[] = {
        {"another kind", [](PrefStore& s) { s.setString("level", "3"); }},
        {"another value", [](PrefStore& s) { s.setInt("level", 4); }},
        {"a text moved between key and value",
         [](PrefStore& s) {
             // "pad" with "layout" and "padl" with "ayout" both run together to "padlayout". A
             // digest that did not mark where the key ends would take them for the same content.
             s.deleteKey("pad");
             s.setString("padl", "ayout");
         }},
        {"a key more", [](PrefStore& s) { s.setInt("LockedGun3", 0); }},
        {"a key less", [](PrefStore& s) { s.deleteKey("Sound"); }},
    };
    for (const Case& c : cases) {
        // A new store for each case keeps the changes from piling up, and the ASSERT below proves
        // that it starts from the common content.
        PrefStore s;
        s.setInt("level", 3);
        s.setString("pad", "layout");
        s.setFloat("Sound", 0.5f);
        ASSERT_EQ(s.digest(), both);
        c.change(s);
        EXPECT_NE(s.digest(), both) << c.what;
    }
    mem.setInt("level", 4);
    mem.setInt("level", 3);
    EXPECT_EQ(mem.digest(), both) << "the same values again";

    // The old store must be gone before the new one is built. In a plain assignment make_unique
    // would run first, and the file would be opened while the old handle still held it.
    disk.reset();
    disk = std::make_unique<PrefStore>(path_);
    EXPECT_EQ(disk->digest(), both) << "the file reopened";
    disk->deleteAll();
    // Deleted rows leave no trace in the digest: an emptied file matches a store that never held
    // anything.
    EXPECT_EQ(disk->digest(), empty);
    EXPECT_TRUE(vx::log::errorLines().empty());
}

TEST_F(PrefStoreTest, ValuesSurviveReopening) {
    {
        PrefStore s(path_);
        s.setInt("TotalCurrency", 2000);
        s.setFloat("Sound", 0.5f);
        s.setString("pad", "layout");
        s.setInt("gone", 1);
        // A deletion has to last as well; otherwise the key would come back with the file.
        s.deleteKey("gone");
    }
    PrefStore s(path_);
    EXPECT_EQ(s.getInt("TotalCurrency"), 2000);
    EXPECT_EQ(s.getFloat("Sound"), 0.5f);
    EXPECT_EQ(s.getString("pad"), "layout");
    EXPECT_FALSE(s.hasKey("gone"));
    EXPECT_TRUE(vx::log::errorLines().empty());
}

TEST_F(PrefStoreTest, AWriteSurvivesTheWriterBeingKilled) {
    // The parent opens the store only after the child is dead, so no SQLite connection is carried
    // across the fork.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        PrefStore s(path_);
        s.setInt("TotalCurrency", 1000);
        s.setFloat("Music", 0.25f);
        s.setString("pad", "p1");
        s.setInt("TotalCurrency", 6000);
        // SIGKILL cannot be caught, so the store's destructor never runs and only what the setters
        // already wrote can survive. The exit below is reached only if the signal did not end the
        // process.
        raise(SIGKILL);
        _exit(99);
    }
    const int status = waitChild(pid);
    // Checks that the child died by the signal. A normal exit would mean the store might have been
    // closed properly and the test would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    // The commits sit in the write-ahead log that the killed process never checkpointed.
    EXPECT_TRUE(fs::exists(path_ + "-wal"));

    PrefStore s(path_);
    // The later of the two writes to this key must win, so 1000 here would mean that the last
    // commit was lost.
    EXPECT_EQ(s.getInt("TotalCurrency"), 6000);
    EXPECT_EQ(s.getFloat("Music"), 0.25f);
    EXPECT_EQ(s.getString("pad"), "p1");
    EXPECT_TRUE(vx::log::errorLines().empty());
}

// One way for the file at the store's path to be unusable; plant writes it there before the store
// opens.
struct BadFile {
    const char* name;
    void (*plant)(const std::string& path);
    bool garbageWal;  // a garbage -wal sibling comes along
};

void plantGarbage(const std::string& path) {
    writeBytes(path, garbage(5000, 1));
}
// This is a sound SQLite file that belongs to something else. Its header gives nothing away; only
// the absence of the prefs table does.
void plantForeignDatabase(const std::string& path) {
    rawExec(path, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);");
}
void plantWrongShape(const std::string& path) {
    // No primary key: duplicate keys would break one-row-a-key.
    rawExec(path, "CREATE TABLE prefs(key TEXT, kind INTEGER, ival INTEGER, fval REAL, sval TEXT);");
}
void plantMissingColumns(const std::string& path) {
    rawExec(path, "CREATE TABLE prefs(key TEXT PRIMARY KEY);");
}
// Builds a real store and overwrites everything after its first 4096 bytes. The SQLite header
// stays readable, so the damage shows only when the later content is looked at.
void plantDamagedPages(const std::string& path) {
    {
        PrefStore s(path);
        for (int i = 0; i < 400; ++i)
            s.setString(std::string("key").append(std::to_string(i)), std::string(200, 'v'));
    }
    ASSERT_FALSE(fs::exists(path + "-wal"));  // the last close checkpointed everything
    std::string bytes = readBytes(path);
    // Makes sure that there is more than 4096 bytes to damage. The 400 values of 200 characters
    // come to 80000 bytes before any overhead.
    ASSERT_GT(bytes.size(), 8192u);
    // garbage returns 24 bytes more than asked, so the result is cut back below. The file keeps
    // its length and only its content is wrong.
    const std::string junk = garbage(bytes.size() - 4096, 2);
    bytes.replace(4096, std::string::npos, junk.substr(0, bytes.size() - 4096));
    writeBytes(path, bytes);
}

class PrefStoreBadFileTest : public PrefStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PrefStoreBadFileTest, IsMovedAsideAndAFreshStoreOpens) {
    const BadFile& c = GetParam();
    fs::create_directories(fs::path(path_).parent_path());
    c.plant(path_);
    // The plant helpers use ASSERT, which ends only the helper. Without this the test would go on
    // with a file that was never planted properly.
    if (::testing::Test::HasFatalFailure()) return;
    // Taken after planting and before the store opens, so it is exactly what must turn up under
    // the new name.
    const std::string before = readBytes(path_);
    const std::string wal = garbage(3000, 3);
    if (c.garbageWal) writeBytes(path_ + "-wal", wal);
    // Planting may itself have used a store. Clearing here lets the later count cover this one
    // opening alone.
    vx::log::clear();

    {
        PrefStore s(path_);
        EXPECT_FALSE(s.inMemory());
        EXPECT_EQ(s.path(), path_);
        // The damaged-pages case did store "key1", so this shows that nothing of the old file is
        // carried over.
        EXPECT_FALSE(s.hasKey("key1"));
        s.setInt("level", 3);
        EXPECT_EQ(s.getInt("level"), 3);
    }
    // Compared inside EXPECT_TRUE so that a failure does not print thousands of binary bytes.
    EXPECT_TRUE(readBytes(path_ + ".corrupt-1") == before);  // moved untouched
    // SQLite finds a write-ahead log by the database's name, so the log has to move along with its
    // file to stay paired with it.
    if (c.garbageWal) {
        EXPECT_TRUE(readBytes(path_ + ".corrupt-1-wal") == wal);
    }
    // An ASSERT, because the next line reads element 0. One opening gives one line, and that line
    // says where the old file went.
    ASSERT_EQ(vx::log::errorLines().size(), 1u);
    EXPECT_NE(vx::log::errorLines()[0].find(path_ + ".corrupt-1"), std::string::npos);

    // The fresh store is a good one: it reopens without complaint and kept the write.
    vx::log::clear();
    PrefStore again(path_);
    EXPECT_EQ(again.getInt("level"), 3);
    EXPECT_TRUE(vx::log::errorLines().empty());
}

// The last argument names the cases after BadFile::name. GoogleTest accepts only letters, digits
// and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Kinds, PrefStoreBadFileTest,
                         ::testing::Values(BadFile{"Garbage", plantGarbage, false},
                                           BadFile{"GarbageWithWal", plantGarbage, true},
                                           BadFile{"ForeignDatabase", plantForeignDatabase, false},
                                           BadFile{"WrongShape", plantWrongShape, false},
                                           BadFile{"MissingColumns", plantMissingColumns, false},
                                           BadFile{"DamagedPages", plantDamagedPages, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreTest, EachCorruptionGetsTheNextFreeNumber) {
    fs::create_directories(fs::path(path_).parent_path());
    writeBytes(path_, garbage(100, 4));
    { PrefStore s(path_); }
    // The first opening left a good new store at this path; overwriting it makes the second
    // corruption.
    writeBytes(path_, garbage(200, 5));
    { PrefStore s(path_); }
    // The second move must not replace the first: number 1 still holds its 124 bytes and number 2
    // the other 224.
    EXPECT_TRUE(readBytes(path_ + ".corrupt-1") == garbage(100, 4));
    EXPECT_TRUE(readBytes(path_ + ".corrupt-2") == garbage(200, 5));
    EXPECT_EQ(vx::log::errorLines().size(), 2u);
}

TEST_F(PrefStoreTest, FallsBackToMemoryWhenNoFileCanBeMade) {
    fs::create_directories(dir_);
    writeBytes(dir_ / "plain-file", "x");
    // A path that goes through a regular file can never become a folder, whatever rights the user
    // has.
    const std::string impossible = (dir_ / "plain-file" / "prefs.db").string();
    PrefStore s(impossible);
    EXPECT_TRUE(s.inMemory());
    EXPECT_TRUE(anyErrorMentions(impossible));
    EXPECT_EQ(readBytes(dir_ / "plain-file"), "x");  // a file that is in the way is left alone
    // The fallback is a working store, not merely one that refuses quietly.
    s.setInt("level", 2);
    EXPECT_EQ(s.getInt("level"), 2);
}

TEST_F(PrefStoreTest, ADirectoryAtThePathIsLeftAlone) {
    // Creates a folder where the database file should be. It is not a damaged store, so it must be
    // neither renamed nor replaced.
    fs::create_directories(path_);
    PrefStore s(path_);
    EXPECT_TRUE(s.inMemory());
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
    EXPECT_TRUE(anyErrorMentions(path_));
}

TEST_F(PrefStoreTest, OutOfRangeStoredValuesReadTheDefault) {
    {
        PrefStore s(path_);  // creates the table
    }
    // Kind 1 is read by getInt, 2 by getFloat and 3 by getString; 9 belongs to none of them.
    // 1099511627776 is 2 to the power 40, which cut to 32 bits would read as 0 instead of the
    // default.
    rawExec(path_,
            "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES('big', 1, 1099511627776, NULL, NULL);"
            "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES('intText', 1, 'seven', NULL, NULL);"
            "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES('badBits', 2, -1, NULL, NULL);"
            "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES('noText', 3, NULL, NULL, NULL);"
            "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES('oddKind', 9, 5, NULL, 'x');");
    PrefStore s(path_);
    // Cleared after opening, so that the count below covers the reads only.
    vx::log::clear();
    EXPECT_EQ(s.getInt("big", 4), 4);
    EXPECT_EQ(s.getInt("intText", 4), 4);
    EXPECT_EQ(s.getFloat("badBits", 1.f), 1.f);
    EXPECT_EQ(s.getString("noText", "d"), "d");
    EXPECT_EQ(s.getInt("oddKind", 4), 4);
    EXPECT_EQ(s.getString("oddKind", "d"), "d");
    EXPECT_TRUE(s.hasKey("oddKind"));
    // The four are big, intText, badBits and noText. The two reads of oddKind add nothing.
    EXPECT_EQ(vx::log::errorLines().size(), 4u);  // one per bad value; an unknown kind is just another kind
    EXPECT_TRUE(anyErrorMentions("'big'"));
}

TEST_F(PrefStoreTest, TwoHandlesOnOneFileSeeEachOthersWrites) {
    PrefStore a(path_);
    PrefStore b(path_);
    a.setInt("level", 1);
    // Read straight after the other handle's write, so neither handle may answer from values it
    // remembered earlier.
    EXPECT_EQ(b.getInt("level"), 1);
    b.setInt("level", 2);
    EXPECT_EQ(a.getInt("level"), 2);
    // The two handles take turns writing, so either would soon be blocked if the other held its
    // lock between writes.
    for (int i = 0; i < 100; ++i) {
        a.setInt(std::string("a").append(std::to_string(i)), i);
        b.setFloat(std::string("b").append(std::to_string(i)), i * 0.5f);
    }
    PrefStore c(path_);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(c.getInt(std::string("a").append(std::to_string(i)), -1), i);
        EXPECT_EQ(c.getFloat(std::string("b").append(std::to_string(i)), -1.f), i * 0.5f);
    }
    EXPECT_TRUE(vx::log::errorLines().empty());
}

TEST_F(PrefStoreTest, AnotherProcessWritingAtTheSameTimeLosesNothing) {
    constexpr int kWrites = 300;
    fs::create_directories(fs::path(path_).parent_path());
    // Fork before this process opens the file: SQLite connections must not cross a fork.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Failures are gathered in a flag because an EXPECT in the child would be recorded only in
        // the child's copy of the test state.
        int bad = 0;
        {
            // A write that meets the other process's lock waits in memory for a
            // moment; closing the store saves what still waits.
            PrefStore s(path_);
            bad = s.inMemory() ? 1 : 0;
            for (int i = 0; i < kWrites; ++i) {
                s.setInt(std::string("child").append(std::to_string(i)), i);
                s.setInt("shared", i);
                if (s.getInt(std::string("child").append(std::to_string(i)), -1) != i) bad = 1;
            }
        }
        // Done after the store's block, since closing writes what still waits and could log errors
        // of its own.
        if (!vx::log::errorLines().empty()) std::fprintf(stderr, "child: %s", allErrors().c_str());
        // _exit ends the child without running the rest of the test program or flushing output
        // buffers copied from the parent.
        _exit(bad || !vx::log::errorLines().empty() ? 1 : 0);
    }
    {
        PrefStore s(path_);
        EXPECT_FALSE(s.inMemory()) << allErrors();
        for (int i = 0; i < kWrites; ++i) {
            s.setInt(std::string("parent").append(std::to_string(i)), i);
            // The child counts up and the parent counts down, so the final value tells which of
            // them wrote last.
            s.setInt("shared", -i);
        }
    }
    // The parent's store is already closed here and the child's closes before it exits, so the
    // next opening sees the file with no writer left.
    const int status = waitChild(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    PrefStore s(path_);  // reopening runs the integrity check
    EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(s.getInt(std::string("child").append(std::to_string(i)), -1), i);
        EXPECT_EQ(s.getInt(std::string("parent").append(std::to_string(i)), -1), i);
    }
    const int shared = s.getInt("shared", 12345);
    // Either process may finish last, but its own writes must stay in order: 299 and -299 are
    // possible. A value such as 150 would mean an older write landed after a newer one, and 12345
    // that the key is gone.
    EXPECT_TRUE(shared == kWrites - 1 || shared == -(kWrites - 1)) << shared;  // one of the last writes
    EXPECT_TRUE(vx::log::errorLines().empty());
}

TEST_F(PrefStoreTest, ProcessesCreatingTheFileAtOnceKeepEachOthersWrites) {
    // Each creator checks the file while the others may be creating its table:
    // none may take the half-made file for a damaged one and move it aside.
    constexpr int kRounds = 20;
    constexpr int kProcesses = 4;
    // A new folder for each round makes the children compete to create the folder, the file and
    // the table. One round might miss the bad moment, so it is repeated.
    for (int round = 0; round < kRounds; ++round) {
        const std::string path = (dir_ / std::to_string(round) / "prefs.db").string();
        // The pipe is a starting gate. Nothing is ever written to it; the children wait in read
        // until the last write end is closed.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t pids[kProcesses];
        for (int p = 0; p < kProcesses; ++p) {
            pids[p] = fork();
            ASSERT_GE(pids[p], 0);
            if (pids[p] != 0) continue;
            // The child inherited this write end too. If it stayed open, read would never see the
            // end of the pipe and the round would hang.
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
            }
            bool bad = false;
            {
                PrefStore s(path);
                bad = s.inMemory();
                // Each child has its own key, so one that wrote into a file which was then moved
                // aside is found by its missing value.
                s.setInt(std::string("p").append(std::to_string(p)), round);
            }
            if (!vx::log::errorLines().empty()) std::fprintf(stderr, "child %d: %s", p, allErrors().c_str());
            _exit(bad || !vx::log::errorLines().empty() ? 1 : 0);
        }
        close(gate[0]);
        close(gate[1]);  // opens the gate for all of them at once
        for (pid_t pid : pids) {
            const int status = waitChild(pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        EXPECT_FALSE(fs::exists(path + ".corrupt-1")) << "round " << round;
        PrefStore s(path);
        for (int p = 0; p < kProcesses; ++p)
            EXPECT_EQ(s.getInt(std::string("p").append(std::to_string(p)), -1), round) << "round " << round;
        // Later rounds would only repeat the failure, so the first bad round ends the loop.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_TRUE(vx::log::errorLines().empty()) << allErrors();
}

// Puts an environment variable back when the test ends, even when an assertion fails. The name is
// kept as a pointer, so it must outlive the object; string literals do.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name_(name) {
        // Copied at once, because a later setenv may invalidate the pointer that getenv returned.
        // An unset variable leaves old_ empty, which is not the same as one set to "".
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A null pointer unsets the variable, while "" sets it to nothing. The table below needs both.
    void set(const char* v) {
        if (v)
            setenv(name_, v, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PrefStoreDefaultPath, FollowsTheDataHomeThenHome) {
    ScopedEnv xdg("XDG_DATA_HOME"), home("HOME");
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A relative or empty data home counts as none at all, so the path falls back to the home
    // folder. With neither variable set the file goes into the working directory.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/vantorax/prefs.db"},
        {"relative/dir", "/home/me", "/home/me/.local/share/vantorax/prefs.db"},
        {"", "/home/me", "/home/me/.local/share/vantorax/prefs.db"},
        {nullptr, "/home/me", "/home/me/.local/share/vantorax/prefs.db"},
        {nullptr, nullptr, "./vantorax-prefs.db"},
    };
    for (const Case& c : cases) {
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(PrefStore::defaultPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

}  // namespace
