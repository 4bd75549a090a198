// The preference store's costs: a launch's open of a returning player's store
// (integrity check and every row's checksum), the repair of a damaged one, a
// committed write, a group of two, a read, and a frame's retry check with
// nothing waiting (heap allocations counted by replacing operator new).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"

#include "AllocationCounter.h"

namespace fs = std::filesystem;
using vx::PrefStore;

namespace {

// The process id in the name keeps two runs at the same time out of each other's files. The repair
// benchmark empties this directory, so nothing else may be kept in it.
fs::path scratchDir() {
    return fs::temp_directory_path() / ("vx-bench-store-" + std::to_string(getpid()));
}

// Creates the directory on every call, because the open and repair benchmarks delete it whole when
// they finish and the next benchmark needs it again.
std::string scratch(const char* name) {
    const fs::path dir = scratchDir();
    fs::create_directories(dir);
    return (dir / name).string();
}

// The keys a player who has played a while has saved.
void fill(PrefStore& s) {
    // Held until the function returns, so the 15 values below go in as one group instead of 15
    // separate writes.
    PrefStore::Transaction group(s);
    for (const char* key :
         {"firstopen", "modeselected", "level", "level1", "CurrentGunIndex", "rateus", "firsttime",
          "LockedGun0", "LockedGun1", "LockedGun2", "LockedGun3", "LockedGun4"})
        s.setInt(key, 1);
    // The repair benchmark looks for this number's bytes in the file: 123456 is 0x01E240. Change
    // the two together.
    s.setInt("TotalCurrency", 123456);
    s.setFloat("Sound", 0.75f);
    s.setFloat("Music", 0.5f);
}

// The inner block closes the store before timing starts, so each iteration opens a finished file.
// The store is also destroyed inside the loop body, so closing it is part of the measured time.
void BM_StoreOpenAtLaunch(benchmark::State& state) {
    vx::log::setEcho(false);
    const std::string path = scratch("open.db");
    fs::remove(path);
    {
        PrefStore s(path);
        fill(s);
    }
    for (auto _ : state) {
        PrefStore s(path);
        benchmark::DoNotOptimize(s.getInt("TotalCurrency"));
    }
    fs::remove_all(fs::path(path).parent_path());
}

void BM_StoreRepairOfADamagedRow(benchmark::State& state) {
    vx::log::setEcho(false);
    const std::string path = scratch("repair.db");
    fs::remove(path);
    {
        PrefStore s(path);
        fill(s);
    }
    // Holds the damaged image in memory, so that every iteration can start from the same bytes
    // after the previous one has repaired its file.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The explicit length 3 builds the pattern from exactly these bytes, the value's high byte
    // first.
    const std::size_t at = bytes.find(std::string("\x01\xE2\x40", 3));  // the cash value
    // Flips one bit and keeps the file's length: 0x01 becomes 0x21, so the stored 123456 would
    // read as 2220608.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the whole directory, not just repair.db, so nothing an earlier repair left beside
        // it can affect this one. The previous iteration's store is already destroyed here.
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) fs::remove(e.path());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the store opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        vx::log::clear();
        state.ResumeTiming();
        PrefStore s(path);
        benchmark::DoNotOptimize(s.getInt("level"));
    }
    fs::remove_all(fs::path(path).parent_path());
}

void BM_StoreWrite(benchmark::State& state) {
    vx::log::setEcho(false);
    const std::string path = scratch("write.db");
    fs::remove(path);
    PrefStore s(path);
    fill(s);
    int v = 0;
    // The value changes each time, so no write repeats what the row already holds.
    for (auto _ : state) s.setInt("TotalCurrency", ++v);
}

void BM_StoreGroupOfTwo(benchmark::State& state) {
    vx::log::setEcho(false);
    const std::string path = scratch("group.db");
    fs::remove(path);
    PrefStore s(path);
    fill(s);
    int v = 0;
    for (auto _ : state) {
        // Opened and closed within one iteration, so the timing covers both writes and the end of
        // the group.
        PrefStore::Transaction group(s);
        s.setInt("LockedGun3", ++v);
        s.setInt("TotalCurrency", v);
    }
}

void BM_StoreRead(benchmark::State& state) {
    vx::log::setEcho(false);
    const std::string path = scratch("read.db");
    fs::remove(path);
    PrefStore s(path);
    fill(s);
    for (auto _ : state) benchmark::DoNotOptimize(s.getInt("TotalCurrency"));
}

void BM_StoreRetryWithNothingWaiting(benchmark::State& state) {
    vx::log::setEcho(false);
    const std::string path = scratch("retry.db");
    fs::remove(path);
    PrefStore s(path);
    fill(s);
    double now = 0;
    const long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        // A simulated clock: each iteration moves it on by a sixtieth of a second, whatever the
        // real time, so 60 calls stand for one second of play.
        s.retrySaving(now += 1.0 / 60.0);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
}

}  // namespace

BENCHMARK(BM_StoreOpenAtLaunch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreRepairOfADamagedRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreGroupOfTwo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreRetryWithNothingWaiting);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Picks up the files the write, group, read and retry benchmarks leave behind. With the error
    // code, a failed removal doesn't throw and the run still returns 0.
    std::error_code ec;
    fs::remove_all(scratchDir(), ec);
    return 0;
}
