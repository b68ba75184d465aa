/*
 * One atomic int carries the request from the signal handler or from code to whoever polls it. A
 * later signal overwrites what is there, while a request from code only fills an empty flag.
 */
#include "platform/core/QuitRequest.h"

#include <atomic>
#include <algorithm>
#include <csignal>

namespace hf::QuitRequest {

namespace {

/// -1: no request; 0: asked by code; otherwise the signal's number.
std::atomic<int> gRequest{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void OnQuitSignal(int signal) { gRequest.store(signal, std::memory_order_relaxed); }

}  // namespace

bool InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  const bool interrupt = ::sigaction(SIGINT, &action, nullptr) == 0;
  const bool terminate = ::sigaction(SIGTERM, &action, nullptr) == 0;
  return interrupt && terminate;
}

bool Requested() { return gRequest.load(std::memory_order_relaxed) >= 0; }

void Request() {
  int none = -1;
  // Replaces only -1, so a signal's number already stored survives and Signal still reports it.
  gRequest.compare_exchange_strong(none, 0, std::memory_order_relaxed);
}

// Both -1 and 0 come out as 0; only Requested tells them apart.
int Signal() { return std::max(gRequest.load(std::memory_order_relaxed), 0); }

void Clear() { gRequest.store(-1, std::memory_order_relaxed); }

}  // namespace hf::QuitRequest
