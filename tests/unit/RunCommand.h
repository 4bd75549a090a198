#pragma once
// Helpers for the tests that run the real binary: a shell command with its
// standard output captured, and a scratch folder per test.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vx::testing {

struct CommandResult {
    int code = -1;  // exit code, -1 when it did not exit normally
    std::string out;
};

inline CommandResult runCommand(const std::string& cmd) {
    CommandResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A folder path for the running test under the temp folder: the process id is
// in it, so two checkouts (or two ctest runs) testing at once never share one.
inline std::filesystem::path scratchPath(const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';  // parameterised names
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()) + "-" + name);
}

// A fresh folder named after the running test, removed afterwards.
struct ScratchDir : ::testing::Test {
    std::filesystem::path dir;
    virtual const char* prefix() const { return "vx-test-"; }
    void SetUp() override {
        dir = scratchPath(prefix());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

}  // namespace vx::testing
