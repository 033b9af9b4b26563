// Both forms of each 8-bit conversion (the one chosen for this processor and
// the portable block-wise one) against the formulas pixel by pixel: counts
// that end part-way through a block of either form, nothing written past the
// pixels, and the portable forms over every input as ColorTablesTest checks
// the chosen ones.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness/color/ColorConversion.h"
#include "harness/color/ColorPrivate.h"

namespace {

using Convert8 = void (*)(uint8_t*, int32_t);

struct Case {
  const char* name;
  Convert8 chosen, portable, plain;
  int inSamples, outSamples;
};

const Case kCases[] = {
    {"Lab to RGB", _ConvertLAB8toRGB24, colorstore::portable::LabToRGB8, _ConvertLAB8toRGB24Plain, 3, 3},
    {"RGB to Lab", _ConvertRGB24toLAB8, colorstore::portable::RGBToLab8, _ConvertRGB24toLAB8Plain, 3, 3},
    {"CMYK to RGB", _ConvertCMYK8toRGB24, colorstore::portable::CMYKToRGB8, _ConvertCMYK8toRGB24Plain, 4, 3},
    {"RGB to CMYK", _ConvertRGB24toCMYK8, colorstore::portable::RGBToCMYK8, _ConvertRGB24toCMYK8Plain, 3, 4},
};

// Converts the first `count` pixels with both routines in buffers with room
// to spare; the index of the first byte that differs anywhere, or -1.
long FirstDifferingByte(Convert8 fast, Convert8 plain, const std::vector<uint8_t>& pixels, int inSamples,
                        int32_t count) {
  std::vector<uint8_t> a(size_t(count) * 4 + 80, 7), b(size_t(count) * 4 + 80, 7);
  std::memcpy(a.data(), pixels.data(), size_t(count) * size_t(inSamples));
  std::memcpy(b.data(), pixels.data(), size_t(count) * size_t(inSamples));
  fast(a.data(), count);
  plain(b.data(), count);
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) return long(i);
  return -1;
}

}  // namespace

TEST(ColorEightBitForms, EveryCountUpToSomeBlocksIsTheFormulas) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> sample(0, 255);
  std::vector<uint8_t> pixels(4 * 5000);
  for (uint8_t& p : pixels) p = uint8_t(sample(random));
  for (const Case& c : kCases) {
    for (int32_t n = 0; n <= 300; n++) {
      EXPECT_EQ(FirstDifferingByte(c.chosen, c.plain, pixels, c.inSamples, n), -1) << c.name << ", count " << n;
      EXPECT_EQ(FirstDifferingByte(c.portable, c.plain, pixels, c.inSamples, n), -1) << c.name << ", count " << n;
    }
    for (int32_t n : {4095, 4096, 4097, 5000}) {
      EXPECT_EQ(FirstDifferingByte(c.chosen, c.plain, pixels, c.inSamples, n), -1) << c.name << ", count " << n;
      EXPECT_EQ(FirstDifferingByte(c.portable, c.plain, pixels, c.inSamples, n), -1) << c.name << ", count " << n;
    }
  }
}

// CMYK to RGB depends on all four samples at once, so the every-(ink, K)
// walk leaves most inputs out: millions of random pixels besides.
TEST(ColorEightBitForms, RandomCmykPixelsAreTheFormulas) {
  std::mt19937 random(17);
  std::uniform_int_distribution<int> sample(0, 255);
  std::vector<uint8_t> pixels(size_t(4) << 22);
  for (uint8_t& p : pixels) p = uint8_t(sample(random));
  EXPECT_EQ(FirstDifferingByte(_ConvertCMYK8toRGB24, _ConvertCMYK8toRGB24Plain, pixels, 4, 1 << 22), -1);
}

TEST(ColorEightBitForms, PortableFormsAreTheFormulasForEveryInput) {
  for (const Case& c : kCases) {
    // Every triple; for CMYK every (C, M, K) with Y running another way, so
    // every (ink, K) pair of every ink is met.
    std::vector<uint8_t> pixels(size_t(256) * 256 * size_t(c.inSamples));
    for (int first = 0; first < 256; first++) {
      for (int i = 0; i < 256 * 256; i++) {
        uint8_t* p = &pixels[size_t(i) * size_t(c.inSamples)];
        if (c.inSamples == 3) {
          p[0] = uint8_t(first), p[1] = uint8_t(i >> 8), p[2] = uint8_t(i);
        } else {
          p[0] = uint8_t(i >> 8), p[1] = uint8_t(i), p[2] = uint8_t((i >> 8) + 3 * i), p[3] = uint8_t(first);
        }
      }
      const long at = FirstDifferingByte(c.portable, c.plain, pixels, c.inSamples, 256 * 256);
      ASSERT_EQ(at, -1) << c.name << ", first sample or K " << first << ", pixel " << at / c.outSamples;
    }
  }
}
