/*
 * Compiles and links shader programs and creates 2D textures for the current context kind. That
 * kind is one shared value: setGlKind() has to run before buildProgram(), because compile() picks
 * the shader prelude from it on each call. A failed build returns false with a message that names
 * the program and the stage.
 */
#include "app/Gl.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace vx::shell {

namespace {

GlKind g_kind = GlKind::Core33;

constexpr const char* kCorePrelude = "#version 330 core\n#line 1\n";
// ES has no default precision for floats in fragment shaders, nor for shadow samplers, so shaders
// using them without a qualifier would not compile without these lines.
constexpr const char* kEsPrelude =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp sampler2DShadow;\n"
    "#line 1\n";

bool compile(GLenum kind, const char* src, GLuint& out, std::string& error) {
    std::string_view text(src);
    // For blank text find_first_not_of returns npos; min() cuts that to the text's length, so the
    // view just becomes empty.
    text.remove_prefix(std::min(text.size(), text.find_first_not_of(" \t\r\n")));
    if (text.starts_with("#version")) {
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader: starts with its own #version line (the prelude of the context kind gives it)";
        out = 0;
        return false;
    }
    out = glCreateShader(kind);
    const char* parts[2] = {shaderPrelude(g_kind), src};
    glShaderSource(out, 2, parts, nullptr);
    glCompileShader(out);
    GLint ok = 0;
    glGetShaderiv(out, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    GLint len = 0;
    glGetShaderiv(out, GL_INFO_LOG_LENGTH, &len);
    // The reported length includes the terminator and is 0 when there is no log; at least one
    // zeroed byte keeps log.data() a valid string.
    std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(out, len, nullptr, log.data());
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(out);
    out = 0;
    return false;
}

}  // namespace

GlKind glKind() {
    return g_kind;
}

void setGlKind(GlKind kind) {
    g_kind = kind;
}

const char* glKindName(GlKind kind) {
    return kind == GlKind::Es30 ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
}

const char* shaderPrelude(GlKind kind) {
    return kind == GlKind::Es30 ? kEsPrelude : kCorePrelude;
}

bool buildProgram(const char* name, const char* vertexSrc, const char* fragmentSrc, GLuint& program,
                  std::string& error) {
    GLuint vs = 0, fs = 0;
    if (!compile(GL_VERTEX_SHADER, vertexSrc, vs, error) ||
        !compile(GL_FRAGMENT_SHADER, fragmentSrc, fs, error)) {
        // compile() leaves 0 in its output on failure, so only a vertex shader that did compile is
        // left to delete. `program` keeps its old value on this path.
        if (vs) glDeleteShader(vs);
        error = std::string(name) + ": " + error;
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return true;
    GLint len = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
    glGetProgramInfoLog(program, len, nullptr, log.data());
    error = std::string(name) + ": link: " + log.data();
    glDeleteProgram(program);
    program = 0;
    return false;
}

GLuint makeTexture(int w, int h, GLenum internalFormat, GLenum format, const void* pixels, bool mipmaps) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default alignment of 4 expects padded rows: a GL_R8 image 30 wide would be read at 32
    // bytes a row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    // GL's default minifying filter needs mipmaps, so a texture without them must be set to
    // GL_LINEAR or it counts as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return tex;
}

}  // namespace vx::shell
