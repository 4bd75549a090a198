// Where a binary finds its content: beside itself (a build tree), or in the
// share folder of an installed tree; $VANTORAX_CONTENT overrides both.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunCommand.h"
#include "platform/engine/ContentFiles.h"

namespace fs = std::filesystem;

namespace {

struct ContentPlace : vx::testing::ScratchDir {
    const char* prefix() const override { return "vx-content-place-"; }
    std::string bin() const { return (dir / "bin").string(); }
    void folder(const fs::path& p) { fs::create_directories(p); }
    // Two bytes are enough: the tests here ask for a path and do not open the archive.
    void file(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "PK";
    }
    // Resolves links, so the comparison holds even if the scratch folder is reached through one.
    std::string canonical(const fs::path& p) const { return fs::weakly_canonical(p).string(); }
};

// Adds the candidates from weakest to strongest, leaving the earlier ones in place, so each answer
// shows the new one outranking those before. A content folder beats a content.zip in the same
// place.
TEST_F(ContentPlace, BesideTheBinaryComesFirstThenTheInstalledShareFolder) {
    fs::create_directories(bin());
    // With nothing found the answer is still a path, the folder beside the binary, not an empty
    // string.
    EXPECT_EQ(vx::contentPathBeside(bin()), (fs::path(bin()) / "content").string()) << "nothing there yet";
    file(dir / "share" / "vantorax" / "content.zip");
    EXPECT_EQ(vx::contentPathBeside(bin()), canonical(dir / "share" / "vantorax" / "content.zip"));
    folder(dir / "share" / "vantorax" / "content");
    EXPECT_EQ(vx::contentPathBeside(bin()), canonical(dir / "share" / "vantorax" / "content"));
    file(dir / "bin" / "content.zip");
    EXPECT_EQ(vx::contentPathBeside(bin()), canonical(dir / "bin" / "content.zip"));
    folder(dir / "bin" / "content");
    EXPECT_EQ(vx::contentPathBeside(bin()), canonical(dir / "bin" / "content"));
}

TEST_F(ContentPlace, TheEnvironmentOverridesAndTheBuildTreeLinksItsContent) {
    EXPECT_EQ(vx::executableDirectory(), fs::path(VX_BINARY).parent_path().string());
    ::setenv("VANTORAX_CONTENT", dir.c_str(), 1);
    EXPECT_EQ(vx::defaultContentPath(), dir.string());
    ::unsetenv("VANTORAX_CONTENT");
    // The test binary sits in the build tree, whose content links the sources'.
    const std::string found = vx::defaultContentPath();
    // Both sides are resolved because the found path runs through a link; comparing the plain
    // strings would fail.
    EXPECT_EQ(fs::canonical(found), fs::canonical(VX_CONTENT_DIR));
    EXPECT_TRUE(fs::exists(fs::path(found) / "config" / "links.json"));
}

}  // namespace
