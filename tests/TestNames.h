// Readable, stable names for parameterised test cases: GoogleTest accepts only letters, digits and '_'.
#pragma once

#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

namespace hf::test {

/// "top level not an object" -> "TopLevelNotAnObject", "swordClash" -> "SwordClash".
inline std::string CaseName(std::string_view text) {
  std::string name;
  bool upper = true;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name.empty() ? std::string("Unnamed") : name;
}

/// A number for a case name, to `decimals` places with '_' for the point: 0.28 -> "0_28", 60 -> "60".
inline std::string NumberName(double value, int decimals = 2) {
  const double scale = std::pow(10.0, decimals);
  long long scaled = std::llround(std::fabs(value) * scale);
  std::string digits = std::to_string(scaled / (long long)scale);
  long long fraction = scaled % (long long)scale;
  if (fraction != 0) {
    std::string f = std::to_string(fraction);
    f.insert(f.begin(), size_t(decimals) - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    digits += "_" + f;
  }
  return (value < 0 ? "Minus" : "") + digits;
}

}  // namespace hf::test
