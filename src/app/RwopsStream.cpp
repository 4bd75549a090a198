/*
 * Opens a file through SDL and serves bounded reads at given offsets from it; the stream object
 * takes over the open handle once the size is known and closes it when destroyed.
 */
#include "app/RwopsStream.h"

#include <SDL.h>

namespace vx::shell {

namespace {

class RwopsStream final : public ByteStream {
public:
    RwopsStream(SDL_RWops* rw, std::uint64_t size) : rw_(rw), size_(size) {}
    ~RwopsStream() override { SDL_RWclose(rw_); }
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void* out, std::size_t n) override {
        // Subtracting instead of adding keeps a huge offset from wrapping: with size 100, offset
        // 90 and n 20, 20 > 10 fails before any seek.
        if (offset > size_ || n > size_ - offset) return false;
        if (SDL_RWseek(rw_, static_cast<Sint64>(offset), RW_SEEK_SET) < 0) return false;
        return SDL_RWread(rw_, out, 1, n) == n;
    }

private:
    SDL_RWops* rw_;
    std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ByteStream> openRwopsStream(const std::string& path, std::string& error) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        error = path + ": cannot be opened (" + SDL_GetError() + ")";
        return nullptr;
    }
    const Sint64 size = SDL_RWsize(rw);
    if (size < 0) {
        error = path + ": its size cannot be read";
        SDL_RWclose(rw);
        return nullptr;
    }
    return std::make_unique<RwopsStream>(rw, static_cast<std::uint64_t>(size));
}

}  // namespace vx::shell
