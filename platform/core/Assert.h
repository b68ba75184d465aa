// HF_ASSERT(cond, "message"): an invariant check that stays on in every build type.
//
// A broken invariant throws InvariantError naming the condition, the message and the place: a test that
// breaks one fails with that text, and each executable's top-level guard turns it into a message and
// exit code 1. Use it for the program's own invariants, never for outside input (that gets a Result).
#pragma once

#include <stdexcept>
#include <string>

namespace hf {

/// A broken invariant: a fault in the program, not in its input.
class InvariantError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// Throws the InvariantError of a failed HF_ASSERT.
[[noreturn]] inline void AssertFailed(const char* condition, const char* message, const char* file, int line) {
  throw InvariantError(std::string(file) + ":" + std::to_string(line) + ": invariant broken: " + message + " (" +
                       condition + ")");
}

}  // namespace hf

#define HF_ASSERT(cond, message) ((cond) ? void(0) : ::hf::AssertFailed(#cond, message, __FILE__, __LINE__))
