// Converting a string in place between the zero-terminated form of the
// plug-in's buffers and the length-prefixed form of the Toolbox.
#include <cstring>

#include "harness/util/Strings.h"

namespace {

constexpr size_t kLongestPString = 255;

}  // namespace

void ConvertPStringToCString(unsigned char* buffer) {
  if (!buffer) return;
  size_t length = buffer[0];
  std::memmove(buffer, buffer + 1, length);
  buffer[length] = 0;
}

void ConvertCStringToPString(char* buffer) {
  if (!buffer) return;
  // A longer string keeps its first 255 characters.
  size_t length = strnlen(buffer, kLongestPString);
  std::memmove(buffer + 1, buffer, length);
  buffer[0] = char(uint8_t(length));
}
