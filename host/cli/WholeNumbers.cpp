/*
 * Checks the characters first, since strtoll alone would accept leading blanks, a plus sign and
 * trailing text.
 */
#include "host/cli/WholeNumbers.h"

#include <cerrno>
#include <cstdlib>

bool ParseWholeNumber(const std::string& text, int32_t* value) {
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  // Both "" and a lone "-" end here.
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); i++)
    if (text[i] < '0' || text[i] > '9') return false;
  // strtoll sets errno only on failure, so an old ERANGE must be cleared.
  errno = 0;
  long long parsed = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = int32_t(parsed);
  return true;
}
