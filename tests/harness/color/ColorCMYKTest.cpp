// CMYK to RGB and back: the fixed formulas at 8 and 16 bits (255 is no ink
// at 8 bits, 0 is no ink at 16), and what black and white become.
#include <gtest/gtest.h>

#include "harness/color/ColorConversion.h"
#include "tests/harness/color/PixelCase.h"

namespace {

using colortest::ConvertPixel;
using colortest::Describe;

template <typename Sample>
struct CMYKCase {
  const char* routine;
  colortest::Convert<Sample> convert;
  std::vector<int> in;
  std::vector<int> expected;
};

template <typename Sample>
void ExpectCases(const std::vector<CMYKCase<Sample>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " " + Describe(c.in));
    EXPECT_EQ(ConvertPixel(c.convert, c.in, int(c.expected.size())), c.expected);
  }
}

TEST(ColorCMYK, ConvertsEightBitPixelsByTheFixedFormulas) {
  ExpectCases<uint8_t>({
      // No ink at all comes out tinted: red raised, blue lowered.
      {"CMYK8toRGB24", _ConvertCMYK8toRGB24, {255, 255, 255, 255}, {255, 254, 224}},
      {"CMYK8toRGB24", _ConvertCMYK8toRGB24, {0, 0, 0, 0}, {0, 0, 0}},
      {"CMYK8toRGB24", _ConvertCMYK8toRGB24, {255, 255, 255, 0}, {0, 0, 0}},
      {"CMYK8toRGB24", _ConvertCMYK8toRGB24, {0, 255, 255, 255}, {31, 215, 204}},
      // The single-precision ink and mean decide the last unit here.
      {"CMYK8toRGB24", _ConvertCMYK8toRGB24, {133, 108, 85, 153}, {86, 65, 48}},
      {"RGB24toCMYK8", _ConvertRGB24toCMYK8, {255, 255, 255}, {231, 255, 255, 254}},
      {"RGB24toCMYK8", _ConvertRGB24toCMYK8, {0, 0, 0}, {0, 0, 0, 17}},
      {"RGB24toCMYK8", _ConvertRGB24toCMYK8, {255, 0, 0}, {231, 0, 0, 254}},
      // The single-precision 1/255 decides the magenta here.
      {"RGB24toCMYK8", _ConvertRGB24toCMYK8, {58, 9, 49}, {187, 31, 174, 71}},
  });
}

TEST(ColorCMYK, ConvertsSixteenBitPixelsByTheFixedFormulas) {
  ExpectCases<uint16_t>({
      {"CMYK16toRGB48", _ConvertCMYK16toRGB48, {0, 0, 0, 0}, {32735, 32735, 32735}},
      {"CMYK16toRGB48", _ConvertCMYK16toRGB48, {32768, 32768, 32768, 32768}, {0, 0, 0}},
      {"CMYK16toRGB48", _ConvertCMYK16toRGB48, {32768, 0, 0, 0}, {0, 32735, 32735}},
      {"CMYK16toRGB48", _ConvertCMYK16toRGB48, {9, 27988, 7777, 11059}, {21670, 3162, 16531}},
      {"CMYK16toRGB48", _ConvertCMYK16toRGB48, {20918, 24151, 1184, 14811}, {6482, 4713, 17276}},
      // 32768 - V in single precision: in double this gives 18303.
      {"CMYK16toRGB48", _ConvertCMYK16toRGB48, {14444, 14444, 14444, 3}, {18304, 18304, 18304}},
      {"RGB48toCMYK16", _ConvertRGB48toCMYK16, {32768, 32768, 32768}, {0, 0, 0, 32}},
      {"RGB48toCMYK16", _ConvertRGB48toCMYK16, {0, 0, 0}, {32768, 32768, 32768, 32768}},
      {"RGB48toCMYK16", _ConvertRGB48toCMYK16, {32768, 0, 0}, {0, 32768, 32768, 32}},
      {"RGB48toCMYK16", _ConvertRGB48toCMYK16, {14662, 26794, 9127}, {14815, 0, 21592, 6006}},
      {"RGB48toCMYK16", _ConvertRGB48toCMYK16, {17046, 11801, 30633}, {14514, 20131, 0, 2167}},
  });
}

// The formulas are not inverses: black survives exactly, white comes back
// light but carrying the 8-bit colour correction or the 16-bit black offset.
TEST(ColorCMYK, BlackSurvivesTheRoundTripAndWhiteStaysLight) {
  struct Trip {
    int depth;
    std::vector<int> rgb;
    std::vector<int> back;
  };
  const Trip trips[] = {
      {8, {0, 0, 0}, {0, 0, 0}},
      {8, {255, 255, 255}, {255, 250, 221}},
      {16, {0, 0, 0}, {0, 0, 0}},
      {16, {32768, 32768, 32768}, {32703, 32703, 32703}},
  };
  for (const Trip& t : trips) {
    SCOPED_TRACE(std::to_string(t.depth) + "-bit " + Describe(t.rgb));
    if (t.depth == 8) {
      std::vector<int> cmyk = ConvertPixel<uint8_t>(_ConvertRGB24toCMYK8, t.rgb, 4);
      EXPECT_EQ(ConvertPixel<uint8_t>(_ConvertCMYK8toRGB24, cmyk, 3), t.back);
    } else {
      std::vector<int> cmyk = ConvertPixel<uint16_t>(_ConvertRGB48toCMYK16, t.rgb, 4);
      EXPECT_EQ(ConvertPixel<uint16_t>(_ConvertCMYK16toRGB48, cmyk, 3), t.back);
    }
  }
}

// Just above black the common ink passes 1 and the quotient by 1 - k changes
// sign; both sides of that edge must still give black ink that reads back as
// black, never a wrapped or undefined sample.
TEST(ColorCMYK, SixteenBitNearBlackBecomesInkThatReadsBackAsBlack) {
  struct Near {
    int grey;
    std::vector<int> cmyk;
  };
  const Near cases[] = {{32, {32768, 32768, 32768, 32768}}, {33, {0, 0, 0, 32767}}};
  for (const Near& c : cases) {
    SCOPED_TRACE("grey " + std::to_string(c.grey));
    std::vector<int> cmyk = ConvertPixel<uint16_t>(_ConvertRGB48toCMYK16, {c.grey, c.grey, c.grey}, 4);
    EXPECT_EQ(cmyk, c.cmyk);
    EXPECT_EQ(ConvertPixel<uint16_t>(_ConvertCMYK16toRGB48, cmyk, 3), (std::vector<int>{0, 0, 0}));
  }
}

}  // namespace
