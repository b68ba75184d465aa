// Small OpenGL helpers: compiling and linking a program, with the driver's log on failure.
#pragma once

#include <epoxy/gl.h>

#include <string>

#include "platform/core/Result.h"

namespace hf {

/// Links a program from vertex and fragment sources; the error carries the compiler's log.
Result<GLuint> LinkProgram(const char* name, const char* vertexSource, const char* fragmentSource);

}  // namespace hf
