// Messages quote file names and bytes from the user's files; these are made
// safe to print before they reach the terminal.
#include <cstdio>

#include "host/Host.h"

std::string HostPrintableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x20 && c != 0x7F) {
      out += char(c);
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    out += escaped;
  }
  return out;
}
