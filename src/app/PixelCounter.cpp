#include "app/PixelCounter.h"

#include <string_view>

namespace vx::shell {

namespace {
// Desktop OpenGL's query; OpenGL ES headers do not name it (and it is not used there).
#ifdef GL_SAMPLES_PASSED
constexpr GLenum kSamplesPassed = GL_SAMPLES_PASSED;
#else
constexpr GLenum kSamplesPassed = 0x8914;
#endif
}  // namespace

void PixelCounter::init() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    available_ = version && std::string_view(version).find("OpenGL ES") == std::string_view::npos;
    if (available_) glGenQueries(2, queries_);
    while (glGetError() != GL_NO_ERROR) {
    }
}

void PixelCounter::release() {
    if (queries_[0]) glDeleteQueries(2, queries_);
    queries_[0] = queries_[1] = 0;
    available_ = open_ = false;
    frame_ = 0;
    last_ = -1;
}

void PixelCounter::begin() {
    if (!available_ || open_) return;
    // The query of the frame before last has had a whole frame to finish.
    const GLuint q = queries_[frame_ & 1];
    if (frame_ >= 2) {
        GLuint ready = 0;
        glGetQueryObjectuiv(q, GL_QUERY_RESULT_AVAILABLE, &ready);
        if (ready) {
            GLuint n = 0;
            glGetQueryObjectuiv(q, GL_QUERY_RESULT, &n);
            last_ = static_cast<long>(n);
        }
    }
    glBeginQuery(kSamplesPassed, q);
    open_ = true;
}

void PixelCounter::end() {
    if (!open_) return;
    glEndQuery(kSamplesPassed);
    open_ = false;
    ++frame_;
}

}  // namespace vx::shell
