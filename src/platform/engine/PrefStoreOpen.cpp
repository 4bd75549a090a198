// Opening the preference store's file: checking it, bringing old files up to
// date, reading what can be read when it cannot be written, and repairing a
// damaged file without losing its intact rows.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/engine/PrefStoreFile.h"

namespace fs = std::filesystem;

namespace vx {

using prefstore::Outcome;
using prefstore::StoredRow;

namespace {

// Two processes creating the file at once collide on locks SQLite does not
// wait for; the loser tries again for this long.
constexpr int kOpenBusyMs = 2000;
constexpr int kRetryMs = 20;
constexpr int kMaxCorruptCopies = 1000;
constexpr const char* kFreshSuffix = ".salvage";
constexpr const char* kSiblings[] = {"-wal", "-shm", "-journal"};
// Rows a repair names in its log line before it says "and N more".
constexpr std::size_t kKeysNamed = 8;

bool existsNoThrow(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

void removeWithSiblings(const std::string& file) {
    std::error_code ec;
    fs::remove(file, ec);
    for (const char* suffix : kSiblings) fs::remove(file + suffix, ec);
}

// Makes renames in the folder of `file` durable.
void syncFolder(const std::string& file) {
    const fs::path parent = fs::path(file).parent_path();
    const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Renames a damaged store and its siblings to PATH.corrupt-N (the first free
// N), keeping SQLite's sibling naming so the copy can still be opened by hand.
bool moveAside(const std::string& path, std::string& aside, std::string& err) {
    for (int n = 1; n <= kMaxCorruptCopies; ++n) {
        std::string candidate = path + ".corrupt-" + std::to_string(n);
        bool taken = existsNoThrow(candidate);
        for (const char* suffix : kSiblings) taken = taken || existsNoThrow(candidate + suffix);
        if (taken) continue;
        std::error_code ec;
        fs::rename(path, candidate, ec);
        if (ec) {
            err = ec.message();
            return false;
        }
        for (const char* suffix : kSiblings) {
            const std::string sibling = path + suffix;
            if (!existsNoThrow(sibling)) continue;
            fs::rename(sibling, candidate + suffix, ec);
            // A stale log replayed into the fresh file would bring the old pages back.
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

// A repair replaces PATH with PATH.salvage after moving PATH aside. A run
// killed between the two renames left the repaired store under its temporary
// name: finish the job. A leftover next to PATH is an unfinished repair: drop it.
void finishInterruptedRepair(const std::string& file) {
    const std::string fresh = file + kFreshSuffix;
    if (!existsNoThrow(fresh)) return;
    std::error_code ec;
    if (!existsNoThrow(file)) {
        fs::rename(fresh, file, ec);
        if (!ec) {
            log::info("prefs: finished the repair of " + file + " that an earlier run began");
            return;
        }
    }
    removeWithSiblings(fresh);
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string keyList(const std::vector<std::string>& keys) {
    std::string s;
    for (std::size_t i = 0; i < keys.size() && i < kKeysNamed; ++i)
        s += (i ? ", '" : "'") + prefstore::shortKey(keys[i]) + "'";
    if (keys.size() > kKeysNamed) s += " and " + std::to_string(keys.size() - kKeysNamed) + " more";
    return s;
}

// A file name as an SQLite URI ("file:" form): the characters a URI gives a meaning are escaped.
std::string uriFor(const std::string& file) {
    std::string s = "file:";
    for (char c : file) {
        if (c == '%')
            s += "%25";
        else if (c == '?')
            s += "%3f";
        else if (c == '#')
            s += "%23";
        else
            s += c;
    }
    return s + "?immutable=1";
}

struct TableShape {
    bool exists = false;
    bool columns = false;  // key, kind, ival, fval and sval are all there
    bool keyed = false;    // `key` alone is the primary key
    bool hasSums = false;
};

int readShape(sqlite3* db, TableShape& out) {
    out = {};
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &s, nullptr);
    int found = 0, keys = 0;
    bool keyIsKey = false;
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        out.exists = true;
        const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const std::string name = n ? n : "";
        const bool pk = sqlite3_column_int(s, 5) != 0;
        keys += pk ? 1 : 0;
        if (name == "key") keyIsKey = pk;
        for (const char* want : {"key", "kind", "ival", "fval", "sval"})
            if (name == want) ++found;
        if (name == "sum") out.hasSums = true;
        rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    out.columns = found == 5;
    out.keyed = keyIsKey && keys == 1;
    return rc == SQLITE_DONE || rc == SQLITE_OK ? SQLITE_OK : rc;
}

// Appends the rows of the table in key order (or the reverse), stopping at the
// first error, which it returns.
int scanRows(sqlite3* db, bool hasSums, bool descending, std::vector<StoredRow>& out) {
    const char* sql =
        hasSums ? (descending ? "SELECT key, kind, ival, fval, sval, sum FROM prefs ORDER BY key DESC"
                              : "SELECT key, kind, ival, fval, sval, sum FROM prefs ORDER BY key")
                : (descending ? "SELECT key, kind, ival, fval, sval, NULL FROM prefs ORDER BY key DESC"
                              : "SELECT key, kind, ival, fval, sval, NULL FROM prefs ORDER BY key");
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        StoredRow r;
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        r.key.assign(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        r.value.kind = sqlite3_column_int(s, 1);
        r.value.ival = sqlite3_column_int64(s, 2);
        r.value.hasReal = sqlite3_column_type(s, 3) != SQLITE_NULL;
        r.value.real = sqlite3_column_double(s, 3);
        r.value.hasText = sqlite3_column_type(s, 4) != SQLITE_NULL;
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
        if (t) r.value.text.assign(t, static_cast<std::size_t>(sqlite3_column_bytes(s, 4)));
        r.hasSum = sqlite3_column_type(s, 5) != SQLITE_NULL;
        r.sum = sqlite3_column_int64(s, 5);
        out.push_back(std::move(r));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Every row that can be read. Where a damaged page stops the scan, the rows
// beyond it are read from the other end; `partial` says a part was lost.
int readRows(sqlite3* db, bool hasSums, std::vector<StoredRow>& rows, bool& partial) {
    rows.clear();
    const int rc = scanRows(db, hasSums, false, rows);
    partial = rc != SQLITE_OK;
    if (!partial) return rc;
    std::vector<StoredRow> tail;
    scanRows(db, hasSums, true, tail);
    for (StoredRow& r : tail) {
        bool seen = false;
        for (const StoredRow& have : rows) seen = seen || have.key == r.key;
        if (!seen) rows.push_back(std::move(r));
    }
    return rc;
}

// Reads what a damaged connection still gives, ignoring errors.
void readWhatIsLeft(sqlite3* db, std::vector<StoredRow>& rows, bool& partial) {
    TableShape shape;
    if (readShape(db, shape) != SQLITE_OK || !shape.columns) {
        partial = true;
        return;
    }
    readRows(db, shape.hasSums, rows, partial);
}

std::vector<unsigned char> readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first page of a fresh store of `pageSize` bytes: the file header and
// the schema, with the table's root on page 2, as in every store made here.
bool freshFirstPage(int pageSize, std::vector<unsigned char>& page) {
    sqlite3* db = nullptr;
    bool ok =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    const std::string size = "PRAGMA page_size=" + std::to_string(pageSize);
    ok = ok && sqlite3_exec(db, size.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_exec(db, prefstore::kCreateSql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_int64 bytes = 0;
    unsigned char* image = ok ? sqlite3_serialize(db, "main", &bytes, 0) : nullptr;
    if (image && bytes >= pageSize) page.assign(image, image + pageSize);
    sqlite3_free(image);
    sqlite3_close(db);
    // The root page number sits in the schema row; a fresh database puts the first table on page 2.
    return !page.empty();
}

// When the first page (file header or schema) is what is damaged, the table's
// pages may be fine: read them under the first page of a fresh store. Only
// rows whose checksums match are taken (or, from a file older than the
// checksums, rows that read at all).
void readUnderFreshHeader(const std::string& file, std::vector<StoredRow>& rows, bool& partial) {
    std::vector<unsigned char> bytes = readBytes(file);
    int pageSize = bytes.size() >= 18 ? (bytes[16] << 8 | bytes[17]) : 0;
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) || bytes.size() % pageSize)
        pageSize = 4096;
    if (bytes.size() < 2u * pageSize || bytes.size() % pageSize) return;
    const unsigned char rootType = bytes[pageSize];
    if (rootType != 0x0A && rootType != 0x02) return;  // page 2 is not an index-shaped b-tree page
    std::vector<unsigned char> first;
    if (!freshFirstPage(pageSize, first)) return;
    std::memcpy(bytes.data(), first.data(), first.size());
    const std::uint32_t pages = static_cast<std::uint32_t>(bytes.size() / pageSize);
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<unsigned char>(pages >> (24 - 8 * i));

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (image) {
        std::memcpy(image, bytes.data(), bytes.size());
        const auto size = static_cast<sqlite3_int64>(bytes.size());
        if (sqlite3_deserialize(db, "main", image, size, size,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) == SQLITE_OK) {
            std::vector<StoredRow> got;
            bool lost = false;
            readRows(db, true, got, lost);
            bool anySum = false;
            for (const StoredRow& r : got) anySum = anySum || r.hasSum;
            for (StoredRow& r : got)
                if ((anySum ? r.hasSum : true) && prefstore::intact(r)) rows.push_back(std::move(r));
            partial = lost;
        }
    }
    sqlite3_close(db);
}

// Writes `rows` into a new store file (rollback journal, synced commit).
bool writeFreshStore(const std::string& file, const std::vector<StoredRow>& rows, std::string& err) {
    removeWithSiblings(file);
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, prefstore::kCreateSql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs VALUES(?1, ?2, ?3, ?4, ?5, ?6)", -1, &s,
                                nullptr);
    for (std::size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
        const StoredRow& r = rows[i];
        const prefstore::Value& v = r.value;
        sqlite3_bind_text(s, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, v.kind);
        sqlite3_bind_int64(s, 3, v.ival);
        if (v.hasReal)
            sqlite3_bind_double(s, 4, v.real);
        else
            sqlite3_bind_null(s, 4);
        if (v.hasText)
            sqlite3_bind_text(s, 5, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(s, 5);
        sqlite3_bind_int64(s, 6, prefstore::rowSum(r.key, v));
        rc = sqlite3_step(s);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) err = db ? sqlite3_errmsg(db) : "out of memory";
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) {
        rc = SQLITE_ERROR;
        err = "cannot close it";
    }
    if (rc != SQLITE_OK) removeWithSiblings(file);
    return rc == SQLITE_OK;
}

}  // namespace

// ---- checks ---------------------------------------------------------------------------

Outcome PrefStore::Impl::vet(std::string& why, std::vector<StoredRow>& rows, bool& lostSome) {
    rows.clear();
    lostSome = false;
    // Every check reads one snapshot: another process creating the table between
    // two of them would otherwise make a fresh file look like someone else's database.
    struct ReadTogether {
        Impl& m;
        ~ReadTogether() {
            if (!sqlite3_get_autocommit(m.db)) m.exec("ROLLBACK");
        }
    } together{*this};
    exec("BEGIN");
    auto failed = [&](int rc, const std::string& what) {
        why = what + ": " + errmsg();
        lastRc = rc;
        lastError = errmsg();
        const Outcome o = prefstore::classify(rc);
        if (o == Outcome::Damaged) readWhatIsLeft(db, rows, lostSome);
        return o;
    };
    // The first read of the file: a file that is not a database fails here, and
    // a rollback journal left by a killed writer is played back.
    std::string check;
    int rc = queryText("PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return failed(rc, "cannot read it");
    TableShape shape;
    rc = readShape(db, shape);
    if (rc != SQLITE_OK) return failed(rc, "cannot read its schema");
    if (!shape.exists) {
        std::string objects;
        rc = queryText("SELECT count(*) FROM sqlite_schema", objects);
        if (rc != SQLITE_OK) return failed(rc, "cannot read its schema");
        hasSums = true;
        if (objects == "0" && check == "ok") return Outcome::Ok;  // an empty database: the table comes next
        why = "it is a database of something else (no prefs table)";
        return Outcome::Damaged;
    }
    hasSums = shape.hasSums;
    if (!shape.columns || !shape.keyed) {
        if (shape.columns) readRows(db, hasSums, rows, lostSome);
        why = "the prefs table has the wrong shape";
        return Outcome::Damaged;
    }
    rc = readRows(db, hasSums, rows, lostSome);
    if (rc != SQLITE_OK) {
        const Outcome o = prefstore::classify(rc);
        why = "part of it cannot be read: " + errmsg();
        if (o != Outcome::Damaged) {
            lastRc = rc;
            lastError = errmsg();
        }
        return o;
    }
    if (check != "ok") {
        why = "integrity check failed: " + firstLine(check);
        return Outcome::Damaged;
    }
    std::size_t bad = 0;
    for (const StoredRow& r : rows) bad += prefstore::intact(r) ? 0 : 1;
    if (bad) {
        why = bad == 1 ? "a row's checksum does not match"
                       : std::to_string(bad) + " rows' checksums do not match";
        return Outcome::Damaged;
    }
    return Outcome::Ok;
}

Outcome PrefStore::Impl::finishWritable(std::string& why, const std::vector<StoredRow>& rows) {
    auto failed = [&](int rc, const std::string& what) {
        why = what + ": " + errmsg();
        lastRc = rc;
        lastError = errmsg();
        close();
        return prefstore::classify(rc) == Outcome::Damaged ? Outcome::Fail : prefstore::classify(rc);
    };
    // Switching needs a lock that SQLite does not wait for, so only switch
    // when the file is not in WAL mode already (usually it is).
    std::string journal;
    int rc = queryText("PRAGMA journal_mode", journal);
    if (rc == SQLITE_OK && journal != "wal") rc = queryText("PRAGMA journal_mode=WAL", journal);
    if (rc != SQLITE_OK) return failed(rc, "cannot set the journal mode");
    if (journal != "wal")
        log::info("prefs: " + label + ": write-ahead log unavailable, journal mode " + journal);
    // NORMAL in WAL mode syncs at checkpoints only: a commit survives a
    // process crash (not a power cut) without a sync on every slider move.
    rc = exec("PRAGMA synchronous=NORMAL");
    if (rc != SQLITE_OK) return failed(rc, "cannot set synchronous mode");
    rc = exec(prefstore::kCreateSql);
    if (rc != SQLITE_OK) return failed(rc, "cannot create the prefs table");
    // Rows from before checksums (or from an older build) get theirs now.
    bool unsummed = !hasSums;
    for (const StoredRow& r : rows) unsummed = unsummed || !r.hasSum;
    if (unsummed) {
        rc = addSums(rows);
        if (rc != SQLITE_OK) return failed(rc, "cannot add checksums to its rows");
    }
    rc = prepareAll();
    if (rc != SQLITE_OK) return failed(rc, "cannot prepare its statements");
    setSaveTimeout();
    return Outcome::Ok;
}

int PrefStore::Impl::addSums(const std::vector<StoredRow>& rows) {
    int rc = exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && !hasSums) rc = exec("ALTER TABLE prefs ADD COLUMN sum INTEGER");
    sqlite3_stmt* s = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "UPDATE prefs SET sum = ?2 WHERE key = ?1", -1, &s, nullptr);
    for (std::size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
        if (rows[i].hasSum) continue;
        sqlite3_bind_text(s, 1, rows[i].key.data(), static_cast<int>(rows[i].key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, prefstore::rowSum(rows[i].key, rows[i].value));
        rc = sqlite3_step(s);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
        const std::string why = errmsg();
        if (!sqlite3_get_autocommit(db)) exec("ROLLBACK");
        lastError = why;
        return rc;
    }
    hasSums = true;
    return SQLITE_OK;
}

// ---- connections ----------------------------------------------------------------------

Outcome PrefStore::Impl::openWritable(const std::string& file, std::string& why, std::vector<StoredRow>& rows,
                                      bool& lostSome) {
    close();
    rows.clear();
    lostSome = false;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = "cannot open it: " + errmsg();
        lastRc = rc;
        lastError = errmsg();
        close();
        return prefstore::classify(rc) == Outcome::Busy ? Outcome::Busy : Outcome::Fail;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kOpenBusyMs);
    if (sqlite3_db_readonly(db, "main") == 1) {
        why = "it is read-only";
        lastRc = SQLITE_READONLY;
        lastError = "the file is read-only";
        close();
        return Outcome::Fail;
    }
    // Until the file has passed its checks, closing must leave it (and its
    // write-ahead log) exactly as found, in case it has to be moved aside.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const Outcome o = vet(why, rows, lostSome);
    if (o != Outcome::Ok) {
        close();
        return o;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return finishWritable(why, rows);
}

Outcome PrefStore::Impl::openReadOnly(const std::string& file, std::string& why, std::vector<StoredRow>& rows,
                                      bool& lostSome) {
    close();
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    Outcome o = prefstore::classify(rc);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kOpenBusyMs / 4);
        o = vet(why, rows, lostSome);
    } else {
        why = "cannot open it: " + errmsg();
    }
    close();
    return o;
}

bool PrefStore::Impl::readWithoutSharedMemory(const std::string& file, std::vector<StoredRow>& rows,
                                              std::string& why) {
    // A full disk cannot take the shared-memory file WAL readers need. In
    // exclusive locking mode SQLite keeps that index in its own memory; a file
    // that is read-only as well is read as it lies, without its log (unless a
    // rollback journal says the file is halfway through a change).
    const bool hotJournal = existsNoThrow(file + "-journal");
    for (int attempt = 0; attempt < (hotJournal ? 1 : 2); ++attempt) {
        close();
        const int rc = attempt == 0 ? sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr)
                                    : sqlite3_open_v2(uriFor(file).c_str(), &db,
                                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) continue;
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (attempt == 0 && exec("PRAGMA locking_mode=EXCLUSIVE") != SQLITE_OK) continue;
        TableShape shape;
        bool partial = false;
        std::vector<StoredRow> got;
        if (readShape(db, shape) != SQLITE_OK) continue;
        if (shape.exists && (!shape.columns || readRows(db, shape.hasSums, got, partial) != SQLITE_OK))
            continue;
        for (StoredRow& r : got)
            if (prefstore::intact(r)) rows.push_back(std::move(r));
        close();
        return true;
    }
    why = "cannot read it either: " + errmsg();
    close();
    return false;
}

bool PrefStore::Impl::reopenWritable() {
    if (neverSaves || path.empty()) return false;
    std::error_code ec;
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
    // Keep reading from what there is until the file is back.
    sqlite3* keptDb = db;
    sqlite3_stmt* kept[] = {get, put, del, delAll, begin, commit, rollback};
    const bool keptSums = hasSums;
    db = nullptr;
    get = put = del = delAll = begin = commit = rollback = nullptr;
    std::string why;
    std::vector<StoredRow> rows;
    bool lostSome = false;
    const int rcBefore = lastRc;
    const std::string errorBefore = lastError;
    if (openWritable(path, why, rows, lostSome) == Outcome::Ok) {
        for (sqlite3_stmt* s : kept) sqlite3_finalize(s);
        sqlite3_close_v2(keptDb);
        mode = Mode::File;
        return true;
    }
    // A damaged file waits for the next launch to be repaired; the reason of
    // the first failure stays the one reported.
    close();
    db = keptDb;
    get = kept[0];
    put = kept[1];
    del = kept[2];
    delAll = kept[3];
    begin = kept[4];
    commit = kept[5];
    rollback = kept[6];
    hasSums = keptSums;
    if (failing) {
        lastRc = rcBefore;
        lastError = errorBefore;
    }
    return false;
}

// ---- launch ---------------------------------------------------------------------------

bool PrefStore::Impl::salvage(const std::string& file, const std::string& why, std::vector<StoredRow>& rows,
                              bool lostSome) {
    if (rows.empty()) readUnderFreshHeader(file, rows, lostSome);
    std::vector<StoredRow> keep;
    std::vector<std::string> lost;
    for (StoredRow& r : rows) {
        if (prefstore::intact(r))
            keep.push_back(std::move(r));
        else
            lost.push_back(r.key);
    }
    const std::string fresh = file + kFreshSuffix;
    std::string err, aside;
    bool repaired = writeFreshStore(fresh, keep, err);
    if (repaired && !moveAside(file, aside, err)) {
        removeWithSiblings(fresh);
        repaired = false;
    }
    if (repaired) {
        std::error_code ec;
        fs::rename(fresh, file, ec);
        syncFolder(file);
        if (ec) {
            // The next launch finishes the rename (finishInterruptedRepair).
            err = "cannot rename " + fresh + ": " + ec.message();
            repaired = false;
        }
    }
    const std::string kept =
        std::to_string(keep.size()) + (keep.size() == 1 ? " intact value" : " intact values");
    std::string losses;
    if (!lost.empty()) losses += "; lost " + keyList(lost);
    if (lostSome) losses += "; a damaged part of it could not be read";
    if (!lost.empty() || lostSome) say("Some saved progress was damaged and could not be restored");
    if (repaired) {
        log::error("prefs: " + file + " is not a usable preference store (" + why + "); moved it to " +
                   aside + " and " +
                   (keep.empty() ? "started a fresh store" : "kept its " + kept + " in a fresh store") +
                   losses);
        std::string w;
        std::vector<StoredRow> again;
        bool l = false;
        if (openWritable(file, w, again, l) == Outcome::Ok) {
            mode = Mode::File;
            return true;
        }
        err = "cannot open the fresh store: " + w;
    } else {
        log::error("prefs: " + file + " is damaged (" + why + ") and cannot be repaired now (" + err +
                   "); read its " + kept + losses +
                   "; the file is left as it is and changes are not saved until it is repaired");
    }
    // The damaged file is repaired at the next launch; until then nothing can be saved into it.
    if (repaired) log::error("prefs: " + err + "; keeping preferences in memory only");
    openMemory(&keep);
    mode = Mode::Copy;
    neverSaves = true;
    failing = reported = true;
    lastRc = SQLITE_CANTOPEN;
    say("Progress cannot be saved: " + prefstore::reasonFor(SQLITE_CANTOPEN, file));
    return true;
}

bool PrefStore::Impl::openAtLaunch(const std::string& file) {
    path = file;
    label = file;
    const fs::path p(file);
    std::error_code ec;
    bool folderProblem = false;
    std::string folderError;
    if (p.has_parent_path()) {
        fs::create_directories(p.parent_path(), ec);
        if (ec == std::errc::not_a_directory || ec == std::errc::file_exists) {
            log::error("prefs: cannot make the folder of " + file + " (" + ec.message() +
                       "); keeping preferences in memory only");
            neverSaves = true;
            lastRc = SQLITE_CANTOPEN;
            return false;
        }
        folderProblem = static_cast<bool>(ec);
        folderError = ec.message();
    }
    const fs::file_status st = fs::status(p, ec);
    const bool existed = fs::exists(st);
    if (existed && !fs::is_regular_file(st)) {
        log::error("prefs: " + file + " is not a regular file; keeping preferences in memory only");
        neverSaves = true;
        lastRc = SQLITE_CANTOPEN;
        return false;
    }
    if (!folderProblem) finishInterruptedRepair(file);

    std::string why = "cannot make its folder: " + folderError;
    std::vector<StoredRow> rows;
    bool lostSome = false;
    Outcome o = Outcome::Fail;
    lastRc = SQLITE_CANTOPEN;
    lastError = folderError;
    if (!folderProblem) {
        o = openWritable(file, why, rows, lostSome);
        for (int waited = 0; o == Outcome::Busy && waited < kOpenBusyMs; waited += kRetryMs) {
            sqlite3_sleep(kRetryMs);
            o = openWritable(file, why, rows, lostSome);
        }
    }
    if (o == Outcome::Ok) {
        mode = Mode::File;
        return true;
    }
    if (o == Outcome::Damaged) return salvage(file, why, rows, lostSome);

    // The file cannot be written now: it stays where it is, and what it holds is read.
    const int writeRc = lastRc;
    const std::string writeError = lastError;
    std::string readWhy;
    bool read = !existed;
    rows.clear();
    if (existed) {
        const Outcome r = openReadOnly(file, readWhy, rows, lostSome);
        read = r == Outcome::Ok || r == Outcome::Damaged;
        if (!read) {
            rows.clear();
            read = readWithoutSharedMemory(file, rows, readWhy);
        }
    }
    std::vector<StoredRow> keep;
    for (StoredRow& r : rows)
        if (prefstore::intact(r)) keep.push_back(std::move(r));
    if (!openMemory(&keep)) return false;
    mode = Mode::Copy;
    failing = true;
    reported = true;
    lastRc = writeRc;
    lastError = writeError;
    const std::string reason =
        " (" + (writeError.empty() ? why : writeError) + ": " + prefstore::reasonFor(writeRc, file) + ")";
    if (!existed) {
        log::error("prefs: cannot create " + file + reason +
                   "; progress is kept in memory and saved when the file can be made");
    } else if (read) {
        log::error("prefs: cannot write " + file + reason + "; read its " + std::to_string(keep.size()) +
                   (keep.size() == 1 ? " value" : " values") +
                   ", changes are kept in memory and saved when it can be written");
    } else {
        // Writes made on top of nothing must not replace what the file holds:
        // this run saves nothing, and the next launch reads the file again.
        neverSaves = true;
        log::error("prefs: cannot open " + file + reason + " and " + readWhy +
                   "; it is left as it is for the next launch, and this run's changes are not saved");
    }
    say("Progress cannot be saved: " + prefstore::reasonFor(writeRc, file));
    return true;
}

}  // namespace vx
