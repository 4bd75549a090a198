#include "platform/engine/PrefStore.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/engine/Log.h"

namespace fs = std::filesystem;

namespace vx {
namespace {

// Stored in the `kind` column. Values on disk: never renumber.
enum Kind : int { kKindInt = 1, kKindFloat = 2, kKindString = 3 };

// A second process (the console, a test) may hold the write lock for a moment.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kRetryMs = 20;
constexpr int kMaxCorruptCopies = 1000;

constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "ival INTEGER, fval REAL, sval TEXT) WITHOUT ROWID";
constexpr const char* kGetSql = "SELECT kind, ival, sval FROM prefs WHERE key = ?1";
// The upsert only prepares when `key` is unique, so preparing it doubles as the shape check.
constexpr const char* kPutSql =
    "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, "
    "fval = excluded.fval, sval = excluded.sval";
constexpr const char* kHasSql = "SELECT 1 FROM prefs WHERE key = ?1";
constexpr const char* kDelSql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDelAllSql = "DELETE FROM prefs";

// How an attempt to open a file went. Bad means the file itself is at fault and
// may be moved aside; Busy means another connection holds a lock SQLite would
// not wait for (worth another try); Fail means something else is at fault
// (folder, memory, permissions) and the file must be left alone.
enum class Outcome { Ok, Bad, Busy, Fail };

Outcome classify(int rc, bool existed) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return Outcome::Bad;
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_ERROR:
            return existed ? Outcome::Bad : Outcome::Fail;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Outcome::Busy;
        default:  // out of memory, disk full, permissions
            return Outcome::Fail;
    }
}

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
    ~StmtUse() {
        if (!s) return;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

std::string shortKey(std::string_view key) {
    constexpr std::size_t kMax = 64;
    return key.size() <= kMax ? std::string(key) : std::string(key.substr(0, kMax)) + "...";
}

bool existsNoThrow(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

struct PrefStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    std::string label = "(memory)";  // for log lines

    ~Impl() { close(); }

    void close() {
        for (sqlite3_stmt** s : {&get, &put, &has, &del, &delAll}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string errmsg() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    // Runs a statement whose rows are of no interest.
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // Runs a one-row pragma or query and returns its first column as text.
    int queryText(const char* sql, std::string& out) {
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

    int prepareAll() {
        const std::pair<sqlite3_stmt**, const char*> all[] = {
            {&get, kGetSql}, {&put, kPutSql}, {&has, kHasSql}, {&del, kDelSql}, {&delAll, kDelAllSql}};
        for (auto& [stmt, sql] : all) {
            int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

    bool openMemory() {
        close();
        label = "(memory)";
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
                SQLITE_OK ||
            exec(kCreateSql) != SQLITE_OK || prepareAll() != SQLITE_OK) {
            log::error("prefs: could not open an in-memory store: " + errmsg() + "; preferences are off");
            close();
            return false;
        }
        return true;
    }

    // Checks that the open connection holds a preference store (or nothing yet).
    Outcome vet(std::string& why) {
        auto fail = [&](int rc, const std::string& what) {
            why = what + ": " + errmsg();
            return classify(rc, true);
        };
        // The first read of the file: a file that is not a database fails here.
        std::string check;
        int rc = queryText("PRAGMA quick_check", check);
        if (rc != SQLITE_OK) return fail(rc, "cannot read it");
        if (check != "ok") {
            why = "integrity check failed: " + check;
            return Outcome::Bad;
        }
        std::string objects, ours;
        rc = queryText("SELECT count(*) FROM sqlite_schema", objects);
        if (rc == SQLITE_OK)
            rc =
                queryText("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", ours);
        if (rc != SQLITE_OK) return fail(rc, "cannot read its schema");
        if (ours == "0") {
            if (objects == "0") return Outcome::Ok;  // an empty database: the table comes next
            why = "it is a database of something else (no prefs table)";
            return Outcome::Bad;
        }
        rc = prepareAll();
        if (rc != SQLITE_OK) {
            if (classify(rc, true) == Outcome::Busy) return fail(rc, "schema locked");
            why = "the prefs table has the wrong shape: " + errmsg();
            return Outcome::Bad;
        }
        return Outcome::Ok;
    }

    // Opens the store file at `path`, checking that it is one. On failure the
    // connection is closed and `why` says what was wrong.
    Outcome openFile(const std::string& path, std::string& why) {
        close();
        label = path;
        const fs::path p(path);
        std::error_code ec;
        if (p.has_parent_path()) {
            fs::create_directories(p.parent_path(), ec);
            if (ec) {
                why = "cannot create its folder: " + ec.message();
                return Outcome::Fail;
            }
        }
        const fs::file_status st = fs::status(p, ec);
        const bool existed = fs::exists(st);
        if (existed && !fs::is_regular_file(st)) {
            why = "it is not a regular file";
            return Outcome::Fail;
        }

        auto fail = [&](int rc, const std::string& what) {
            why = what + ": " + errmsg();
            close();
            return classify(rc, existed);
        };

        // Vet an existing file read-only first, so that a file we reject is
        // moved aside exactly as it was found (a writer would set the log mode
        // and checkpoint or drop its -wal on close).
        int rc;
        if (existed) {
            rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            if (rc != SQLITE_OK) return fail(rc, "cannot open");
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            const Outcome o = vet(why);
            close();
            if (o != Outcome::Ok) return o;
        }

        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "cannot open");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        if (sqlite3_db_readonly(db, "main") == 1) {
            why = "it is read-only";
            close();
            return Outcome::Fail;
        }
        // Switching needs a lock that SQLite does not wait for, so only switch
        // when the file is not in WAL mode already (usually it is).
        std::string mode;
        rc = queryText("PRAGMA journal_mode", mode);
        if (rc == SQLITE_OK && mode != "wal") rc = queryText("PRAGMA journal_mode=WAL", mode);
        if (rc != SQLITE_OK) return fail(rc, "cannot set the journal mode");
        if (mode != "wal")
            log::info("prefs: " + path + ": write-ahead log unavailable, journal mode " + mode);
        // NORMAL in WAL mode syncs at checkpoints only: a commit survives a
        // process crash (not a power cut) without a sync on every slider move.
        rc = exec("PRAGMA synchronous=NORMAL");
        if (rc != SQLITE_OK) return fail(rc, "cannot set synchronous mode");
        rc = exec(kCreateSql);
        if (rc != SQLITE_OK) return fail(rc, "cannot create the prefs table");
        rc = prepareAll();
        if (rc != SQLITE_OK) {
            // Only a file another process filled between our two opens gets here.
            if (classify(rc, true) == Outcome::Busy) return fail(rc, "schema locked");
            why = "the prefs table has the wrong shape: " + errmsg();
            close();
            return Outcome::Bad;
        }
        return Outcome::Ok;
    }

    void reportStepFailure(const char* what, std::string_view key) const {
        log::error("prefs: could not " + std::string(what) + " '" + shortKey(key) + "' in " + label + ": " +
                   errmsg());
    }

    // Finds the row of `key`. Returns true with the statement on the row, false
    // when absent (or on an error, which is logged).
    bool findRow(std::string_view key, const char* what) const {
        if (!db || !bindText(get, 1, key)) return false;
        int rc = sqlite3_step(get);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) reportStepFailure(what, key);
        return false;
    }

    void badValue(std::string_view key, const std::string& what) const {
        log::error("prefs: the value of '" + shortKey(key) + "' in " + label + " is " + what +
                   "; reading the default");
    }

    void write(std::string_view key, int kind, std::int64_t ival, const double* fval, std::string_view sval,
               bool hasString) {
        if (!db) return;
        StmtUse use{put};
        bool ok = bindText(put, 1, key) && sqlite3_bind_int(put, 2, kind) == SQLITE_OK &&
                  sqlite3_bind_int64(put, 3, ival) == SQLITE_OK &&
                  (fval ? sqlite3_bind_double(put, 4, *fval) : sqlite3_bind_null(put, 4)) == SQLITE_OK &&
                  (hasString ? bindText(put, 5, sval) : sqlite3_bind_null(put, 5) == SQLITE_OK);
        if (!ok) {
            log::error("prefs: could not write '" + shortKey(key) + "' in " + label +
                       ": key or value too long");
            return;
        }
        int rc = sqlite3_step(put);
        if (rc != SQLITE_DONE) reportStepFailure("write", key);
    }

    void runKeyed(sqlite3_stmt* s, std::string_view key, const char* what) {
        if (!db) return;
        StmtUse use{s};
        if (!bindText(s, 1, key)) return;
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) reportStepFailure(what, key);
    }
};

namespace {

// Renames a faulty store and its WAL siblings to PATH.corrupt-N (the first free
// N), keeping SQLite's sibling naming so the copy can still be opened by hand.
bool moveAside(const std::string& path, std::string& aside, std::string& err) {
    for (int n = 1; n <= kMaxCorruptCopies; ++n) {
        std::string candidate = path + ".corrupt-" + std::to_string(n);
        if (existsNoThrow(candidate) || existsNoThrow(candidate + "-wal") ||
            existsNoThrow(candidate + "-shm"))
            continue;
        std::error_code ec;
        fs::rename(path, candidate, ec);
        if (ec) {
            err = ec.message();
            return false;
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            const std::string sibling = path + suffix;
            if (!existsNoThrow(sibling)) continue;
            fs::rename(sibling, candidate + suffix, ec);
            // A stale WAL replayed into the fresh file would bring the old pages back.
            if (ec) fs::remove(sibling, ec);
            if (ec) {
                err = "cannot move or remove " + sibling + ": " + ec.message();
                return false;
            }
        }
        aside = std::move(candidate);
        return true;
    }
    err = "too many earlier copies";
    return false;
}

}  // namespace

PrefStore::PrefStore() : impl_(std::make_unique<Impl>()) {
    impl_->openMemory();
}

PrefStore::PrefStore(const std::string& path) : impl_(std::make_unique<Impl>()), path_(path) {
    if (path_.empty()) {
        impl_->openMemory();
        return;
    }
    std::string why;
    Outcome o = impl_->openFile(path_, why);
    // Two processes creating the file at once collide on locks SQLite does not
    // wait for; the loser retries until the busy timeout is spent.
    for (int waited = 0; o == Outcome::Busy && waited < kBusyTimeoutMs; waited += kRetryMs) {
        sqlite3_sleep(kRetryMs);
        o = impl_->openFile(path_, why);
    }
    if (o == Outcome::Ok) return;
    if (o == Outcome::Bad) {
        std::string aside, err;
        if (moveAside(path_, aside, err)) {
            log::error("prefs: " + path_ + " is not a usable preference store (" + why + "); moved it to " +
                       aside + " and started a fresh store");
            if (impl_->openFile(path_, why) == Outcome::Ok) return;
            log::error("prefs: could not create a fresh store at " + path_ + " (" + why +
                       "); keeping preferences in memory only");
        } else {
            log::error("prefs: " + path_ + " is not a usable preference store (" + why +
                       ") and could not be moved aside (" + err + "); keeping preferences in memory only");
        }
    } else {
        log::error("prefs: could not open " + path_ + " (" + why + "); keeping preferences in memory only");
    }
    path_.clear();
    impl_->openMemory();
}

PrefStore::~PrefStore() = default;

int PrefStore::getInt(std::string_view key, int defaultValue) const {
    StmtUse use{impl_->get};
    if (!impl_->findRow(key, "read")) return defaultValue;
    sqlite3_stmt* s = impl_->get;
    if (sqlite3_column_int(s, 0) != kKindInt) return defaultValue;
    const std::int64_t v = sqlite3_column_int64(s, 1);
    if (sqlite3_column_type(s, 1) != SQLITE_INTEGER || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max()) {
        impl_->badValue(key, "not a 32-bit integer");
        return defaultValue;
    }
    return static_cast<int>(v);
}

float PrefStore::getFloat(std::string_view key, float defaultValue) const {
    StmtUse use{impl_->get};
    if (!impl_->findRow(key, "read")) return defaultValue;
    sqlite3_stmt* s = impl_->get;
    if (sqlite3_column_int(s, 0) != kKindFloat) return defaultValue;
    const std::int64_t bits = sqlite3_column_int64(s, 1);
    if (sqlite3_column_type(s, 1) != SQLITE_INTEGER || bits < 0 ||
        bits > std::numeric_limits<std::uint32_t>::max()) {
        impl_->badValue(key, "not a 32-bit float");
        return defaultValue;
    }
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

std::string PrefStore::getString(std::string_view key, std::string_view defaultValue) const {
    StmtUse use{impl_->get};
    if (!impl_->findRow(key, "read")) return std::string(defaultValue);
    sqlite3_stmt* s = impl_->get;
    if (sqlite3_column_int(s, 0) != kKindString) return std::string(defaultValue);
    if (sqlite3_column_type(s, 2) != SQLITE_TEXT) {
        impl_->badValue(key, "not a string");
        return std::string(defaultValue);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    const int bytes = sqlite3_column_bytes(s, 2);
    return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

void PrefStore::setInt(std::string_view key, int value) {
    impl_->write(key, kKindInt, value, nullptr, {}, false);
}

void PrefStore::setFloat(std::string_view key, float value) {
    // The bits are the value; the REAL column is for a person reading the file
    // (SQLite keeps neither NaN nor the sign of -0 in a REAL).
    const double readable = value;
    impl_->write(key, kKindFloat, std::bit_cast<std::uint32_t>(value),
                 std::isnan(value) ? nullptr : &readable, {}, false);
}

void PrefStore::setString(std::string_view key, std::string_view value) {
    impl_->write(key, kKindString, 0, nullptr, value, true);
}

bool PrefStore::hasKey(std::string_view key) const {
    if (!impl_->db) return false;
    StmtUse use{impl_->has};
    if (!bindText(impl_->has, 1, key)) return false;
    int rc = sqlite3_step(impl_->has);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) impl_->reportStepFailure("look up", key);
    return false;
}

void PrefStore::deleteKey(std::string_view key) {
    impl_->runKeyed(impl_->del, key, "delete");
}

void PrefStore::deleteAll() {
    if (!impl_->db) return;
    StmtUse use{impl_->delAll};
    int rc = sqlite3_step(impl_->delAll);
    if (rc != SQLITE_DONE)
        log::error("prefs: could not delete all keys in " + impl_->label + ": " + impl_->errmsg());
}

bool PrefStore::flush() {
    if (!impl_->db || inMemory()) return true;
    // Every write is committed already; this moves the write-ahead log into the
    // database file, so the file alone holds everything.
    int logFrames = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
    if (rc == SQLITE_OK) return true;
    // Busy: another connection is reading; the log stays, and it is durable too.
    if ((rc & 0xff) != SQLITE_BUSY)
        log::error("prefs: could not write the log into " + impl_->label + ": " + impl_->errmsg());
    return false;
}

std::string PrefStore::defaultPath() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "vantorax" / "prefs.db").string();
    const char* home = std::getenv("HOME");
    if (home && home[0]) return (fs::path(home) / ".local" / "share" / "vantorax" / "prefs.db").string();
    return "./vantorax-prefs.db";
}

}  // namespace vx
