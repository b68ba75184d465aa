// The process's request to quit: set by SIGINT or SIGTERM (or by code, e.g. a window's close button)
// and polled by the frame loop, which finishes the frame, runs the game's quit step and exits 0.
//
// The signal handler only stores the signal's number in a lock-free atomic, so it is signal-safe. The
// handlers are installed once-only (SA_RESETHAND): a second Ctrl-C while the game is still quitting ends
// the process at once, which loses nothing because the save files are replaced whole by rename.
#pragma once

namespace hf::QuitRequest {

/// Installs the SIGINT and SIGTERM handlers; true when both are in place.
bool InstallSignalHandlers();
/// True once a quit was asked for (a signal arrived or Request was called).
bool Requested();
/// Asks the loop to quit after the current frame (e.g. the window was closed). Signal-safe.
void Request();
/// The signal that asked to quit, 0 when none did (Request or nothing).
int Signal();
/// Forgets a request (a new game loop in the same process, tests).
void Clear();

}  // namespace hf::QuitRequest
