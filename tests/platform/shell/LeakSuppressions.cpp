// Leaks LeakSanitizer finds inside the GL driver, the X libraries and SDL themselves (allocations they
// keep for the process's life); the project's own code is never suppressed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa.so\n"
         "leak:libGL.so\n"
         "leak:libGLX.so\n"
         "leak:libGLdispatch.so\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libSDL2\n"
         "leak:libdbus-1.so\n"
         "leak:libglapi.so\n"
         "leak:libepoxy.so\n";
}
