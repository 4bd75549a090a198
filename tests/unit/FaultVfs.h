#pragma once
// A fault-injecting SQLite file layer for the store's tests: it wraps the
// real one and, as told, behaves like full storage, fails reads with I/O
// errors, or kills the process at a chosen write. While a FaultVfs lives it
// is SQLite's default, so every store the process opens goes through it
// (also the game's store inside a GameRuntime). One at a time; main thread.

#include <sqlite3.h>

#include <string>

namespace vx::testing {

struct FaultPlan {
    // Storage full: a write that would grow a file fails with SQLITE_FULL (a
    // write over bytes a file already has works, as on a real full disk), and
    // shared memory that does not exist yet cannot be made.
    bool full = false;
    // Every write and every sync is counted while armed; at number `killAt`
    // (from 1) the process kills itself with SIGKILL before it is done, as a
    // phone killing the game at that moment would.
    bool armed = false;
    int killAt = 0;
    int events = 0;
    // Only files whose path contains this are counted and failed (empty: all).
    std::string onlyFiles;
};

class FaultVfs {
public:
    FaultVfs();   // registers the layer as SQLite's default
    ~FaultVfs();  // puts the real default back
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    FaultPlan& plan();
};

}  // namespace vx::testing
