// Bounded copies and joins of zero-terminated and length-prefixed strings
// into caller buffers. A null string reads as empty; a null destination
// takes nothing.
#include <cstring>

#include "harness/util/Strings.h"

namespace {

constexpr size_t kLongestPString = 255;
const char kEmptyCString[] = "";
const unsigned char kEmptyPString[] = {0};

}  // namespace

void DuplicateCString(const char* source, char* destination, int32_t size) {
  if (!destination || size < 1) return;
  if (!source) {
    destination[0] = 0;
    return;
  }
  // Never reads past size bytes of the source, so an unterminated record
  // (a preferences string entry, say) is cut rather than overrun.
  size_t length = strnlen(source, size_t(size));
  if (length >= size_t(size)) length = size_t(size) - 1;
  std::memmove(destination, source, length);
  destination[length] = 0;
}

void DuplicatePString(ConstStr255Param source, StringPtr destination) {
  if (!destination || !source) return;
  std::memmove(destination, source, size_t(source[0]) + 1);
}

// The second string is placed before the first, so the result may be either
// string's own buffer.
void ConcatPStrings(ConstStr255Param first, ConstStr255Param second, StringPtr result) {
  if (!result) return;
  if (!first) first = kEmptyPString;
  if (!second) second = kEmptyPString;
  size_t firstLength = first[0];
  size_t secondLength = second[0];
  if (firstLength + secondLength > kLongestPString) secondLength = kLongestPString - firstLength;
  std::memmove(result + 1 + firstLength, second + 1, secondLength);
  std::memmove(result + 1, first + 1, firstLength);
  result[0] = uint8_t(firstLength + secondLength);
}

void ConcatCStrings(const char* first, const char* second, char* result, int32_t size) {
  if (!result || size < 1) return;
  if (!first) first = kEmptyCString;
  if (!second) second = kEmptyCString;
  size_t room = size_t(size) - 1;
  size_t firstLength = strnlen(first, room);
  size_t secondLength = strnlen(second, room - firstLength);
  std::memmove(result + firstLength, second, secondLength);
  std::memmove(result, first, firstLength);
  result[firstLength + secondLength] = 0;
}
