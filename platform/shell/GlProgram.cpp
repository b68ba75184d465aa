/*
 * Compiles a vertex and a fragment shader and links them into one program, returning either its GL
 * name, which the caller then owns, or an error with the driver's log. A failed step deletes what
 * was made before it, so an error leaves no shader or program behind.
 */
#include "platform/shell/GlProgram.h"

namespace hf {

namespace {

Result<GLuint> Compile(const char* name, GLenum type, const char* source) {
  const GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    return Error{std::string(name) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                 " shader does not compile: " + log};
  }
  return s;
}

}  // namespace

Result<GLuint> LinkProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
  auto vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  if (!vs) return Error{vs.error()};
  auto fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  if (!fs) {
    glDeleteShader(vs.value());
    return Error{fs.error()};
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs.value());
  glAttachShader(p, fs.value());
  glLinkProgram(p);
  // An attached shader is just marked for deletion here and goes when the program does, so the
  // linked program owns both.
  glDeleteShader(vs.value());
  glDeleteShader(fs.value());
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    return Error{std::string(name) + " program does not link: " + log};
  }
  return p;
}

}  // namespace hf
