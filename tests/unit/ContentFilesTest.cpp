// Content through one file layer: the same files read from the content folder
// and from content.zip (packed by the build as the phone's assets carry it),
// through plain files and SDL_RWops; the level loader on an archive; damaged
// archives and bad paths give clear errors; the binary plays from an archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "RunCommand.h"
#include "app/RwopsStream.h"
#include "platform/engine/ContentFiles.h"
#include "platform/engine/Log.h"
#include "scenes/LevelContent.h"
#include "scenes/PlaceContent.h"

using namespace vx;

namespace {

// A zip archive made here, entry by entry (stored or deflated).
class ZipWriter {
public:
    // Writes an entry twice over: its header and data go to out_, and a matching directory record
    // goes to dir_, which finish() puts after all the data.
    void add(const std::string& name, const std::string& data, bool packIt) {
        std::string packed = data;
        if (packIt) {
            z_stream z{};
            // Negative window bits make zlib write a bare deflate stream without its own header
            // and trailer, as zip entries need; the checksum goes into the zip headers instead.
            deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            // deflateBound needs the initialised stream. With room for the worst case, the one
            // deflate call with Z_FINISH can end the stream, and total_out then gives the length
            // to cut to.
            packed.assign(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
            z.avail_in = static_cast<uInt>(data.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = static_cast<uInt>(packed.size());
            deflate(&z, Z_FINISH);
            packed.resize(z.total_out);
            deflateEnd(&z);
        }
        // The checksum covers the plain data even for a packed entry, so a reader can compare it
        // after inflating.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        // Must be taken before the local header is appended: the directory record points at the
        // start of that header, so the first entry has offset 0.
        const auto offset = static_cast<std::uint32_t>(out_.size());
        const std::uint16_t method = packIt ? 8 : 0;
        put32(out_, 0x04034b50), put16(out_, 20), put16(out_, 0), put16(out_, method), put32(out_, 0);
        put32(out_, crc), put32(out_, static_cast<std::uint32_t>(packed.size()));
        put32(out_, static_cast<std::uint32_t>(data.size()));
        put16(out_, static_cast<std::uint16_t>(name.size())), put16(out_, 0);
        out_ += name + packed;
        put32(dir_, 0x02014b50), put16(dir_, 20), put16(dir_, 20), put16(dir_, 0), put16(dir_, method);
        put32(dir_, 0), put32(dir_, crc), put32(dir_, static_cast<std::uint32_t>(packed.size()));
        put32(dir_, static_cast<std::uint32_t>(data.size()));
        put16(dir_, static_cast<std::uint16_t>(name.size())), put16(dir_, 0), put16(dir_, 0);
        put16(dir_, 0), put16(dir_, 0), put32(dir_, 0), put32(dir_, offset);
        dir_ += name;
        ++count_;
    }
    // Joins data, directory and end record in a copy, so the writer is unchanged. The directory
    // starts where the data ends, hence out_.size() as its offset.
    std::string finish() const {
        std::string z = out_ + dir_;
        put32(z, 0x06054b50), put16(z, 0), put16(z, 0), put16(z, count_), put16(z, count_);
        put32(z, static_cast<std::uint32_t>(dir_.size())), put32(z, static_cast<std::uint32_t>(out_.size()));
        put16(z, 0);
        return z;
    }

private:
    // Low byte first, whatever the machine's own byte order. put32 builds on this with the low
    // half first, so 0x04034b50 becomes the bytes 50 4b 03 04.
    static void put16(std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    }
    static void put32(std::string& s, std::uint32_t v) {
        put16(s, static_cast<std::uint16_t>(v & 0xffff));
        put16(s, static_cast<std::uint16_t>(v >> 16));
    }
    std::string out_, dir_;
    std::uint16_t count_ = 0;
};

struct ContentFilesTest : vx::testing::ScratchDir {
    // Returns null with error set when the bytes are refused. Each call truncates the same a.zip,
    // so finish with one archive before making the next.
    std::unique_ptr<ArchiveSource> archive(const std::string& bytes, std::string& error) {
        const std::string path = write("a.zip", "");
        std::ofstream(path, std::ios::binary) << bytes;
        return ArchiveSource::open(openFileStream(path, error), path, error);
    }
    // The content source is shared by the whole process: without this reset a later test would
    // read through the one set here. It goes before the base class tears down the scratch folder.
    void TearDown() override {
        setContent(nullptr);
        ScratchDir::TearDown();
    }
};

// Lists paths relative to the content folder with forward slashes, the form in which the archive
// names its entries, so one string serves both sources.
std::vector<std::string> contentFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(VX_CONTENT_DIR))
        if (e.is_regular_file())
            names.push_back(std::filesystem::relative(e.path(), VX_CONTENT_DIR).generic_string());
    return names;
}

TEST_F(ContentFilesTest, ThePackedArchiveHoldsEveryContentFileByteForByte) {
    FolderSource folder(VX_CONTENT_DIR);
    std::string error;
    for (const bool rwops : {false, true}) {
        auto zip = ArchiveSource::open(
            rwops ? shell::openRwopsStream(VX_CONTENT_ZIP, error) : openFileStream(VX_CONTENT_ZIP, error),
            VX_CONTENT_ZIP, error);
        ASSERT_TRUE(zip) << error;
        const std::vector<std::string> names = contentFiles();
        ASSERT_GE(names.size(), 3u);
        // Equal counts catch entries whose file has since gone from the folder; the loop catches
        // files the archive lacks.
        EXPECT_EQ(zip->names().size(), names.size()) << "the archive is stale: rebuild";
        for (const std::string& n : names) {
            std::string a, b;
            ASSERT_TRUE(folder.read(n, a, error)) << error;
            ASSERT_TRUE(zip->read(n, b, error)) << error;
            EXPECT_EQ(a, b) << n << (rwops ? " through SDL_RWops" : "");
            EXPECT_TRUE(zip->exists(n));
        }
    }
}

TEST_F(ContentFilesTest, TheLevelLoaderReadsTheSameLevelsFromTheArchive) {
    std::vector<std::string> errors;
    const scenes::ModeContent fromFolder = scenes::loadModeContent("levels/mode1.json", errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::string error;
    setContent(openContent(VX_CONTENT_ZIP, error));
    // Proves the archive is really in use; otherwise both loads could read the same files and
    // agree for nothing.
    ASSERT_NE(content().describe().find("archive"), std::string::npos) << error;
    const scenes::ModeContent fromZip = scenes::loadModeContent("levels/mode1.json", errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(fromZip.levels.size(), fromFolder.levels.size());
    for (std::size_t i = 0; i < fromZip.levels.size(); ++i) {
        EXPECT_EQ(fromZip.levels[i].characters.size(), fromFolder.levels[i].characters.size()) << i;
        EXPECT_EQ(fromZip.levels[i].clock, fromFolder.levels[i].clock) << i;
        EXPECT_EQ(fromZip.levels[i].description, fromFolder.levels[i].description) << i;
    }
    // A file the archive lacks is named with the archive.
    const scenes::ModeContent missing = scenes::loadModeContent("levels/mode9.json", errors);
    // Both earlier loads left errors empty, so the one message must come from this load.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("content/levels/mode9.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("not in the archive"), std::string::npos) << errors[0];
}

TEST_F(ContentFilesTest, StoredAndDeflatedEntriesReadAndDamageIsReported) {
    // One repeated letter packs to far fewer than 5000 bytes, so the two sizes in the headers
    // differ and mixing them up would show.
    const std::string text(5000, 'x');
    ZipWriter w;
    w.add("config/a.json", "{\"a\": 1}", false);
    w.add("levels/b.json", text, true);
    const std::string good = w.finish();
    std::string error, out;
    auto zip = archive(good, error);
    ASSERT_TRUE(zip) << error;
    ASSERT_TRUE(zip->read("config/a.json", out, error)) << error;
    EXPECT_EQ(out, "{\"a\": 1}");
    ASSERT_TRUE(zip->read("levels/b.json", out, error)) << error;
    EXPECT_EQ(out, text);

    struct Bad {
        const char* what;
        std::string path;
        const char* message;
    } bad[] = {
        {"missing", "config/none.json", "not in the archive"},
        {"climbs out", "../etc/passwd", "not a content path"},
        {"absolute", "/etc/passwd", "not a content path"},
        {"empty part", "config//a.json", "not a content path"},
    };
    // The first path is well formed but absent; the others are refused for their form.
    // config//a.json is refused too, though a plain file system would take it for config/a.json.
    for (const Bad& b : bad) {
        EXPECT_FALSE(zip->read(b.path, out, error)) << b.what;
        EXPECT_NE(error.find(b.message), std::string::npos) << b.what << ": " << error;
    }
    // A flipped byte in the stored entry's data fails its checksum.
    std::string flipped = good;
    // Skips the 30 bytes of fixed header fields and the 13-letter name of the first entry to reach
    // byte 45, the letter a in {"a": 1}; flipping 0x20 makes it A. The length stays right, so the
    // checksum is what must catch it.
    flipped[30 + std::string("config/a.json").size() + 2] ^= 0x20;
    zip = archive(flipped, error);
    // Opening still works: the damage lies in an entry's data, which is checked when that entry is
    // read.
    ASSERT_TRUE(zip) << error;
    EXPECT_FALSE(zip->read("config/a.json", out, error));
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;

    // Cutting 30 bytes takes the whole 22-byte end record and the last 8 bytes of the directory.
    for (const std::string& broken :
         {std::string("not a zip at all, just text"), good.substr(0, good.size() - 30), std::string()}) {
        // A message left from the case before must not pass for this one's.
        error.clear();
        EXPECT_FALSE(archive(broken, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(ContentFilesTest, FolderSourceReadsUnderItsRootOnly) {
    write("inside.json", "{}");
    FolderSource folder(dir.string());
    std::string out, error;
    EXPECT_TRUE(folder.read("inside.json", out, error)) << error;
    EXPECT_EQ(out, "{}");
    EXPECT_FALSE(folder.read("../inside.json", out, error));
    EXPECT_FALSE(folder.exists("absent.json"));
    EXPECT_FALSE(openContent((dir / "absent").string(), error));
}

// Every level load reads its mode's files; one read again unchanged keeps its
// parse and its messages, an edited one is parsed again.
TEST_F(ContentFilesTest, AFileIsParsedAgainOnlyWhenItsTextChanged) {
    write("p.json", "{");
    setContent(std::make_unique<FolderSource>(dir.string()));
    const std::vector<std::string> broken{"content/p.json: not valid JSON"};
    // The second round meets unchanged text with a fresh errors list, so the message must be
    // handed out again, not just on the first parse.
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> errors;
        EXPECT_TRUE(scenes::loadPlaces("p.json", errors).places.empty());
        EXPECT_EQ(errors, broken);
    }
    write("p.json", R"({"places": []})");
    std::vector<std::string> errors;
    scenes::loadPlaces("p.json", errors);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), broken[0]), 0);
    write("p.json", "[");
    errors.clear();
    scenes::loadPlaces("p.json", errors);
    EXPECT_EQ(errors, broken);
}

TEST_F(ContentFilesTest, TheGamePlaysFromTheArchive) {
    const std::string script = write("level.vxs",
                                     "set LevelSelection.LoadLevel 3\nload VantoraxGameplay\nrun 4.1\n"
                                     "expect LevelHandler.EnemyKill > 0\nexpect log.error !contains content\n"
                                     "press object.ObjectiveStartBtn\nrun 1\nexpect time.scale == 1\n");
    // The variable points nowhere, so a passing run also shows that --content wins over it. The
    // script's three expect lines give the "3 passed" looked for below.
    const std::string bin =
        std::string("VANTORAX_CONTENT=/nonexistent '") + VX_BINARY + "' --headless --script '" + script + "'";
    const auto ok = vx::testing::runCommand(bin + " --content '" + VX_CONTENT_ZIP + "' 2>&1");
    EXPECT_EQ(ok.code, 0) << ok.out;
    EXPECT_NE(ok.out.find("3 passed, 0 failed"), std::string::npos) << ok.out;
    const auto bad = vx::testing::runCommand(bin + " --content '" + (dir / "none.zip").string() + "' 2>&1");
    EXPECT_EQ(bad.code, 2) << bad.out;
    EXPECT_NE(bad.out.find("--content"), std::string::npos) << bad.out;
}

}  // namespace
