// Small OpenGL helpers: compiling and linking a program, with the driver's log on failure.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <string>

#include "platform/core/Result.h"

namespace hf {

/// Links a program from vertex and fragment sources; the error carries the compiler's log.
Result<GLuint> LinkProgram(const char* name, const char* vertexSource, const char* fragmentSource);

/// Enables attribute `index` of the bound vertex array: `count` components of `type` at `offset` in a vertex of
/// `stride` bytes in the bound array buffer.
inline void VertexAttrib(GLuint index, GLint count, GLenum type, GLboolean normalized, GLsizei stride,
                         size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, count, type, normalized, stride, reinterpret_cast<void*>(offset));
}

}  // namespace hf
