// Start-up registration and the layers' rules that the include roots cannot
// enforce alone: every reflected component of the sources is in its folder's
// registration list, only the shell includes SDL or OpenGL headers, and every
// include of every file (headers too) is one its layer sees.

#include <gtest/gtest.h>

#include <algorithm>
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

// The include roots enforce the layering for what a layer compiles; this
// covers the rest: a header no source of its own layer includes, and a
// relative include that climbs past its folder into the real source tree.
struct Layer {
    std::string name;
    std::vector<std::string> folders;  // under src/
    std::vector<fs::path> roots;       // include roots its sources get
};

std::vector<std::string> splitCommas(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t comma = std::min(s.find(',', start), s.size());
        if (comma > start) out.push_back(s.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

std::vector<Layer> layers() {
    std::vector<Layer> out;
    std::ifstream in(VX_LAYER_MAP);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t a = line.find('|'), b = line.find('|', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        Layer l{line.substr(0, a), splitCommas(line.substr(a + 1, b - a - 1)), {}};
        for (const std::string& r : splitCommas(line.substr(b + 1))) l.roots.emplace_back(r);
        out.push_back(std::move(l));
    }
    return out;
}

// The layer whose folder holds `path` (the longest matching folder).
const Layer* layerOf(const std::vector<Layer>& all, const std::string& path) {
    const Layer* best = nullptr;
    std::size_t bestLength = 0;
    for (const Layer& l : all)
        for (const std::string& folder : l.folders)
            if (path.rfind(folder + "/", 0) == 0 && folder.size() > bestLength) {
                best = &l;
                bestLength = folder.size();
            }
    return best;
}

TEST(Layers, EveryIncludeIsOfItsLayerOrOneBelow) {
    const std::vector<Layer> all = layers();
    ASSERT_GE(all.size(), 7u) << "no layer map at " << VX_LAYER_MAP;
    const fs::path src = VX_SOURCE_DIR;
    const std::regex quoted(R"re(#\s*include\s*"([^"]+)")re");
    int checked = 0;
    for (const SourceFile& f : sources()) {
        const Layer* layer = layerOf(all, f.path);
        ASSERT_NE(layer, nullptr) << f.path << " is in no layer's folders";
        for (std::sregex_iterator it(f.text.begin(), f.text.end(), quoted), end; it != end; ++it) {
            const std::string header = (*it)[1].str();
            EXPECT_EQ(header.find(".."), std::string::npos)
                << f.path << " includes \"" << header << "\": includes name their header from src/";
            // A bare name beside the file is its own folder's header.
            if (header.find('/') == std::string::npos &&
                fs::exists(src / fs::path(f.path).parent_path() / header))
                continue;
            if (!fs::exists(src / header)) continue;  // not one of ours
            bool seen = false;
            for (const fs::path& root : layer->roots) seen = seen || fs::exists(root / header);
            EXPECT_TRUE(seen) << f.path << " includes \"" << header << "\", which layer " << layer->name
                              << " does not see";
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
