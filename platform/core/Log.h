// The engine log: levelled lines to stderr and to an in-memory buffer that tests read.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace hf {

enum class ELogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

struct LogLine {
  ELogLevel level;
  std::string text;
};

namespace Log {

/// Writes one line at `level`.
void Write(ELogLevel level, std::string_view text);
/// Lines below this level are dropped (default Info).
void SetLevel(ELogLevel level);
ELogLevel GetLevel();
/// Turns the stderr copy on or off (the buffer always records).
void SetStderr(bool on);
/// The most recent lines (the buffer keeps the last 4096).
std::vector<LogLine> Lines();
/// True if any buffered line contains `needle`.
bool Contains(std::string_view needle);
void Clear();

template <class... Args>
std::string Format(const Args&... args) {
  std::ostringstream s;
  (s << ... << args);
  return s.str();
}

template <class... Args>
void Debug(const Args&... args) { Write(ELogLevel::Debug, Format(args...)); }
template <class... Args>
void Info(const Args&... args) { Write(ELogLevel::Info, Format(args...)); }
template <class... Args>
void Warning(const Args&... args) { Write(ELogLevel::Warning, Format(args...)); }
template <class... Args>
void Error(const Args&... args) { Write(ELogLevel::Error, Format(args...)); }

}  // namespace Log
}  // namespace hf
