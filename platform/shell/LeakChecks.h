// Leak reports in sanitizer builds that name the GL driver and the system libraries instead of an
// unknown module: libraries they load and unload at will are kept loaded, and what those libraries keep
// for the process's life is suppressed (the project's own code never is).
#pragma once

namespace hf {

/// Keeps every library loaded now loaded until the process ends (sanitizer builds; nothing otherwise).
void KeepLoadedLibrariesForLeakReports();

}  // namespace hf
