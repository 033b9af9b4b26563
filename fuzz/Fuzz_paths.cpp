// The colon-path mapping both ways on arbitrary text: results are terminated
// within their buffers, and a POSIX path turned into a colon path and back is
// the same path.
#include <cstdint>
#include <cstring>
#include <string>

#include "toolbox/core/FSSpecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;
  char posix[1024], colon[1024];
  if (TBPOSIXPathFromColon(text.c_str(), posix, sizeof posix) && std::strlen(posix) >= sizeof posix) __builtin_trap();
  if (!text.empty() && text[0] == '/' && text.find("//") == std::string::npos &&
      (text.size() == 1 || text.back() != '/') && text.find("/./") == std::string::npos &&
      text.find("/.") == std::string::npos && TBColonPathFromPOSIX(text.c_str(), colon, sizeof colon)) {
    if (std::strlen(colon) >= sizeof colon) __builtin_trap();
    if (TBPOSIXPathFromColon(colon, posix, sizeof posix) && text != posix) __builtin_trap();
  }
  return 0;
}
