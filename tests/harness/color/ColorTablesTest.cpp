// The table-driven conversions against the formulas pixel by pixel: every
// 8-bit input, and the 16-bit ones densely (every lightness and every sum of
// R, G and B, with a, b and the other samples spread over their range and
// beyond it).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "harness/color/ColorConversion.h"
#include "harness/color/ColorPrivate.h"

namespace {

template <typename Sample>
using Convert = void (*)(Sample*, int32_t);

// Converts the pixels with both routines and reports the first pixel where
// they differ, or "".
template <typename Sample>
std::string FirstDifference(Convert<Sample> fast, Convert<Sample> plain, const std::vector<Sample>& pixels,
                            int inSamples, int outSamples) {
  const int32_t count = int32_t(pixels.size() / size_t(inSamples));
  std::vector<Sample> a(size_t(count) * 4), b(size_t(count) * 4);
  std::memcpy(a.data(), pixels.data(), pixels.size() * sizeof(Sample));
  std::memcpy(b.data(), pixels.data(), pixels.size() * sizeof(Sample));
  fast(a.data(), count);
  plain(b.data(), count);
  for (int32_t i = 0; i < count; i++)
    for (int s = 0; s < outSamples; s++)
      if (a[size_t(i) * outSamples + s] != b[size_t(i) * outSamples + s]) {
        std::string in;
        for (int k = 0; k < inSamples; k++) in += std::to_string(pixels[size_t(i) * inSamples + k]) + " ";
        return "input " + in + "sample " + std::to_string(s) + ": " + std::to_string(a[size_t(i) * outSamples + s]) +
               " instead of " + std::to_string(b[size_t(i) * outSamples + s]);
      }
  return "";
}

// All 2^24 inputs of a 3-sample 8-bit conversion, a first sample at a time.
void ExpectEveryEightBitTripleAlike(Convert<uint8_t> fast, Convert<uint8_t> plain, int outSamples) {
  std::vector<uint8_t> pixels(256 * 256 * 3);
  for (int first = 0; first < 256; first++) {
    for (int i = 0; i < 256 * 256; i++) {
      pixels[3 * size_t(i)] = uint8_t(first);
      pixels[3 * size_t(i) + 1] = uint8_t(i >> 8);
      pixels[3 * size_t(i) + 2] = uint8_t(i);
    }
    ASSERT_EQ(FirstDifference(fast, plain, pixels, 3, outSamples), "");
  }
}

// Values spread over the 16-bit range: every 1/64th, the host's full
// intensity and its neighbours, and the top of the type.
std::vector<int> Spread16() {
  std::vector<int> v;
  for (int x = 0; x <= 65535; x += 1024) v.push_back(x);
  for (int x : {1, 16383, 16384, 16385, 32767, 32768, 32769, 65535}) v.push_back(x);
  return v;
}

}  // namespace

TEST(ColorTables, EightBitLabToRgbIsTheFormulasForEveryInput) {
  ExpectEveryEightBitTripleAlike(_ConvertLAB8toRGB24, _ConvertLAB8toRGB24Plain, 3);
}

TEST(ColorTables, EightBitRgbToLabIsTheFormulasForEveryInput) {
  ExpectEveryEightBitTripleAlike(_ConvertRGB24toLAB8, _ConvertRGB24toLAB8Plain, 3);
}

TEST(ColorTables, EightBitRgbToCmykIsTheFormulasForEveryInput) {
  ExpectEveryEightBitTripleAlike(_ConvertRGB24toCMYK8, _ConvertRGB24toCMYK8Plain, 4);
}

TEST(ColorTables, EightBitCmykToRgbIsTheFormulasForEveryInkOverEveryBlack) {
  // For each K and C, M runs through every value and Y through every value
  // in another order, so every (ink, K) pair of every ink is met.
  std::vector<uint8_t> pixels(256 * 256 * 4);
  for (int K = 0; K < 256; K++) {
    for (int i = 0; i < 256 * 256; i++) {
      const int C = i >> 8, M = i & 255;
      pixels[4 * size_t(i)] = uint8_t(C);
      pixels[4 * size_t(i) + 1] = uint8_t(M);
      pixels[4 * size_t(i) + 2] = uint8_t(C + 3 * M);
      pixels[4 * size_t(i) + 3] = uint8_t(K);
    }
    ASSERT_EQ(FirstDifference<uint8_t>(_ConvertCMYK8toRGB24, _ConvertCMYK8toRGB24Plain, pixels, 4, 3), "");
  }
}

TEST(ColorTables, SixteenBitLabToRgbIsTheFormulasForEveryLightness) {
  const std::vector<int> spread = Spread16();
  std::vector<uint16_t> pixels;
  for (int L = 0; L <= 65535; L++)
    for (size_t k = 0; k < 8; k++) {
      pixels.push_back(uint16_t(L));
      pixels.push_back(uint16_t(spread[(size_t(L) + k * 7) % spread.size()]));
      pixels.push_back(uint16_t(spread[(size_t(L) * 3 + k * 11) % spread.size()]));
    }
  EXPECT_EQ(FirstDifference<uint16_t>(_ConvertLAB16toRGB48, _ConvertLAB16toRGB48Plain, pixels, 3, 3), "");
}

TEST(ColorTables, SixteenBitRgbToLabIsTheFormulasForEverySumAndBeyondTheRange) {
  std::vector<uint16_t> pixels;
  // Every in-range sum, split among the samples in two ways.
  for (int sum = 0; sum <= 3 * 32768; sum++) {
    int R = sum / 3, G = (sum - R) / 2, B = sum - R - G;
    for (int p : {R, G, B}) pixels.push_back(uint16_t(p));
    R = sum < 32768 ? sum : 32768;
    G = sum - R < 32768 ? sum - R : 32768;
    B = sum - R - G;
    for (int p : {B, R, G}) pixels.push_back(uint16_t(p));
  }
  // Random samples over the whole type, in range and above it.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> any(0, 65535), host(0, 32768);
  for (int i = 0; i < 200000; i++)
    for (int s = 0; s < 3; s++) pixels.push_back(uint16_t(i % 4 == 0 ? any(random) : host(random)));
  EXPECT_EQ(FirstDifference<uint16_t>(_ConvertRGB48toLAB16, _ConvertRGB48toLAB16Plain, pixels, 3, 3), "");
}
