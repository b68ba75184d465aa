/*
 * Loads and saves the window's settings as a small JSON object. Loading is all or nothing: one bad
 * known member rejects the file, which is then renamed aside so that a later save cannot overwrite
 * it. Saving writes the members in the form that loading accepts.
 */
#include "platform/shell/Settings.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"

namespace hf {

namespace {

constexpr int kMaxWindowSide = 16384;

/// Reads the members; the text of the first problem, or empty.
std::string Parse(const std::vector<uint8_t>& bytes, Settings& out) {
  // The final false turns exceptions off, so bad syntax comes back as a discarded value.
  const nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) return "not valid JSON";
  if (!j.is_object()) return "not a JSON object";
  // Filled apart from `out`, so an error halfway through leaves the caller's settings untouched.
  Settings s;
  for (const auto& [key, value] : j.items()) {
    if (key == "volume") {
      if (!value.is_number() || !std::isfinite(value.get<double>())) return "volume is not a number";
      // Out-of-range volume is pulled in, not refused: 1.7 loads as 1, while a window side of 200
      // rejects the file.
      s.volume = std::clamp(value.get<float>(), 0.0f, 1.0f);
    } else if (key == "fullScreen") {
      if (!value.is_boolean()) return "fullScreen is not true or false";
      s.fullScreen = value.get<bool>();
    } else if (key == "windowWidth" || key == "windowHeight") {
      // Compared as 64-bit before narrowing to int; otherwise 4294967616 could wrap round to a
      // valid-looking 320.
      if (!value.is_number_integer() || value.get<int64_t>() < 320 || value.get<int64_t>() > kMaxWindowSide)
        return key + " is not a whole number from 320 to 16384";
      (key == "windowWidth" ? s.windowWidth : s.windowHeight) = value.get<int>();
    }
    // Other members are left for newer versions of the game.
  }
  out = s;
  return {};
}

}  // namespace

Settings Settings::Load(const std::filesystem::path& path, std::string* problem) {
  Settings s;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return s;
  auto bytes = ReadWholeFile(path);
  std::string why = bytes ? Parse(bytes.value(), s) : bytes.error();
  if (why.empty()) return s;
  // Keep the damaged file under a new name beside it, then play with the defaults.
  const std::string stem = path.string() + ".damaged-" + std::to_string(std::time(nullptr));
  std::filesystem::path aside = stem;
  // A rename may replace an existing file, so a free name is found first to keep earlier damaged
  // copies.
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = stem + "-" + std::to_string(n);
  std::filesystem::rename(path, aside, ec);
  // `ec` now holds the result of the rename, which picks the ending of the message.
  const std::string line = "settings: " + path.string() + ": " + why + "; using the defaults" +
                           (ec ? " (the file is left where it is)" : ", the file is kept as " + aside.string());
  Log::Warning(line);
  if (problem) *problem = line;
  return Settings{};
}

Status Settings::Save(const std::filesystem::path& path) const {
  nlohmann::json j;
  // Rounded to hundredths, so 0.337 is stored as about 0.34.
  j["volume"] = std::round(volume * 100.0f) / 100.0f;
  j["fullScreen"] = fullScreen;
  j["windowWidth"] = windowWidth;
  j["windowHeight"] = windowHeight;
  const std::string text = j.dump(2) + "\n";
  return WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace hf
