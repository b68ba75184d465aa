/*
 * Filters log lines by level, copies them to stderr if wanted and keeps the latest in one shared
 * buffer that the query functions search.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <deque>

namespace hf::Log {
namespace {

constexpr size_t kBufferLines = 4096;

struct State {
  std::deque<LogLine> lines;
  ELogLevel level = ELogLevel::Info;
  bool toStderr = true;
};

// Built on first use, so logging works even during static initialisation.
State& S() {
  static State s;
  return s;
}

const char* Name(ELogLevel l) {
  switch (l) {
    case ELogLevel::Debug: return "debug";
    case ELogLevel::Info: return "info";
    case ELogLevel::Warning: return "warning";
    case ELogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

void Write(ELogLevel level, std::string_view text) {
  State& s = S();
  // A dropped line reaches neither stderr nor the buffer, so Contains cannot find it.
  if (level < s.level) return;
  // The explicit length is needed because a string_view need not end in a null.
  if (s.toStderr) std::fprintf(stderr, "[%s] %.*s\n", Name(level), int(text.size()), text.data());
  s.lines.push_back({level, std::string(text)});
  if (s.lines.size() > kBufferLines) s.lines.pop_front();
}

void SetLevel(ELogLevel level) { S().level = level; }
ELogLevel GetLevel() { return S().level; }
void SetStderr(bool on) { S().toStderr = on; }
std::vector<LogLine> Lines() { return {S().lines.begin(), S().lines.end()}; }
bool Contains(std::string_view needle) {
  for (const LogLine& l : S().lines)
    if (l.text.find(needle) != std::string::npos) return true;
  return false;
}
void Clear() { S().lines.clear(); }

}  // namespace hf::Log
