/*
 * Keeps typed preferences in an SQLite table and answers reads from a list of waiting writes
 * before looking in the table. A write or erase first becomes a waiting entry, which is flushed at
 * once unless a Transaction is open. A failed flush leaves the entries where they are, so reads
 * still see them, and retrySaving tries again later by the caller's clock. Reads share one cached
 * statement, and the text they find is only a view into it or into a waiting entry, so it must be
 * copied before the statement is reset. A revision counter, raised by changes and by closing the
 * connection, tells digest when its cached result is stale.
 */
#include "platform/engine/PrefStore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "platform/engine/Fnv.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStoreFile.h"

namespace fs = std::filesystem;

namespace vx {
namespace prefstore {
namespace {

// Builds the byte-wise table of the reflected CRC-32 at compile time: entry i is the result of
// pushing the eight bits of i through the polynomial, lowest bit first.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// Takes and returns the raw running state, so calls can be chained over several pieces. The
// all-ones start and the final inversion are left to rowSum; doing them here would break the
// chain.
std::uint32_t crc(std::uint32_t c, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) c = kCrcTable[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    return c;
}

// Feeds a number as eight bytes, lowest first, so the sum in a file does not depend on the byte
// order of the machine that wrote it.
std::uint32_t crcNumber(std::uint32_t c, std::uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    return crc(c, b, sizeof b);
}

}  // namespace

// Checksum over everything a read relies on. The REAL column is left out, because reads never use
// it. The result is a 32-bit value widened to 64 bits, so it is never negative, and lookup can
// compare it directly with the stored integer.
std::int64_t rowSum(std::string_view key, int kind, std::int64_t ival, bool hasText, std::string_view text) {
    // Lengths go first, so that no byte can move between the key and the text unnoticed.
    std::uint32_t c = 0xFFFFFFFFu;
    c = crcNumber(c, key.size());
    c = crc(c, key.data(), key.size());
    // Going through 32 bits keeps a negative kind from being sign-extended: -1 is summed as
    // 0xFFFFFFFF, not as eight bytes of 0xFF.
    c = crcNumber(c, static_cast<std::uint32_t>(kind));
    c = crcNumber(c, static_cast<std::uint64_t>(ival));
    // No text gives 0, an empty text 1 and a three-byte text 4, so a NULL that turns into an empty
    // string changes the sum.
    c = crcNumber(c, hasText ? text.size() + 1 : 0);
    c = crc(c, text.data(), text.size());
    return static_cast<std::int64_t>(c ^ 0xFFFFFFFFu);
}

// Sorts SQLite results by how the store reacts. Only the low byte counts, since extended codes
// carry their detail above it: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, plain
// SQLITE_BUSY.
Outcome classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_OK:
            return Outcome::Ok;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return Outcome::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Outcome::Busy;
        default:  // full, I/O, read-only, permissions, out of handles or memory, a newer format
            return Outcome::Fail;
    }
}

// Turns a result code into wording for the player; the exact SQLite message goes to the log
// instead. For I/O errors it also queries the file system, so the answer depends on the free space
// at the time of the call.
std::string reasonFor(int rc, const std::string& file) {
    switch (rc & 0xff) {
        case SQLITE_FULL:
            return "storage is full";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "the save file is in use";
        case SQLITE_IOERR: {
            // A full disk often shows first as an I/O error on the shared-memory file.
            std::error_code ec;
            // The path is made absolute first because a bare file name has an empty parent, which
            // cannot be asked for its free space. If the query fails, ec is set and the general
            // wording is used.
            const fs::path folder = fs::absolute(fs::path(file), ec).parent_path();
            const fs::space_info space = fs::space(folder, ec);
            if (!ec && space.available < 64 * 1024) return "storage is full";
            return "storage error";
        }
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return "the save file cannot be written";
        default:
            return "storage error";
    }
}

// Limits a key to 64 bytes for log lines: a 65-byte key becomes its first 64 bytes and three dots.
// For messages only, as different long keys can come out the same.
std::string shortKey(std::string_view key) {
    constexpr std::size_t kMax = 64;
    return key.size() <= kMax ? std::string(key) : std::string(key.substr(0, kMax)) + "...";
}

}  // namespace prefstore

using prefstore::Kind;
using prefstore::Outcome;

namespace {

// A lock held by another process is waited for this long by a save during
// play: a frame must not stall behind it. The write is retried later instead.
constexpr int kSaveBusyMs = 30;
// When the store closes, the last waiting writes are worth a longer wait.
constexpr int kCloseBusyMs = 1000;
// Pauses between save attempts, in seconds of the clock passed to retrySaving. A lock usually
// clears sooner than a full or failing disk, so it is tried again sooner.
constexpr double kRetrySeconds = 2.0;
constexpr double kBusyRetrySeconds = 0.5;
// A lock held this long is reported like any other failure to save.
constexpr double kBusyLastingSeconds = 3.0;

constexpr const char* kGetSql = "SELECT kind, ival, sval, sum FROM prefs WHERE key = ?1";
// For tables without a sum column. The constant NULL keeps the column positions equal to kGetSql,
// and lookup takes a NULL sum as nothing to check.
constexpr const char* kGetLegacySql = "SELECT kind, ival, sval, NULL FROM prefs WHERE key = ?1";
// The upsert only prepares when `key` is unique, so preparing it doubles as the shape check.
constexpr const char* kPutSql =
    "INSERT INTO prefs(key, kind, ival, fval, sval, sum) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, "
    "fval = excluded.fval, sval = excluded.sval, sum = excluded.sum";
constexpr const char* kDelSql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDelAllSql = "DELETE FROM prefs";

// SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so the text must stay alive and
// unchanged until the statement is reset and its bindings are cleared. The size is checked first
// because the length parameter is an int.
bool bindText(sqlite3_stmt* s, int index, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    // An empty view may carry a null pointer, which SQLite would bind as NULL.
    const char* p = text.data() ? text.data() : "";
    return sqlite3_bind_text(s, index, p, static_cast<int>(text.size()), SQLITE_STATIC) == SQLITE_OK;
}

// Resets a cached statement when a call is done with it: a statement left
// stepping holds a read snapshot that hides other connections' writes.
struct StmtUse {
    sqlite3_stmt* s;
    // The reset also ends the life of text views taken from the row, so a StmtUse must outlast
    // each use of Seen::text. A null statement is accepted, as after close().
    ~StmtUse() {
        if (!s) return;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

// Runs a statement that returns no rows and resets it.
int stepOnce(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    // A row counts as success too: the caller only needs to know that the statement did not fail.
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

}  // namespace

// ---- connection -------------------------------------------------------------------------

void PrefStore::Impl::close() {
    // Statements are finalized before the connection is closed. Null entries are harmless, so this
    // also cleans up after a prepareAll that stopped halfway, and clearing the pointers lets
    // lookup see that there is nothing to query.
    for (sqlite3_stmt** s : {&get, &put, &del, &delAll, &begin, &commit, &rollback}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    // The next connection may hold other data, so a digest cached for this one must not be reused.
    ++revision;
}

// Runs a query for its first column in its first row. Both NULL and no row at all give an empty
// string with SQLITE_OK; on an error, out keeps its old content.
int PrefStore::Impl::queryText(const char* sql, std::string& out) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            out = t ? reinterpret_cast<const char*>(t) : "";
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            out.clear();
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(s);
    return rc;
}

int PrefStore::Impl::prepareAll() {
    // hasSums must be settled before this point, since it picks the read statement. BEGIN
    // IMMEDIATE takes the write lock at the start, so a lock held elsewhere fails the transaction
    // before any of its writes has run.
    const std::pair<sqlite3_stmt**, const char*> all[] = {{&get, hasSums ? kGetSql : kGetLegacySql},
                                                          {&put, kPutSql},
                                                          {&del, kDelSql},
                                                          {&delAll, kDelAllSql},
                                                          {&begin, "BEGIN IMMEDIATE"},
                                                          {&commit, "COMMIT"},
                                                          {&rollback, "ROLLBACK"}};
    for (auto& [stmt, sql] : all) {
        int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        // Statements prepared so far stay set on failure; the caller is expected to clean up with
        // close(), as openMemory does.
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

void PrefStore::Impl::setSaveTimeout() {
    sqlite3_busy_timeout(db, kSaveBusyMs);
}

// Replaces the current connection with an empty in-memory database and, if rows are given, loads
// them in one transaction. On failure the connection is closed again, leaving db and the
// statements null.
bool PrefStore::Impl::openMemory(const std::vector<StoredRow>* rows) {
    close();
    hasSums = true;
    mode = Mode::Memory;
    bool ok =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        exec(prefstore::kCreateSql) == SQLITE_OK && prepareAll() == SQLITE_OK;
    if (ok && rows) {
        ok = stepOnce(begin) == SQLITE_OK;
        for (std::size_t i = 0; ok && i < rows->size(); ++i)
            ok = bindPut((*rows)[i].key, (*rows)[i].value) == SQLITE_OK && stepOnce(put) == SQLITE_OK;
        ok = ok && stepOnce(commit) == SQLITE_OK;
    }
    if (!ok) {
        // The message is read before close(), which drops the connection it comes from.
        log::error("prefs: could not open an in-memory store: " + errmsg() + "; preferences are off");
        close();
    }
    return ok;
}

// ---- values -----------------------------------------------------------------------------

namespace {

void seeRow(sqlite3_stmt* s, prefstore::Seen& out) {
    out.kind = sqlite3_column_int(s, 0);
    // Types are read before values, because reading a value may convert the column. The flag
    // matters since SQLite would return 5 for a text '5', and the getters must be able to refuse
    // such a row.
    out.ivalIsInteger = sqlite3_column_type(s, 1) == SQLITE_INTEGER;
    out.ival = sqlite3_column_int64(s, 1);
    out.hasText = sqlite3_column_type(s, 2) != SQLITE_NULL;
    // The text is fetched before its length, so that the byte count belongs to the UTF-8 form.
    // Using that count also keeps zero bytes inside a string.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    out.text =
        t ? std::string_view(t, static_cast<std::size_t>(sqlite3_column_bytes(s, 2))) : std::string_view();
}

}  // namespace

// Finds what a reader should see: the waiting entry first, then the saved row. The caller must
// hold a StmtUse on the read statement, because it is left stepping on success and out.text may
// point into its row.
bool PrefStore::Impl::lookup(std::string_view key, prefstore::Seen& out, const char* what) const {
    for (std::size_t i = 0; i < waitingCount; ++i) {
        const Waiting& w = waiting[i];
        if (w.key != key) continue;
        // A waiting erase hides the row that is still in the table.
        if (w.erase) return false;
        out.kind = w.value.kind;
        out.ival = w.value.ival;
        out.ivalIsInteger = true;
        out.hasText = w.value.hasText;
        out.text = w.value.text;
        return true;
    }
    // With a delete-all waiting, the saved rows already count as gone; only entries queued after
    // it, searched above, can be found.
    if (waitingClearAll || !db || !get || !bindText(get, 1, key)) return false;
    const int rc = sqlite3_step(get);
    if (rc == SQLITE_ROW) {
        seeRow(get, out);
        // A row without a sum was written before rows had one, or by an older build.
        if (sqlite3_column_type(get, 3) == SQLITE_NULL ||
            sqlite3_column_int64(get, 3) == prefstore::rowSum(key, out.kind, out.ival, out.hasText, out.text))
            return true;
        damagedRow(key);
        return false;
    }
    // SQLITE_DONE just means the key has no row. Other results are logged, and the caller still
    // gets "not found" and falls back to its default.
    if (rc != SQLITE_DONE) reportStepFailure(what, key);
    return false;
}

void PrefStore::Impl::damagedRow(std::string_view key) const {
    // Each damaged key is logged once, however often it is read. Full keys are compared, since two
    // long keys may shorten to the same text.
    for (const std::string& k : damagedKeysReported)
        if (k == key) return;
    damagedKeysReported.emplace_back(key);
    log::error("prefs: the row of '" + prefstore::shortKey(key) + "' in " + label +
               " is damaged (its checksum does not match); reading the default");
}

void PrefStore::Impl::badValue(std::string_view key, const std::string& what) const {
    log::error("prefs: the value of '" + prefstore::shortKey(key) + "' in " + label + " is " + what +
               "; reading the default");
}

void PrefStore::Impl::reportStepFailure(const char* what, std::string_view key) const {
    log::error("prefs: could not " + std::string(what) + " '" + prefstore::shortKey(key) + "' in " + label +
               ": " + errmsg());
}

// The values are bound by pointer, so key and v must stay unchanged until the statement has been
// stepped. A failed bind of whichever column comes back as SQLITE_TOOBIG, which classify treats as
// an ordinary failure.
int PrefStore::Impl::bindPut(std::string_view key, const Value& v) {
    const bool ok =
        bindText(put, 1, key) && sqlite3_bind_int(put, 2, v.kind) == SQLITE_OK &&
        sqlite3_bind_int64(put, 3, v.ival) == SQLITE_OK &&
        (v.hasReal ? sqlite3_bind_double(put, 4, v.real) : sqlite3_bind_null(put, 4)) == SQLITE_OK &&
        (v.hasText ? bindText(put, 5, v.text) : sqlite3_bind_null(put, 5) == SQLITE_OK) &&
        sqlite3_bind_int64(put, 6, prefstore::rowSum(key, v)) == SQLITE_OK;
    return ok ? SQLITE_OK : SQLITE_TOOBIG;
}

// Queues one change; a null v means erase. There is at most one waiting entry per key, so a second
// write to a key replaces the first, and only the last value reaches the file.
void PrefStore::Impl::write(std::string_view key, const Value* v) {
    // A row SQLite could never hold would wait forever: refuse it now.
    const std::size_t limit = db ? static_cast<std::size_t>(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1)) : 0;
    // The 64 bytes leave room for the rest of the row. With a limit of 1000 and a 10-byte key, a
    // 926-byte text just passes and a 927-byte one is refused.
    if (db && key.size() + (v ? v->text.size() : 0) + 64 > limit) {
        log::error("prefs: could not write '" + prefstore::shortKey(key) + "' in " + label +
                   ": key or value too long");
        return;
    }
    Waiting* slot = nullptr;
    for (std::size_t i = 0; i < waitingCount && !slot; ++i)
        if (waiting[i].key == key) slot = &waiting[i];
    // The shortcut holds only when nothing is pending. Under a waiting delete-all the saved row is
    // about to vanish, so even an equal value must be queued again.
    if (!slot && !waitingClearAll && sameAsSaved(key, v)) return;  // nothing would change in the file
    if (!slot) {
        // Only the first waitingCount entries are live. Those behind them are leftovers from
        // earlier flushes and are reused, so the vector grows only when all of them are taken.
        if (waitingCount == waiting.size()) waiting.emplace_back();
        slot = &waiting[waitingCount++];
        slot->key.assign(key);
    }
    slot->erase = v == nullptr;
    ++revision;
    if (v) {
        // Assigned field by field: a reused entry keeps its text buffer.
        slot->value.kind = v->kind;
        slot->value.ival = v->ival;
        slot->value.hasReal = v->hasReal;
        slot->value.real = v->real;
        slot->value.hasText = v->hasText;
        slot->value.text.assign(v->text);
    }
    if (groupDepth == 0) flush();
}

// Tells whether the file already holds this outcome; for an erase that means no row was found.
// False without a connection, so the change gets queued. The real number is not compared, because
// setFloat derives it from the same bits as ival.
bool PrefStore::Impl::sameAsSaved(std::string_view key, const Value* v) const {
    if (!db || !get) return false;
    StmtUse use{get};
    prefstore::Seen s;
    const bool found = lookup(key, s, "read");
    if (!v) return !found;
    return found && s.kind == v->kind && s.ivalIsInteger && s.ival == v->ival && s.hasText == v->hasText &&
           s.text == std::string_view(v->text);
}

void PrefStore::Impl::clearAll() {
    // Earlier waiting writes are dropped, as the delete would remove them anyway. Writes made from
    // now on are queued behind it and survive.
    waitingCount = 0;
    waitingClearAll = true;
    ++revision;
    if (groupDepth == 0) flush();
}

// Writes the waiting changes but leaves the list alone; flush empties it only on success, so a
// failed attempt can be repeated in full.
int PrefStore::Impl::commitWaiting() {
    // One write commits by itself; more go in one transaction, so a crash keeps all or none.
    const bool single = waitingCount == 1 && !waitingClearAll;
    int rc = single ? SQLITE_OK : stepOnce(begin);
    // The delete must run before the entries, which were all queued after it; the other way round
    // it would wipe them.
    if (rc == SQLITE_OK && waitingClearAll) rc = stepOnce(delAll);
    for (std::size_t i = 0; rc == SQLITE_OK && i < waitingCount; ++i) {
        const Waiting& w = waiting[i];
        if (w.erase) {
            rc = bindText(del, 1, w.key) ? stepOnce(del) : SQLITE_TOOBIG;
        } else {
            rc = bindPut(w.key, w.value);
            rc = rc == SQLITE_OK ? stepOnce(put) : rc;
        }
    }
    if (rc == SQLITE_OK && !single) rc = stepOnce(commit);
    // Autocommit is off only while a transaction is open. After some errors SQLite has already
    // rolled back by itself, and then there is nothing left to undo.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) {
        const std::string why = errmsg();  // the rollback would replace the message
        stepOnce(rollback);
        lastError = why;
    } else if (rc != SQLITE_OK) {
        lastError = errmsg();
    }
    return rc;
}

bool PrefStore::Impl::flush() {
    if (!waitingAny()) return true;
    if (!canWrite() || !db) return false;  // waits for a writable reopen (retrySaving)
    const int rc = commitWaiting();
    if (rc != SQLITE_OK) {
        noteFailure(rc);
        return false;
    }
    waitingCount = 0;
    waitingClearAll = false;
    noteSaved();
    return true;
}

// Starts or continues a run of failures and sets the next attempt. The time is the one last given
// to retrySaving, not a clock read here.
void PrefStore::Impl::noteFailure(int rc) {
    lastRc = rc;
    const bool busy = prefstore::classify(rc) == Outcome::Busy;
    if (!failing) {
        failing = true;
        failingSince = now;
    }
    nextRetry = now + (busy ? kBusyRetrySeconds : kRetrySeconds);
    // A failure is reported once per run. A lock gets a grace period: if it first fails at 10.0,
    // attempts before 13.0 stay quiet and the first failure from then on is reported. Other
    // failures are reported at once.
    if (reported || (busy && now - failingSince < kBusyLastingSeconds)) return;
    report("prefs: cannot save to " + label + " (" + lastError + "); changes are kept in memory and saved " +
               "when it works again",
           "Progress cannot be saved: " + prefstore::reasonFor(rc, path));
}

void PrefStore::Impl::noteSaved() {
    // Good news is given only if the trouble was reported, so a short lock passes without a
    // message to the player.
    if (!failing) return;
    failing = false;
    if (reported) {
        log::info("prefs: saving to " + label + " works again; every change is saved");
        say("Progress saved");
    }
    reported = false;
}

void PrefStore::Impl::report(const std::string& line, const std::string& playerText) {
    reported = true;
    log::error(line);
    say(playerText);
}

// Texts raised before a handler is set, such as during construction, are kept and handed over by
// retrySaving.
void PrefStore::Impl::say(const std::string& text) {
    if (notice)
        notice(text);
    else
        undelivered.push_back(text);
}

// ---- the store --------------------------------------------------------------------------

PrefStore::PrefStore() : impl_(std::make_unique<Impl>()) {
    impl_->openMemory();
}

PrefStore::PrefStore(const std::string& path) : impl_(std::make_unique<Impl>()), path_(path) {
    if (!path_.empty() && impl_->openAtLaunch(path_)) return;
    // No file can ever be at this path: the run keeps its progress in memory (said in the log).
    path_.clear();
    impl_->path.clear();
    impl_->label = "(memory)";
    if (impl_->openMemory() && impl_->neverSaves) {
        impl_->failing = true;
        impl_->reported = true;
        // The parameter still holds the requested path although the members were cleared, so the
        // free-space check looks at the right folder.
        impl_->say("Progress cannot be saved: " + prefstore::reasonFor(impl_->lastRc, path));
    }
}

// Makes one last attempt to save, with a longer wait for locks, and logs what is lost if that
// fails.
PrefStore::~PrefStore() {
    Impl& m = *impl_;
    if (!m.waitingAny() || m.neverSaves) return;
    if (!m.canWrite()) m.reopenWritable();
    if (m.canWrite() && m.db) {
        sqlite3_busy_timeout(m.db, kCloseBusyMs);
        m.flush();
    }
    if (!m.waitingAny()) return;
    std::string keys;
    // At most eight keys are named; with ten waiting, the line ends in ", ..." after the eighth.
    for (std::size_t i = 0; i < m.waitingCount && i < 8; ++i)
        keys += (i ? ", '" : "'") + prefstore::shortKey(m.waiting[i].key) + "'";
    if (m.waitingCount > 8) keys += ", ...";
    if (m.waitingClearAll) keys += keys.empty() ? "deleting every key" : " and deleting every other key";
    log::error("prefs: could not save the last changes to " + m.label + " before closing (" + m.lastError +
               "); lost: " + keys);
}

// Falls back to the default without a log line when the key is missing or holds another kind. A
// value of the right kind that does not fit is logged, since setInt could not have stored it.
int PrefStore::getInt(std::string_view key, int defaultValue) const {
    StmtUse use{impl_->get};
    prefstore::Seen s;
    if (!impl_->lookup(key, s, "read") || s.kind != Kind::kKindInt) return defaultValue;
    if (!s.ivalIsInteger || s.ival < std::numeric_limits<int>::min() ||
        s.ival > std::numeric_limits<int>::max()) {
        impl_->badValue(key, "not a 32-bit integer");
        return defaultValue;
    }
    return static_cast<int>(s.ival);
}

float PrefStore::getFloat(std::string_view key, float defaultValue) const {
    StmtUse use{impl_->get};
    prefstore::Seen s;
    if (!impl_->lookup(key, s, "read") || s.kind != Kind::kKindFloat) return defaultValue;
    // setFloat stores the bit pattern as an unsigned 32-bit number, so a negative or larger
    // integer cannot be a float.
    if (!s.ivalIsInteger || s.ival < 0 || s.ival > std::numeric_limits<std::uint32_t>::max()) {
        impl_->badValue(key, "not a 32-bit float");
        return defaultValue;
    }
    return std::bit_cast<float>(static_cast<std::uint32_t>(s.ival));
}

std::string PrefStore::getString(std::string_view key, std::string_view defaultValue) const {
    StmtUse use{impl_->get};
    prefstore::Seen s;
    if (!impl_->lookup(key, s, "read") || s.kind != Kind::kKindString) return std::string(defaultValue);
    if (!s.hasText) {
        impl_->badValue(key, "not a string");
        return std::string(defaultValue);
    }
    // The copy is made before use is destroyed and resets the statement the view points into.
    return std::string(s.text);
}

void PrefStore::setInt(std::string_view key, int value) {
    Impl::Value v;
    v.kind = Kind::kKindInt;
    v.ival = value;
    impl_->write(key, &v);
}

void PrefStore::setFloat(std::string_view key, float value) {
    Impl::Value v;
    v.kind = Kind::kKindFloat;
    // Passing through an unsigned type keeps the stored integer non-negative: -1.0f has the bits
    // 0xBF800000 and is stored as 3212836864, which getFloat turns back exactly.
    v.ival = std::bit_cast<std::uint32_t>(value);
    // The bits are the value; the REAL column is for a person reading the file
    // (SQLite keeps neither NaN nor the sign of -0 in a REAL).
    v.hasReal = !std::isnan(value);
    v.real = value;
    impl_->write(key, &v);
}

void PrefStore::setString(std::string_view key, std::string_view value) {
    Impl::Value v;
    v.kind = Kind::kKindString;
    v.hasText = true;
    v.text.assign(value);
    impl_->write(key, &v);
}

// True for a value of whatever kind, so a getter for a different kind may still return its
// default.
bool PrefStore::hasKey(std::string_view key) const {
    StmtUse use{impl_->get};
    prefstore::Seen s;
    return impl_->lookup(key, s, "look up");
}

void PrefStore::deleteKey(std::string_view key) {
    impl_->write(key, nullptr);
}

void PrefStore::deleteAll() {
    impl_->clearAll();
}

// Groups nest by counting; only the end of the outermost one flushes. Reads inside a group see its
// writes, because lookup searches the waiting entries first.
PrefStore::Transaction::Transaction(PrefStore& store) : store_(store) {
    ++store_.impl_->groupDepth;
}

PrefStore::Transaction::~Transaction() {
    if (--store_.impl_->groupDepth == 0) store_.impl_->flush();
}

bool PrefStore::allSaved() const {
    return !impl_->waitingAny() && !impl_->neverSaves && !impl_->failing;
}

// Meant to be called regularly with a clock that does not run backwards, as it drives the retry
// times and the grace period for locks.
void PrefStore::retrySaving(double nowSeconds) {
    Impl& m = *impl_;
    m.now = nowSeconds;
    if (m.notice && !m.undelivered.empty()) {
        std::vector<std::string> texts;
        // The list is emptied before the handler runs, so a handler that calls back into the store
        // cannot have the same text delivered twice.
        texts.swap(m.undelivered);
        for (const std::string& t : texts) m.notice(t);
    }
    if (!m.waitingAny() || m.neverSaves) return;
    if (nowSeconds < m.nextRetry) return;
    if (!m.canWrite() && !m.reopenWritable()) {
        // flush is not reached on this path, so the next attempt has to be scheduled here.
        m.nextRetry = nowSeconds + kRetrySeconds;
        return;
    }
    m.flush();
}

void PrefStore::setNotice(NoticeFn notice) {
    impl_->notice = std::move(notice);
}

bool PrefStore::snapshotTo(const std::string& path, std::string& error) const {
    std::error_code ec;
    // The link itself is checked, not its target, so a dangling symbolic link also counts as
    // existing.
    if (fs::exists(fs::symlink_status(path, ec))) {
        error = path + " already exists";
        return false;
    }
    Impl& m = *impl_;
    if (!m.db) {
        error = "the store has no database";
        return false;
    }
    sqlite3_stmt* s = nullptr;
    // VACUUM INTO copies only what is in the database; changes still waiting in memory are added
    // further down.
    int rc = sqlite3_prepare_v2(m.db, "VACUUM INTO ?1", -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = bindText(s, 1, path) ? sqlite3_step(s) : SQLITE_TOOBIG;
    if (rc != SQLITE_DONE) {
        error = "cannot copy " + m.label + " to " + path + ": " + m.errmsg();
        sqlite3_finalize(s);
        return false;
    }
    sqlite3_finalize(s);
    if (!m.waitingAny() && m.hasSums) return true;
    // Opening the copy as a store brings its table up to date; then the waiting writes go in.
    PrefStore copy(path);
    if (copy.inMemory() || copy.impl_->mode != Impl::Mode::File) {
        error = "cannot write the waiting changes into " + path;
        return false;
    }
    // Declared after copy, so it is destroyed first: its flush writes all the changes in one go
    // while the copy is still open.
    Transaction group(copy);
    if (m.waitingClearAll) copy.impl_->clearAll();
    for (std::size_t i = 0; i < m.waitingCount; ++i)
        copy.impl_->write(m.waiting[i].key, m.waiting[i].erase ? nullptr : &m.waiting[i].value);
    return true;
}

std::uint64_t PrefStore::digest() const {
    Impl& m = *impl_;
    // Flushing does not raise the revision, because moving a waiting value into the file leaves
    // what readers see unchanged.
    if (m.digestRevision == m.revision) return m.digestValue;
    // Every key reads can see, sorted: the file's (unless all wait to be
    // deleted) and the waiting ones.
    std::vector<std::string> keys;
    if (m.db && !m.waitingClearAll) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m.db, "SELECT key FROM prefs ORDER BY key", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                keys.emplace_back(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
            }
        sqlite3_finalize(s);
    }
    for (std::size_t i = 0; i < m.waitingCount; ++i) keys.push_back(m.waiting[i].key);
    // A key that is both saved and waiting was collected twice. Sorting and removing duplicates
    // gives one fixed order, so the digest does not depend on which values are still waiting.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Key, kind, integer and text of each value present.
    Fnv1a f;
    for (const std::string& key : keys) {
        StmtUse use{m.get};
        prefstore::Seen v;
        // Skips keys with a waiting erase and rows whose checksum fails, just as a reader would
        // find nothing there.
        if (!m.lookup(key, v, "read")) continue;
        f.text(key);
        f.value(v.kind);
        f.value(v.ival);
        f.value(v.hasText);
        f.text(v.text);
    }
    m.digestRevision = m.revision;
    m.digestValue = f.h;
    return f.h;
}

// Ignores the retry time, and for a file store returns true only if nothing is waiting and the
// write-ahead log was fully moved into the database file. False can therefore also mean that the
// data is committed but still in the log.
bool PrefStore::flush() {
    Impl& m = *impl_;
    // The last chance before the system may end the process: try now, not at the next retry.
    if (m.waitingAny() && !m.neverSaves) {
        if (!m.canWrite()) m.reopenWritable();
        m.flush();
    }
    if (!m.db || inMemory() || m.mode != Impl::Mode::File) return !m.waitingAny();
    // What is committed moves from the write-ahead log into the database file,
    // so the file alone holds everything.
    int logFrames = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
    if (rc == SQLITE_OK) return !m.waitingAny();
    // Busy: another connection is reading; the log stays, and it is durable too.
    if ((rc & 0xff) != SQLITE_BUSY && !m.failing)
        log::error("prefs: could not write the log into " + m.label + ": " + m.errmsg());
    return false;
}

// Picks the first usable base: XDG_DATA_HOME if absolute, then .local/share under a non-empty
// HOME, then the working directory. It only builds the path and creates no folder.
std::string PrefStore::defaultPath() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "vantorax" / "prefs.db").string();
    const char* home = std::getenv("HOME");
    if (home && home[0]) return (fs::path(home) / ".local" / "share" / "vantorax" / "prefs.db").string();
    return "./vantorax-prefs.db";
}

}  // namespace vx
