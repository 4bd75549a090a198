// Start-up registration and the layers' rules that the include roots cannot
// enforce: every reflected component of the sources is in its folder's
// registration list, and only the shell includes SDL or OpenGL headers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/engine/Reflection.h"
#include "scenes/SceneTypes.h"

namespace {

namespace fs = std::filesystem;

struct SourceFile {
    std::string path;  // under src/
    std::string text;
};

std::vector<SourceFile> sources() {
    std::vector<SourceFile> out;
    const fs::path root = VX_SOURCE_DIR;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inl")) continue;
        std::ifstream in(e.path());
        out.push_back({fs::relative(e.path(), root).string(),
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    return out;
}

TEST(Registration, EveryReflectedComponentIsListedByItsFolder) {
    vx::scenes::registerGame();
    const std::regex reflect(R"re(VX_REFLECT(_NAMED)?\((\w+)(,\s*"([^"]+)")?\))re");
    int found = 0;
    for (const SourceFile& f : sources()) {
        if (f.path == "platform/engine/Reflection.h") continue;  // the macros themselves
        for (std::sregex_iterator it(f.text.begin(), f.text.end(), reflect), end; it != end; ++it) {
            const std::string name = (*it)[4].matched ? (*it)[4].str() : (*it)[2].str();
            ++found;
            EXPECT_TRUE(vx::TypeInfo::isListed(name))
                << f.path << ": " << name << " is not in its folder's registerXTypes() list";
            EXPECT_NE(vx::TypeInfo::find(name), nullptr) << name;
        }
    }
    EXPECT_GT(found, 0) << "no VX_REFLECT found under " << VX_SOURCE_DIR;
}

TEST(Layers, OnlyTheShellIncludesSdlOrOpenGl) {
    const std::regex platformInclude(R"re(#\s*include\s*[<"](SDL|SDL2/|GL/|GLES|EGL/|KHR/)[^>"]*[>"])re");
    for (const SourceFile& f : sources()) {
        if (f.path.rfind("app/", 0) == 0) continue;
        std::smatch m;
        EXPECT_FALSE(std::regex_search(f.text, m, platformInclude)) << f.path << ": " << m.str();
    }
}

}  // namespace
