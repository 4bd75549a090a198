#pragma once
// The preference store: 32-bit integers, 32-bit floats and strings under string
// keys, kept in an SQLite database (one row a key with a checksum, WAL). A write
// is visible to the next read at once and is committed at once when the file
// can take it; a write the file cannot take now (locked by another process,
// storage full, read-only) is kept in memory and retried, and the player is
// told once when saving fails for good. A committed write survives a crash of
// the process. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

class PrefStore {
public:
    // Opens (or creates) the store at `path`. Never throws, and never loses
    // readable progress:
    // - a file SQLite reports as damaged (not a database, malformed, a failed
    //   integrity check, a row whose checksum does not match) has every intact
    //   row copied into a fresh store; the damaged file is moved aside
    //   (renamed with a ".corrupt-N" suffix) and one error line names what was lost;
    // - a file that cannot be written now (storage full, read-only file or
    //   folder, locked, out of handles, an I/O error) stays where it is and is
    //   read if it can be; changes are kept in memory and saved when the file
    //   takes them again (see retrySaving), with one error line;
    // - a path where no file can ever be (a folder, a file in the way of the
    //   folder) gives an in-memory store (inMemory(), path() empty).
    explicit PrefStore(const std::string& path);
    // An in-memory store (tests): nothing is ever written to disk.
    PrefStore();
    // Saves what still waits to be saved (waiting a little longer for a lock
    // than a save during play does); what cannot be saved is named in the log.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Reads return the default when the key is absent, holds another kind
    // (getInt of a float key gives the default, as a phone's preferences do) or
    // its row is damaged. Writes replace the key whatever kind it held. Failures
    // are logged, never thrown.
    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // The application goes to the background, where the system may end it:
    // tries once more to save the writes that wait in memory, then writes the
    // write-ahead log into the database file and empties the log. Committed
    // writes are durable without it. False when writes still wait, another
    // connection kept the log busy, or on an error (logged).
    bool flush();

    // Groups the writes made while it lives into one commit: after a crash the
    // file holds all of them or none. Reads see the group's writes at once.
    // Groups nest; the outermost one commits when it ends. Main thread only.
    class Transaction {
    public:
        explicit Transaction(PrefStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        PrefStore& store_;
    };

    // True when every write so far is in the file (always true for a store
    // made in memory on purpose; false while writes wait in memory, and for a
    // store that fell back to memory because no file could be used).
    bool allSaved() const;
    // Retries the writes that wait in memory, at most every second or so of
    // `nowSeconds` (any steady clock in seconds; the game passes unscaled time,
    // so headless runs stay deterministic). Cheap when nothing waits; call once
    // a frame. Also decides when a lock held by another process has lasted long
    // enough to be a failure worth reporting.
    void retrySaving(double nowSeconds);
    // Receives the short texts meant for the player (a toast): once when saving
    // starts failing for good, once when it works again, and once when damaged
    // progress could not be restored. Texts that came up before a receiver was
    // set are delivered by the next retrySaving.
    using NoticeFn = std::function<void(const std::string& text)>;
    void setNotice(NoticeFn notice);

    // Writes a consistent copy of the store as it reads now (waiting writes
    // included) to a new store file at `path`, which must not exist. False with
    // `error` when it cannot.
    bool snapshotTo(const std::string& path, std::string& error) const;

    // A 64-bit digest of every key and value as reads see them (waiting writes
    // included), equal for equal contents whatever order they were written in.
    // Worked out again only after a write, so asking every frame is cheap.
    std::uint64_t digest() const;

    const std::string& path() const { return path_; }
    bool inMemory() const { return path_.empty(); }

    // The per-user default: $XDG_DATA_HOME/vantorax/prefs.db, else ~/.local/share/vantorax/prefs.db,
    // else ./vantorax-prefs.db when neither variable is set.
    static std::string defaultPath();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

}  // namespace vx
