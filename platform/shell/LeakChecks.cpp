#include "platform/shell/LeakChecks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

// Allocations the GL driver, the X libraries, SDL and the system's device and bus libraries keep until
// the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa.so\n"
         "leak:libGL.so\n"
         "leak:libGLX.so\n"
         "leak:libEGL.so\n"
         "leak:libEGL_mesa.so\n"
         "leak:libGLdispatch.so\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libSDL2\n"
         "leak:libdbus-1.so\n"
         "leak:libudev.so\n"
         "leak:libglapi.so\n"
         "leak:libepoxy.so\n";
}

// GCC 12's sanitizer runtime reads a dynamically loaded library's TLS block (the GL driver's) as an older
// glibc's header when it happens to sit at one offset in a page, and the leak checker's thread tracer then
// crashes at exit now and then ("Tracer caught signal 11") with no leak found. Not intercepting
// __tls_get_addr avoids that misreading; ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace hf {

void KeepLoadedLibrariesForLeakReports() {
#if defined(__SANITIZE_ADDRESS__)
  // A library unloaded before the leak check (the GL driver when its context goes, libudev when SDL's
  // controller support stops) leaves its allocations without a name to suppress them by.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0] != '\0')
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

}  // namespace hf
