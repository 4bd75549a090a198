#pragma once
// The preference store: 32-bit integers, 32-bit floats and strings under string
// keys, kept in an SQLite database (one row a key, each write committed, WAL).
// A write is visible to the next read and survives a crash of the process.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

class PrefStore {
public:
    // Opens (or creates) the store at `path`. A file that is not a readable
    // store is moved aside (renamed with a ".corrupt-N" suffix), an error line
    // is logged, and a fresh store is created. Never throws; if even a fresh
    // file cannot be made, the store works in memory (inMemory(), path() empty)
    // and says so in the log.
    explicit PrefStore(const std::string& path);
    // An in-memory store (tests).
    PrefStore();
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Reads return the default when the key is absent or holds another kind
    // (getInt of a float key gives the default, as a phone's preferences do).
    // Writes replace the key whatever kind it held and are committed at once.
    // Failures are logged, never thrown.
    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes the write-ahead log into the database file and empties the log
    // (the application going to the background). Writes are durable without
    // it. False when another connection kept the log busy or on an error (logged).
    bool flush();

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
