#pragma once
// OpenGL 3.3 core declarations for the shell, and small helpers for shaders and
// buffers. The system libGL exports the core entry points (GL_GLEXT_PROTOTYPES
// comes from the build). Everything here runs on the thread that owns the
// context (the main thread).

#include <string>

#include <GL/glcorearb.h>

namespace vx::shell {

// Compiles and links a program; false with the driver's log in `error`.
bool buildProgram(const char* name, const char* vertexSrc, const char* fragmentSrc, GLuint& program,
                  std::string& error);

// A texture with linear filtering and clamped edges, from tightly packed pixels.
GLuint makeTexture(int w, int h, GLenum internalFormat, GLenum format, const void* pixels, bool mipmaps);

}  // namespace vx::shell
