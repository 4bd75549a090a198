/*
 * Reads content files out of either a folder or a zip archive, behind one interface. openContent()
 * picks the source: a directory becomes a FolderSource, otherwise a ByteStream from the opener
 * goes to ArchiveSource::open(), which loads the zip directory into entries_ once and keeps the
 * stream, so that read() fetches and unpacks a single entry on demand. Both sources put a path
 * through validContentPath() first. The running application's source sits in one static pointer,
 * which content() fills with the default when empty and setContent() replaces. Failures to open or
 * read come back as nullptr or false with a message in error.
 */
#include "platform/engine/ContentFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

namespace vx {

namespace {

class FileStream final : public ByteStream {
public:
    explicit FileStream(std::FILE* f, std::uint64_t size) : f_(f), size_(size) {}
    ~FileStream() override { std::fclose(f_); }
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void* out, std::size_t n) override {
        // Compared by subtraction, since offset + n could wrap. With size_ 100 and offset 90,
        // size_ - offset is 10, so n = 20 is refused; the first test keeps the subtraction from
        // going below zero.
        if (offset > size_ || n > size_ - offset) return false;
        if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) return false;
        return std::fread(out, 1, n, f_) == n;
    }

private:
    std::FILE* f_;
    std::uint64_t size_;
};

// Zip fields are little-endian and may sit at odd addresses, so they are put together byte by
// byte: 0x50 0x4b gives 0x4b50.
std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint32_t kEndSig = 0x06054b50, kDirSig = 0x02014b50, kLocalSig = 0x04034b50;
constexpr std::size_t kEndSize = 22, kDirSize = 46, kLocalSize = 30;
constexpr std::uint32_t kMaxEntrySize = 256u << 20;  // content files are small; refuse absurd sizes

std::unique_ptr<ContentSource>& current() {
    static std::unique_ptr<ContentSource> source;
    return source;
}

}  // namespace

std::unique_ptr<ByteStream> openFileStream(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot be opened";
        return nullptr;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        std::fclose(f);
        error = path + ": cannot be read";
        return nullptr;
    }
    return std::make_unique<FileStream>(f, size);
}

bool validContentPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // Using <= and not < gives a trailing slash its empty last part: for "a/" (size 2) start
    // reaches 2, the part is empty and the path is refused. For "a/b" start goes 0, 2, 4 and the
    // loop ends.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// ---- folder -----------------------------------------------------------------

FolderSource::FolderSource(std::string root) : root_(std::move(root)), label_("folder " + root_) {}

bool FolderSource::read(std::string_view path, std::string& out, std::string& error) {
    if (!validContentPath(path)) {
        error = "content/" + std::string(path) + ": not a content path";
        return false;
    }
    std::ifstream in(root_ + "/" + std::string(path), std::ios::binary);
    if (!in) {
        error = "content/" + std::string(path) + ": cannot be read";
        return false;
    }
    std::ostringstream buf;
    // An empty file inserts nothing and sets failbit on buf, which is not looked at: out becomes
    // empty and the read succeeds.
    buf << in.rdbuf();
    out = std::move(buf).str();
    return true;
}

bool FolderSource::exists(std::string_view path) const {
    std::error_code ec;
    return validContentPath(path) && std::filesystem::is_regular_file(root_ + "/" + std::string(path), ec);
}

// Lists regular files at any depth, in whatever order the file system gives. An error while
// walking ends the loop, leaving the names gathered so far.
std::vector<std::string> FolderSource::names() const {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) out.push_back(fs::relative(it->path(), root_, ec).generic_string());
    return out;
}

// ---- archive ----------------------------------------------------------------

std::unique_ptr<ArchiveSource> ArchiveSource::open(std::unique_ptr<ByteStream> stream, std::string label,
                                                   std::string& error) {
    auto fail = [&](const std::string& why) {
        error = label + ": " + why;
        return nullptr;
    };
    if (!stream) return fail("no stream");
    const std::uint64_t size = stream->size();
    if (size < kEndSize) return fail("too short to be a zip archive");
    // The end record sits in the last 22 bytes plus a comment of up to 64 KiB.
    const std::uint64_t tail = std::min<std::uint64_t>(size, kEndSize + 0xFFFF);
    std::vector<unsigned char> buf(static_cast<std::size_t>(tail));
    if (!stream->readAt(size - tail, buf.data(), buf.size())) return fail("cannot be read");
    std::size_t end = std::string::npos;
    // Searches backwards, so the last match wins. The first index tried is buf.size() - 22, the
    // last place a full record fits, which keeps the field reads below inside buf; for a file of
    // just 22 bytes it is 0.
    for (std::size_t i = buf.size() - kEndSize + 1; i-- > 0;)
        if (u32(&buf[i]) == kEndSig) {
            end = i;
            break;
        }
    if (end == std::string::npos) return fail("not a zip archive (no end record)");
    const unsigned char* e = &buf[end];
    const std::uint16_t count = u16(e + 10);
    const std::uint32_t dirSize = u32(e + 12), dirOffset = u32(e + 16);
    if (u16(e + 4) != 0 || u16(e + 6) != 0 || u16(e + 8) != count)
        return fail("archives in several parts are not read");
    if (dirOffset == 0xFFFFFFFFu || count == 0xFFFF) return fail("zip64 archives are not read");
    // Summed in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32. Passing this
    // also bounds the allocation below by the stream's size.
    if (static_cast<std::uint64_t>(dirOffset) + dirSize > size)
        return fail("the directory lies past the end");

    std::vector<unsigned char> dir(dirSize);
    if (!stream->readAt(dirOffset, dir.data(), dir.size())) return fail("the directory cannot be read");
    auto archive = std::unique_ptr<ArchiveSource>(new ArchiveSource);
    std::size_t at = 0;
    for (std::uint16_t k = 0; k < count; ++k) {
        // Tested before any field is read, so the whole fixed part of the entry lies inside dir.
        // An earlier entry whose lengths ran past the end is caught here too.
        if (at + kDirSize > dir.size() || u32(&dir[at]) != kDirSig)
            return fail("directory entry " + std::to_string(k + 1) + " is damaged");
        const unsigned char* d = &dir[at];
        Entry en;
        en.flags = u16(d + 8);
        en.method = u16(d + 10);
        en.crc = u32(d + 16);
        en.packedSize = u32(d + 20);
        en.size = u32(d + 24);
        const std::size_t nameLen = u16(d + 28), extraLen = u16(d + 30), commentLen = u16(d + 32);
        en.headerOffset = u32(d + 42);
        if (at + kDirSize + nameLen > dir.size())
            return fail("directory entry " + std::to_string(k + 1) + " is damaged");
        en.name.assign(reinterpret_cast<const char*>(d + kDirSize), nameLen);
        at += kDirSize + nameLen + extraLen + commentLen;
        if (!en.name.empty() && en.name.back() == '/') continue;  // a folder
        archive->entries_.push_back(std::move(en));
    }
    archive->stream_ = std::move(stream);
    archive->label_ = "archive " + label;
    return archive;
}

// A linear search in archive order: of two entries with the same name the first is used. The
// pointer is into entries_, which is not changed after open().
const ArchiveSource::Entry* ArchiveSource::find(std::string_view path) const {
    for (const Entry& e : entries_)
        if (e.name == path) return &e;
    return nullptr;
}

bool ArchiveSource::exists(std::string_view path) const {
    return validContentPath(path) && find(path);
}

std::vector<std::string> ArchiveSource::names() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.push_back(e.name);
    return out;
}

// Looks the entry up, reads its packed bytes, unpacks them if needed and compares the CRC. out is
// written before the last checks, so its contents count only when the result is true.
bool ArchiveSource::read(std::string_view path, std::string& out, std::string& error) {
    const std::string label = "content/" + std::string(path) + " (" + label_ + ")";
    auto fail = [&](const char* why) {
        error = label + ": " + why;
        return false;
    };
    if (!validContentPath(path)) return fail("not a content path");
    const Entry* e = find(path);
    if (!e) return fail("not in the archive");
    if (e->flags & 1u) return fail("encrypted entries are not read");
    if (e->method != 0 && e->method != 8) return fail("packed with a method other than store or deflate");
    if (e->size > kMaxEntrySize || e->packedSize > kMaxEntrySize) return fail("too large");
    unsigned char local[kLocalSize];
    if (!stream_->readAt(e->headerOffset, local, sizeof local) || u32(local) != kLocalSig)
        return fail("its header is damaged");
    // The data starts after the local header's own name and extra field, whose lengths are read
    // from that header because the extra field may differ from the directory's copy. A header at
    // 100 with a 10-byte name and 4 extra bytes puts the data at 144.
    const std::uint64_t dataAt =
        std::uint64_t{e->headerOffset} + kLocalSize + u16(local + 26) + u16(local + 28);
    std::string packed(e->packedSize, '\0');
    if (!stream_->readAt(dataAt, packed.data(), packed.size())) return fail("is cut short");
    if (e->method == 0) {
        if (e->packedSize != e->size) return fail("stored with two different sizes");
        out = std::move(packed);
    } else {
        out.assign(e->size, '\0');
        z_stream z{};
        // Negative window bits mean raw deflate with no zlib header or trailer, which is how zip
        // stores it.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail("cannot be unpacked (no memory)");
        z.next_in = reinterpret_cast<Bytef*>(packed.data());
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        // One call is enough, as out already has the full unpacked size. Data that would unpack to
        // more never reaches Z_STREAM_END, and data that unpacks to less fails the total_out test.
        const int rc = inflate(&z, Z_FINISH);
        const bool whole = rc == Z_STREAM_END && z.total_out == e->size;
        inflateEnd(&z);
        if (!whole) return fail("does not unpack to its size");
    }
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())));
    if (crc != e->crc) return fail("is damaged (checksum mismatch)");
    return true;
}

// ---- the application's content ------------------------------------------------

std::unique_ptr<ContentSource> openContent(const std::string& path, std::string& error,
                                           const StreamOpener& opener) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::make_unique<FolderSource>(path);
    if (!std::filesystem::exists(path, ec)) {
        // A phone's assets are no files on disk: let the opener try.
        if (opener == nullptr) {
            error = path + ": no such folder or archive";
            return nullptr;
        }
    }
    std::unique_ptr<ByteStream> stream = opener(path, error);
    if (!stream) return nullptr;
    return ArchiveSource::open(std::move(stream), path, error);
}

std::string executableDirectory() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string contentPathBeside(const std::string& exeDir) {
    namespace fs = std::filesystem;
    const fs::path dir = exeDir.empty() ? fs::path(".") : fs::path(exeDir);
    // Beside the binary (a build tree links its content there), then in an
    // installed tree's share folder; a folder before an archive.
    const fs::path candidates[] = {dir / "content", dir / "content.zip",
                                   dir / ".." / "share" / "vantorax" / "content",
                                   dir / ".." / "share" / "vantorax" / "content.zip"};
    std::error_code ec;
    // The canonical form drops the "..": a binary in /opt/app/bin with nothing beside it gets
    // /opt/app/share/vantorax/content.
    for (const fs::path& c : candidates)
        if (fs::exists(c, ec)) return fs::weakly_canonical(c, ec).string();
    return (dir / "content").string();
}

std::string defaultContentPath() {
    if (const char* env = std::getenv("VANTORAX_CONTENT"); env && *env) return env;
    return contentPathBeside(executableDirectory());
}

// Builds the default on the first call that finds no source set. The reference lasts only until
// setContent() replaces that source.
ContentSource& content() {
    std::unique_ptr<ContentSource>& c = current();
    if (!c) c = std::make_unique<FolderSource>(defaultContentPath());
    return *c;
}

// Destroys the previous source and, for an archive, its stream. After a null source the next
// content() call builds the default again.
void setContent(std::unique_ptr<ContentSource> source) {
    current() = std::move(source);
}

}  // namespace vx
