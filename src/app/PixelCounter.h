#pragma once
// Counts the fragments that pass the depth test between begin() and end()
// (the pixels a pass shaded), read a frame late so the count never waits on
// the renderer. Desktop OpenGL only: on OpenGL ES, which has no such query,
// the count reads -1. Main thread, GL context current.

#include "app/Gl.h"

namespace vx::shell {

class PixelCounter {
public:
    void init();
    void release();
    void begin();
    void end();
    // The count of the last finished frame; -1 when none is known.
    long last() const { return last_; }

private:
    GLuint queries_[2] = {0, 0};
    int frame_ = 0;
    bool open_ = false, available_ = false;
    long last_ = -1;
};

}  // namespace vx::shell
