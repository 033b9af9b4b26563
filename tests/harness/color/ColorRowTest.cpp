// Whole rows through every conversion: in-place packing and widening of the
// pixels, the untouched tail, empty counts and out-of-range input.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "harness/color/ColorConversion.h"
#include "tests/harness/color/PixelCase.h"

namespace {

using colortest::ConvertPixel;

template <typename Sample>
struct Routine {
  const char* name;
  colortest::Convert<Sample> convert;
  int inSamples;
  int outSamples;
};

const Routine<uint8_t> kEightBit[] = {
    {"LAB8toRGB24", _ConvertLAB8toRGB24, 3, 3},   {"RGB24toLAB8", _ConvertRGB24toLAB8, 3, 3},
    {"CMYK8toRGB24", _ConvertCMYK8toRGB24, 4, 3}, {"RGB24toCMYK8", _ConvertRGB24toCMYK8, 3, 4},
};
const Routine<uint16_t> kSixteenBit[] = {
    {"LAB16toRGB48", _ConvertLAB16toRGB48, 3, 3},   {"RGB48toLAB16", _ConvertRGB48toLAB16, 3, 3},
    {"CMYK16toRGB48", _ConvertCMYK16toRGB48, 4, 3}, {"RGB48toCMYK16", _ConvertRGB48toCMYK16, 3, 4},
};

constexpr int kPixels = 37;

// A row buffer of 4 samples per pixel, the host's CMYK row size, whose first
// pixels hold varied in-range samples and whose rest is a recognisable fill.
template <typename Sample>
std::vector<Sample> MakeRow(int inSamples, int maxSample, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> sample(0, maxSample);
  std::vector<Sample> row(4 * kPixels, Sample(0xA5));
  for (int i = 0; i < inSamples * kPixels; i++) row[i] = Sample(sample(random));
  return row;
}

// Each pixel of a converted row must equal that pixel converted alone: a
// walk in the wrong direction overwrites samples it has yet to read.
template <typename Sample>
void ExpectRowMatchesPixels(const Routine<Sample>& r, int maxSample) {
  SCOPED_TRACE(r.name);
  std::vector<Sample> original = MakeRow<Sample>(r.inSamples, maxSample, 20240601u);
  std::vector<Sample> row = original;
  r.convert(row.data(), kPixels);
  for (int i = 0; i < kPixels; i++) {
    SCOPED_TRACE("pixel " + std::to_string(i));
    std::vector<int> in(original.begin() + i * r.inSamples, original.begin() + (i + 1) * r.inSamples);
    std::vector<int> got(row.begin() + i * r.outSamples, row.begin() + (i + 1) * r.outSamples);
    ASSERT_EQ(got, ConvertPixel(r.convert, in, r.outSamples));
  }
  // Shrinking leaves samples 3n to 4n - 1 as they were.
  for (int s = kPixels * r.outSamples; s < 4 * kPixels; s++) {
    ASSERT_EQ(row[s], original[s]) << "sample " << s;
  }
}

TEST(ColorRow, ConvertsARowInPlaceAsEachPixelAloneAndKeepsTheTail) {
  for (const auto& r : kEightBit) ExpectRowMatchesPixels(r, 255);
  for (const auto& r : kSixteenBit) ExpectRowMatchesPixels(r, 32768);
}

TEST(ColorRow, ZeroOrNegativeCountLeavesTheBufferUntouched) {
  for (int32_t count : {0, -1, INT32_MIN}) {
    SCOPED_TRACE("count " + std::to_string(count));
    for (const auto& r : kEightBit) {
      SCOPED_TRACE(r.name);
      std::vector<uint8_t> original = MakeRow<uint8_t>(4, 255, 7u);
      std::vector<uint8_t> row = original;
      r.convert(row.data(), count);
      EXPECT_EQ(row, original);
    }
    for (const auto& r : kSixteenBit) {
      SCOPED_TRACE(r.name);
      std::vector<uint16_t> original = MakeRow<uint16_t>(4, 32768, 7u);
      std::vector<uint16_t> row = original;
      r.convert(row.data(), count);
      EXPECT_EQ(row, original);
    }
  }
}

// 16-bit samples above full intensity can reach the routines (a careless
// host, a damaged file); every result must still be a valid sample.
TEST(ColorRow, SixteenBitResultsStayWithinFullIntensityForAnyInput) {
  const int values[] = {0, 1, 16384, 32767, 32768, 32769, 49152, 65535};
  const int n = int(sizeof values / sizeof values[0]);
  for (const auto& r : kSixteenBit) {
    SCOPED_TRACE(r.name);
    int combos = 1;
    for (int s = 0; s < r.inSamples; s++) combos *= n;
    for (int combo = 0; combo < combos; combo++) {
      std::vector<int> in;
      for (int s = 0, rest = combo; s < r.inSamples; s++, rest /= n) in.push_back(values[rest % n]);
      for (int v : ConvertPixel(r.convert, in, r.outSamples)) {
        ASSERT_LE(v, 32768) << colortest::Describe(in);
      }
    }
  }
}

}  // namespace
