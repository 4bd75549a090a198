#pragma once
// Helpers for the tests that run the real binary: a shell command with its
// standard output captured, a scratch folder per test, files as bytes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// A file's bytes as they are, and a file made of exactly these bytes.
inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
