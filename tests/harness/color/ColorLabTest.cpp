// Lab to RGB and back: the fixed formulas at 8 and 16 bits, and what black
// and white become on the way through.
#include <gtest/gtest.h>

#include "harness/color/ColorConversion.h"
#include "tests/harness/color/PixelCase.h"

namespace {

using colortest::ConvertPixel;
using colortest::Describe;

template <typename Sample>
struct LabCase {
  const char* routine;
  colortest::Convert<Sample> convert;
  std::vector<int> in;
  std::vector<int> expected;
};

template <typename Sample>
void ExpectCases(const std::vector<LabCase<Sample>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " " + Describe(c.in));
    EXPECT_EQ(ConvertPixel(c.convert, c.in, 3), c.expected);
  }
}

TEST(ColorLab, ConvertsEightBitPixelsByTheFixedFormulas) {
  ExpectCases<uint8_t>({
      {"LAB8toRGB24", _ConvertLAB8toRGB24, {255, 128, 128}, {255, 255, 255}},
      {"LAB8toRGB24", _ConvertLAB8toRGB24, {0, 128, 128}, {0, 0, 0}},
      {"LAB8toRGB24", _ConvertLAB8toRGB24, {128, 128, 128}, {106, 106, 106}},
      {"LAB8toRGB24", _ConvertLAB8toRGB24, {100, 200, 50}, {154, 0, 139}},
      // Here the single-precision roundings of Y, A and B decide the last unit.
      {"LAB8toRGB24", _ConvertLAB8toRGB24, {255, 53, 68}, {119, 255, 255}},
      {"LAB8toRGB24", _ConvertLAB8toRGB24, {255, 237, 63}, {255, 66, 255}},
      {"LAB8toRGB24", _ConvertLAB8toRGB24, {255, 31, 218}, {146, 255, 183}},
      {"RGB24toLAB8", _ConvertRGB24toLAB8, {255, 255, 255}, {255, 128, 128}},
      // Black does not reach L = 0.
      {"RGB24toLAB8", _ConvertRGB24toLAB8, {0, 0, 0}, {1, 128, 128}},
      {"RGB24toLAB8", _ConvertRGB24toLAB8, {255, 0, 0}, {106, 212, 234}},
      {"RGB24toLAB8", _ConvertRGB24toLAB8, {0, 0, 255}, {106, 128, 0}},
      {"RGB24toLAB8", _ConvertRGB24toLAB8, {128, 128, 128}, {147, 128, 128}},
  });
}

TEST(ColorLab, ConvertsSixteenBitPixelsByTheFixedFormulas) {
  ExpectCases<uint16_t>({
      {"LAB16toRGB48", _ConvertLAB16toRGB48, {32768, 16384, 16384}, {32768, 32768, 32768}},
      {"LAB16toRGB48", _ConvertLAB16toRGB48, {0, 16384, 16384}, {0, 0, 0}},
      {"LAB16toRGB48", _ConvertLAB16toRGB48, {16384, 16384, 16384}, {13494, 13494, 13494}},
      {"LAB16toRGB48", _ConvertLAB16toRGB48, {29475, 20897, 1146}, {29289, 15749, 32768}},
      {"LAB16toRGB48", _ConvertLAB16toRGB48, {30405, 2643, 16647}, {9269, 32768, 29565}},
      {"RGB48toLAB16", _ConvertRGB48toLAB16, {32768, 32768, 32768}, {32768, 16384, 16384}},
      {"RGB48toLAB16", _ConvertRGB48toLAB16, {0, 0, 0}, {2, 16384, 16384}},
      {"RGB48toLAB16", _ConvertRGB48toLAB16, {32768, 0, 0}, {13606, 27306, 30037}},
      // The single-precision a and b decide the last unit here.
      {"RGB48toLAB16", _ConvertRGB48toLAB16, {18562, 18433, 20784}, {21419, 16427, 14478}},
      {"RGB48toLAB16", _ConvertRGB48toLAB16, {27750, 27585, 26178}, {28208, 16439, 17625}},
  });
}

// The contour engine writes only black and white, so these two must survive
// the way out and back in whatever the document's depth.
TEST(ColorLab, BlackAndWhiteSurviveTheRoundTrip) {
  struct Trip {
    int depth;
    std::vector<int> rgb;
  };
  const Trip trips[] = {{8, {0, 0, 0}}, {8, {255, 255, 255}}, {16, {0, 0, 0}}, {16, {32768, 32768, 32768}}};
  for (const Trip& t : trips) {
    SCOPED_TRACE(std::to_string(t.depth) + "-bit " + Describe(t.rgb));
    if (t.depth == 8) {
      std::vector<int> lab = ConvertPixel<uint8_t>(_ConvertRGB24toLAB8, t.rgb, 3);
      EXPECT_EQ(ConvertPixel<uint8_t>(_ConvertLAB8toRGB24, lab, 3), t.rgb);
    } else {
      std::vector<int> lab = ConvertPixel<uint16_t>(_ConvertRGB48toLAB16, t.rgb, 3);
      EXPECT_EQ(ConvertPixel<uint16_t>(_ConvertLAB16toRGB48, lab, 3), t.rgb);
    }
  }
}

TEST(ColorLab, LabWhiteAndNeutralBlackComeBackFromRGB) {
  EXPECT_EQ(ConvertPixel<uint8_t>(_ConvertRGB24toLAB8,
                                  ConvertPixel<uint8_t>(_ConvertLAB8toRGB24, {255, 128, 128}, 3), 3),
            (std::vector<int>{255, 128, 128}));
  EXPECT_EQ(ConvertPixel<uint16_t>(_ConvertRGB48toLAB16,
                                   ConvertPixel<uint16_t>(_ConvertLAB16toRGB48, {32768, 16384, 16384}, 3), 3),
            (std::vector<int>{32768, 16384, 16384}));
  // Lab black lands on the darkest L that RGB black gives.
  EXPECT_EQ(ConvertPixel<uint8_t>(_ConvertRGB24toLAB8,
                                  ConvertPixel<uint8_t>(_ConvertLAB8toRGB24, {0, 128, 128}, 3), 3),
            (std::vector<int>{1, 128, 128}));
}

// Above full intensity the lightness would exceed 32768 (57053 for 65535);
// it is held to the sample range like a and b.
TEST(ColorLab, ClampsLightnessOfSixteenBitInputAboveFullIntensity) {
  EXPECT_EQ(ConvertPixel<uint16_t>(_ConvertRGB48toLAB16, {65535, 65535, 65535}, 3),
            (std::vector<int>{32768, 16384, 16384}));
  EXPECT_EQ(ConvertPixel<uint16_t>(_ConvertRGB48toLAB16, {40000, 40000, 40000}, 3)[0], 32768);
}

}  // namespace
