#pragma once
// Inside of the preference store, shared by PrefStore.cpp (values, waiting
// writes, retries, reports) and PrefStoreOpen.cpp (opening, checking,
// migrating and repairing the file). Not for use outside the store.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/PrefStore.h"

namespace vx::prefstore {

// Stored in the `kind` column. Values on disk: never renumber.
enum Kind : int { kKindInt = 1, kKindFloat = 2, kKindString = 3 };

// A value as stored: `ival` holds integers and the bits of floats; `real` is
// the readable copy of a float for a person looking into the file.
struct Value {
    int kind = 0;
    std::int64_t ival = 0;
    bool hasReal = false;
    double real = 0;
    bool hasText = false;
    std::string text;
};

// A row read from a file, with its checksum if it has one.
struct StoredRow {
    std::string key;
    Value value;
    bool hasSum = false;
    std::int64_t sum = 0;
};

// The checksum kept with each row: CRC-32 over everything a read uses (key,
// kind, the integer column and the text column), so that a flipped bit in a
// row is found instead of read as another value.
std::int64_t rowSum(std::string_view key, int kind, std::int64_t ival, bool hasText, std::string_view text);
inline std::int64_t rowSum(std::string_view key, const Value& v) {
    return rowSum(key, v.kind, v.ival, v.hasText, v.text);
}
inline bool intact(const StoredRow& r) {
    return !r.hasSum || r.sum == rowSum(r.key, r.value);
}

// What a read found, a waiting write or a row (then valid until the read
// statement is reset).
struct Seen {
    int kind = 0;
    std::int64_t ival = 0;
    bool ivalIsInteger = true;
    bool hasText = false;
    std::string_view text;
};

// How an attempt on the file went. Damaged: SQLite says the file itself is
// bad (not a database, malformed) or our own checks do; only then may it be
// moved aside. Busy: another connection holds a lock (worth another try).
// Fail: anything else (storage full, I/O, permissions, out of handles,
// memory): the file is left where it is.
enum class Outcome { Ok, Damaged, Busy, Fail };
Outcome classify(int rc);

// What the player is told when the file at `file` cannot take writes, after
// the SQLite result code of the failure.
std::string reasonFor(int rc, const std::string& file);

// A key as it goes into a log line: at most 64 bytes.
std::string shortKey(std::string_view key);

// Lines of the table, in the order a CREATE TABLE lists them.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "ival INTEGER, fval REAL, sval TEXT, sum INTEGER) WITHOUT ROWID";

}  // namespace vx::prefstore

namespace vx {

struct PrefStore::Impl {
    using Value = prefstore::Value;
    using StoredRow = prefstore::StoredRow;

    // Where reads come from and where writes go.
    enum class Mode {
        Memory,  // an in-memory database that takes the writes (nothing behind it on disk)
        File,    // a writable connection to the file
        Copy,    // an in-memory copy of what the file gave: saving needs a writable reopen
    };

    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    bool hasSums = true;  // the connected table has the checksum column
    Mode mode = Mode::Memory;
    std::string path;                // the file behind the store; empty when there is none
    std::string label = "(memory)";  // for log lines

    // Writes not yet in the file, newest value per key, applied after a
    // pending delete-all. Entries beyond `waitingCount` are kept for reuse.
    struct Waiting {
        std::string key;
        bool erase = false;
        Value value;
    };
    std::vector<Waiting> waiting;
    std::size_t waitingCount = 0;
    bool waitingClearAll = false;
    int groupDepth = 0;
    // Bumped by every change to what reads see; the digest is kept for one.
    std::uint64_t revision = 1;
    mutable std::uint64_t digestRevision = 0;
    mutable std::uint64_t digestValue = 0;

    // Saving trouble.
    double now = 0;        // the last time retrySaving was given
    double nextRetry = 0;  // no retry before this time
    double failingSince = 0;
    bool failing = false;     // the last attempt to save failed
    bool reported = false;    // this failure has been reported (log and notice)
    bool neverSaves = false;  // an in-memory fallback: no file will ever take the writes
    int lastRc = SQLITE_OK;
    std::string lastError;  // SQLite's message for lastRc

    PrefStore::NoticeFn notice;
    std::vector<std::string> undelivered;
    mutable std::vector<std::string> damagedKeysReported;  // rows found damaged during play, logged once each

    ~Impl() { close(); }

    // ---- connection (PrefStore.cpp) ----
    void close();
    std::string errmsg() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    int queryText(const char* sql, std::string& out);
    int prepareAll();
    bool openMemory(const std::vector<StoredRow>* rows = nullptr);
    void setSaveTimeout();

    // ---- opening (PrefStoreOpen.cpp) ----
    // Opens `file` at launch, with every fallback; false when no file can ever
    // be used at that path (the caller falls back to memory). Logs one line
    // when something was wrong.
    bool openAtLaunch(const std::string& file);
    // A writable, checked connection to the file. `rows` gets what the file
    // holds (all of it when it is damaged, for the repair), `lostSome` whether
    // a damaged part could not be read.
    prefstore::Outcome openWritable(const std::string& file, std::string& why, std::vector<StoredRow>& rows,
                                    bool& lostSome);
    // Checks the open connection: integrity, table shape, every row's sum.
    prefstore::Outcome vet(std::string& why, std::vector<StoredRow>& rows, bool& lostSome);
    // Journal mode, table, checksums for older rows, statements.
    prefstore::Outcome finishWritable(std::string& why, const std::vector<StoredRow>& rows);
    int addSums(const std::vector<StoredRow>& rows);
    // Reads a file that cannot be written, in the ways that may still work.
    prefstore::Outcome openReadOnly(const std::string& file, std::string& why, std::vector<StoredRow>& rows,
                                    bool& lostSome);
    bool readWithoutSharedMemory(const std::string& file, std::vector<StoredRow>& rows, std::string& why);
    // Copies the intact rows of a damaged file into a fresh one and moves the
    // damaged file aside; logs one line.
    bool salvage(const std::string& file, const std::string& why, std::vector<StoredRow>& rows,
                 bool lostSome);
    // Tries to get a writable connection back for waiting writes, keeping the
    // current one when it cannot. True when the store now writes to the file.
    bool reopenWritable();

    // ---- values (PrefStore.cpp) ----
    // The value of `key` as reads see it: a waiting write, else an intact row
    // (the caller resets `get`). False when absent.
    bool lookup(std::string_view key, prefstore::Seen& out, const char* what) const;
    void write(std::string_view key, const Value* value);  // null: erase
    // Whether the row already holds this value (null: the key is absent).
    bool sameAsSaved(std::string_view key, const Value* value) const;
    void clearAll();
    bool flush();
    int commitWaiting();
    int bindPut(std::string_view key, const Value& v);
    void noteFailure(int rc);
    void noteSaved();
    void report(const std::string& line, const std::string& playerText);
    void say(const std::string& text);
    bool waitingAny() const { return waitingCount > 0 || waitingClearAll; }
    bool canWrite() const { return mode == Mode::File || mode == Mode::Memory; }
    void badValue(std::string_view key, const std::string& what) const;
    void reportStepFailure(const char* what, std::string_view key) const;
    void damagedRow(std::string_view key) const;
};

}  // namespace vx
