// The Toolbox's decimal conversions that the value writer relies on.
#include "toolbox/core/TextUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A Str255 keeps its length in byte 0 and its characters from byte 1, with no terminating zero, so
// the length is passed on explicitly.
std::string Text(int32_t value) {
  Str255 text;
  NumToString(value, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The text must be at most 255 characters, as its length has to fit in byte 0. The result starts
// at -1 so that the 0 expected for "" and "-" must come from the call.
int32_t Number(const std::string& text) {
  Str255 p;
  p[0] = uint8_t(text.size());
  text.copy(reinterpret_cast<char*>(p + 1), text.size());
  int32_t value = -1;
  StringToNum(p, &value);
  return value;
}

TEST(NumToString, WritesTheSignThenTheDigitsWithoutLeadingZeros) {
  const struct {
    int32_t value;
    const char* expected;
  } cases[] = {
      {0, "0"},          {7, "7"},
      {-42, "-42"},      {1000, "1000"},
      {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Text(c.value), c.expected);
  }
}

TEST(StringToNum, ReadsASignedDecimalNumber) {
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"123", 123},
      {"-42", -42},
      {"+7", 7},
      {"0042", 42},
      {"", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      // The characters are not checked: ':' counts as the digit 10, and the
      // sum wraps at 32 bits, as on the original system.
      {"2:", 30},
      {"2147483648", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // For "2:" the sum is 2 * 10 + 10 = 30, as ':' follows '9' in the character set.
    EXPECT_EQ(Number(c.text), c.expected);
  }
}

TEST(StringToNum, ReadsBackWhatNumToStringWrites) {
  // Covers both ends of the 32-bit range, where negating the lowest value would overflow.
  for (int32_t value : {0, 1, -1, 255, -30100, 53248, 2147483647, -2147483647 - 1}) {
    SCOPED_TRACE(value);
    Str255 text;
    NumToString(value, text);
    int32_t back = 0;
    StringToNum(text, &back);
    EXPECT_EQ(back, value);
  }
}

}  // namespace
