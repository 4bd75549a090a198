#pragma once
// OpenGL declarations for the shell, the kind of context it draws on, and small
// helpers for shaders and buffers. The renderer uses the calls that desktop
// OpenGL 3.3 core and OpenGL ES 3.0 have in common, so one set of code and
// shaders serves both; the system libGL exports the entry points
// (GL_GLEXT_PROTOTYPES comes from the build) and dispatches them to the current
// context of either kind. Everything here runs on the thread that owns the
// context (the main thread).

#include <string>

// A phone's build (and the header check, VX_GLES_HEADERS) compiles against the
// ES 3.0 headers: what builds there uses no desktop-only call.
#if defined(__ANDROID__) || defined(VX_GLES_HEADERS)
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>
#endif

namespace vx::shell {

// The two context kinds the shell can draw on: the desktop's OpenGL 3.3 core
// profile and a phone's OpenGL ES 3.0 (or later).
enum class GlKind { Core33, Es30 };

// The kind of the current context: set by the window when it makes one
// (Core33 until then).
GlKind glKind();
void setGlKind(GlKind kind);
const char* glKindName(GlKind kind);  // "OpenGL 3.3 core", "OpenGL ES 3.0"

// What goes before every shader's own text on a context kind: the #version line
// and, on ES, the default precisions (high: phones' ES 3.0 has it in fragment
// shaders too). Shader texts start without a #version line of their own.
const char* shaderPrelude(GlKind kind);

// Compiles (prelude of the current kind + text) and links a program; false with
// the driver's log in `error`. Line numbers in the log are those of the text.
bool buildProgram(const char* name, const char* vertexSrc, const char* fragmentSrc, GLuint& program,
                  std::string& error);

// A texture with linear filtering and clamped edges, from tightly packed pixels.
// `internalFormat` is a sized format (GL_RGBA8, GL_R8: ES takes no unsized ones).
GLuint makeTexture(int w, int h, GLenum internalFormat, GLenum format, const void* pixels, bool mipmaps);

}  // namespace vx::shell
