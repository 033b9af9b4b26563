// Decimal text for 32-bit integers, the Toolbox way: length-prefixed strings,
// no locale, no grouping.
#include "toolbox/core/TextUtils.h"

#include <cstring>

namespace {

// The longest form is "-2147483648".
constexpr int kLongestNumber = 11;

}  // namespace

extern "C" {

void NumToString(int32_t theNum, Str255 theString) {
  if (!theString) return;
  // Widened first, so that the most negative number has a magnitude.
  int64_t magnitude = theNum < 0 ? -int64_t(theNum) : int64_t(theNum);
  char digits[kLongestNumber];
  int count = 0;
  do {
    digits[count++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int length = 0;
  if (theNum < 0) theString[++length] = '-';
  while (count > 0) theString[++length] = uint8_t(digits[--count]);
  theString[0] = uint8_t(length);
}

void StringToNum(ConstStr255Param theString, int32_t* theNum) {
  if (!theNum) return;
  *theNum = 0;
  if (!theString) return;
  int length = theString[0];
  int at = 1;
  bool negative = false;
  if (length > 0 && (theString[1] == '-' || theString[1] == '+')) {
    negative = theString[1] == '-';
    at = 2;
  }
  // Unsigned arithmetic, so that an overlong number wraps instead of overflowing.
  uint32_t value = 0;
  for (; at <= length; ++at) value = value * 10u + (theString[at] & 0x0Fu);
  if (negative) value = 0u - value;
  std::memcpy(theNum, &value, sizeof value);
}

}  // extern "C"
