#pragma once
// Content (levels, configuration, art data) is read through one file layer:
// a folder on the desktop, an archive where the files are packed (an Android
// APK's assets hold content.zip). Paths are relative to the content root, with
// '/' between parts ("levels/mode1.json"); absolute paths and ".." are refused.
// Reach the running application's content with vx::content(). Main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Random-access bytes of one file (a plain file, or SDL_RWops in the shell,
// which on Android reads an asset out of the APK).
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly n bytes at offset; false when they are not all there.
    virtual bool readAt(std::uint64_t offset, void* out, std::size_t n) = 0;
};

// A plain file as a stream; nullptr with `error` when it cannot be opened.
std::unique_ptr<ByteStream> openFileStream(const std::string& path, std::string& error);

class ContentSource {
public:
    virtual ~ContentSource() = default;
    // The whole file; false with a message naming the file.
    virtual bool read(std::string_view path, std::string& out, std::string& error) = 0;
    virtual bool exists(std::string_view path) const = 0;
    // Every file's path (a recording keeps a digest of the content).
    virtual std::vector<std::string> names() const = 0;
    // "folder /path" or "archive /path/content.zip", for messages.
    virtual const std::string& describe() const = 0;
};

// Files under a folder.
class FolderSource final : public ContentSource {
public:
    explicit FolderSource(std::string root);
    bool read(std::string_view path, std::string& out, std::string& error) override;
    bool exists(std::string_view path) const override;
    std::vector<std::string> names() const override;
    const std::string& describe() const override { return label_; }

private:
    std::string root_, label_;
};

// A zip archive (stored or deflated entries, as zip tools, CMake's
// `-E tar --format=zip` and APK packaging write them; no zip64, no encryption).
// Entries are checked against their CRC when read.
class ArchiveSource final : public ContentSource {
public:
    // Reads the archive's directory; nullptr with `error` for a stream that is
    // not a readable zip archive. `label` names it in messages.
    static std::unique_ptr<ArchiveSource> open(std::unique_ptr<ByteStream> stream, std::string label,
                                               std::string& error);
    bool read(std::string_view path, std::string& out, std::string& error) override;
    bool exists(std::string_view path) const override;
    const std::string& describe() const override { return label_; }
    // Entry names (files only), in archive order.
    std::vector<std::string> names() const override;

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0, packedSize = 0, size = 0, headerOffset = 0;
        std::uint16_t method = 0, flags = 0;
    };
    const Entry* find(std::string_view path) const;

    std::unique_ptr<ByteStream> stream_;
    std::vector<Entry> entries_;
    std::string label_;
};

// Whether a content path is acceptable (relative, no "..", no empty parts).
bool validContentPath(std::string_view path);

// How the application opens a file that holds an archive (plain files by
// default; the shell opens it through SDL_RWops).
using StreamOpener = std::function<std::unique_ptr<ByteStream>(const std::string& path, std::string& error)>;

// A folder, or an archive file (the path names a regular file), as a source.
std::unique_ptr<ContentSource> openContent(const std::string& path, std::string& error,
                                           const StreamOpener& opener = openFileStream);

// The running application's content: set by the launch (GameRuntime); until
// then the default below.
ContentSource& content();
void setContent(std::unique_ptr<ContentSource> source);
// The default: $VANTORAX_CONTENT when set, else the content found beside the
// running binary (contentPathBeside), so a moved or installed binary finds its own.
std::string defaultContentPath();
// The folder the running binary is in; empty when it cannot be told.
std::string executableDirectory();
// The content for a binary in `exeDir` (empty: the working folder): the first
// that exists of exeDir/content, exeDir/content.zip,
// exeDir/../share/vantorax/content and .../content.zip; exeDir/content when
// none does (opening it then names that place in its error).
std::string contentPathBeside(const std::string& exeDir);

}  // namespace vx
