/*
 * Splits a size into digits and a unit, turns the unit into a multiplier and refuses a product too
 * large for a long.
 */
#include "host/cli/Sizes.h"

#include <cctype>
#include <climits>

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool ParseByteSize(const std::string& text, long* bytes) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') digits++;
  // At most 18 digits stay below a 64-bit long's limit, so stol can't throw for range.
  if (digits == 0 || digits > 18) return false;
  long value = std::stol(text.substr(0, digits));
  const std::string unit = Lower(text.substr(digits));
  static const char kPrefixes[] = "kmgt";
  long multiplier = 1;
  if (!unit.empty()) {
    size_t power = std::string(kPrefixes).find(unit[0]);
    if (power == std::string::npos) return false;
    std::string rest = unit.substr(1);
    long base = rest == "" || rest == "ib" ? 1024 : rest == "b" ? 1000 : 0;
    if (base == 0) return false;
    // The prefix's place sets the power: "64M" has power 1, so 1024 is multiplied in twice and 64
    // becomes 67108864.
    for (size_t i = 0; i <= power; i++) multiplier *= base;
  }
  // Dividing the limit tests the product without overflowing.
  if (value > LONG_MAX / multiplier) return false;
  *bytes = value * multiplier;
  return true;
}
