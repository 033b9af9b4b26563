// Both forms of each 16-bit conversion (the one chosen for this processor and
// the portable block-wise one) against the formulas pixel by pixel, densely:
// every value of each sample with the others spread over the type, random
// pixels, every count up to some blocks of either form, and nothing written
// past the pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness/color/ColorConversion.h"
#include "harness/color/ColorPrivate.h"

namespace {

using Convert16 = void (*)(uint16_t*, int32_t);

// Converts the first `count` pixels with both routines; the index of the
// first sample that differs (the whole buffer, tail included), or -1.
long FirstDifferingSample(Convert16 fast, Convert16 plain, const std::vector<uint16_t>& pixels, int inSamples,
                          int32_t count) {
  std::vector<uint16_t> a(size_t(count) * 4 + 8, 7), b(size_t(count) * 4 + 8, 7);
  std::memcpy(a.data(), pixels.data(), size_t(count) * size_t(inSamples) * sizeof(uint16_t));
  std::memcpy(b.data(), pixels.data(), size_t(count) * size_t(inSamples) * sizeof(uint16_t));
  fast(a.data(), count);
  plain(b.data(), count);
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) return long(i);
  return -1;
}

void ExpectAlike(Convert16 fast, Convert16 plain, const std::vector<uint16_t>& pixels, int inSamples,
                 int outSamples) {
  const int32_t count = int32_t(pixels.size() / size_t(inSamples));
  for (int32_t n : {count, count - 1, count - 31, 1, 31, 33, 255, 257, 511}) {
    const long at = FirstDifferingSample(fast, plain, pixels, inSamples, n);
    std::string input;
    if (at >= 0 && at / outSamples < n)
      for (int s = 0; s < inSamples; s++)
        input += std::to_string(pixels[size_t(at / outSamples) * size_t(inSamples) + size_t(s)]) + " ";
    EXPECT_EQ(at, -1) << "count " << n << ", input " << input;
  }
}

// Every value of one sample, the others from a spread over the whole type,
// then random pixels, a quarter of them beyond the host's range.
std::vector<uint16_t> DensePixels(int samples, unsigned seed) {
  std::vector<int> spread;
  for (int x = 0; x <= 65535; x += 4093) spread.push_back(x);
  for (int x : {1, 16384, 32767, 32768, 32769, 65535}) spread.push_back(x);
  std::vector<uint16_t> pixels;
  for (int own = 0; own < samples; own++)
    for (int v = 0; v <= 65535; v++)
      for (int s = 0; s < samples; s++)
        pixels.push_back(uint16_t(s == own ? v : spread[(size_t(v) * size_t(s + 3) + size_t(own)) % spread.size()]));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> any(0, 65535), host(0, 32768);
  for (int i = 0; i < 100000; i++)
    for (int s = 0; s < samples; s++) pixels.push_back(uint16_t(i % 4 == 0 ? any(random) : host(random)));
  return pixels;
}

struct Case {
  const char* name;
  Convert16 chosen, portable, plain;
  int inSamples, outSamples;
};

const Case kLabToRgb = {"Lab to RGB", _ConvertLAB16toRGB48, colorstore::portable::LabToRGB16,
                        _ConvertLAB16toRGB48Plain, 3, 3};
const Case kRgbToLab = {"RGB to Lab", _ConvertRGB48toLAB16, colorstore::portable::RGBToLab16,
                        _ConvertRGB48toLAB16Plain, 3, 3};
const Case kCmykToRgb = {"CMYK to RGB", _ConvertCMYK16toRGB48, colorstore::portable::CMYKToRGB16,
                         _ConvertCMYK16toRGB48Plain, 4, 3};
const Case kRgbToCmyk = {"RGB to CMYK", _ConvertRGB48toCMYK16, colorstore::portable::RGBToCMYK16,
                         _ConvertRGB48toCMYK16Plain, 3, 4};

void ExpectBothAlike(const Case& c, const std::vector<uint16_t>& pixels) {
  SCOPED_TRACE(c.name);
  {
    SCOPED_TRACE("chosen form");
    ExpectAlike(c.chosen, c.plain, pixels, c.inSamples, c.outSamples);
  }
  SCOPED_TRACE("portable form");
  ExpectAlike(c.portable, c.plain, pixels, c.inSamples, c.outSamples);
}

}  // namespace

TEST(ColorVectorised, EverySixteenBitCountUpToSomeBlocksIsTheFormulas) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> any(0, 65535), host(0, 32768);
  std::vector<uint16_t> pixels(4 * 5000);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint16_t(i % 5 == 0 ? any(random) : host(random));
  for (const Case* c : {&kLabToRgb, &kRgbToLab, &kCmykToRgb, &kRgbToCmyk}) {
    for (int32_t n = 0; n <= 200; n++) {
      EXPECT_EQ(FirstDifferingSample(c->chosen, c->plain, pixels, c->inSamples, n), -1) << c->name << ", count " << n;
      EXPECT_EQ(FirstDifferingSample(c->portable, c->plain, pixels, c->inSamples, n), -1)
          << c->name << ", count " << n;
    }
    for (int32_t n : {4095, 4096, 4097, 5000}) {
      EXPECT_EQ(FirstDifferingSample(c->chosen, c->plain, pixels, c->inSamples, n), -1) << c->name << ", count " << n;
      EXPECT_EQ(FirstDifferingSample(c->portable, c->plain, pixels, c->inSamples, n), -1)
          << c->name << ", count " << n;
    }
  }
}

TEST(ColorVectorised, SixteenBitCmykToRgbIsTheFormulasForEveryValueOfEachSample) {
  ExpectBothAlike(kCmykToRgb, DensePixels(4, 5));
}

TEST(ColorVectorised, SixteenBitRgbToCmykIsTheFormulasForEveryValueOfEachSample) {
  ExpectBothAlike(kRgbToCmyk, DensePixels(3, 6));
}

// Lightness sees R + G + B alone: every value of each sample covers every
// sum in the host's range, and the gather reads the table's last entries.
TEST(ColorVectorised, SixteenBitRgbToLabIsTheFormulasForEveryValueOfEachSample) {
  ExpectBothAlike(kRgbToLab, DensePixels(3, 8));
}

TEST(ColorVectorised, SixteenBitRgbToLabIsTheFormulasForEverySumBeyondTheRange) {
  std::vector<uint16_t> pixels;
  for (int sum = 3 * 32768 + 1; sum <= 3 * 65535; sum++) {
    int R = sum / 3, G = (sum - R) / 2, B = sum - R - G;
    for (int p : {R, G, B}) pixels.push_back(uint16_t(p));
    R = sum < 65535 ? sum : 65535;
    G = sum - R < 65535 ? sum - R : 65535;
    B = sum - R - G;
    for (int p : {G, B, R}) pixels.push_back(uint16_t(p));
  }
  for (int p : {65535, 65535, 65535, 65535, 65535, 65534}) pixels.push_back(uint16_t(p));
  ExpectBothAlike(kRgbToLab, pixels);
}

TEST(ColorVectorised, SixteenBitLabToRgbIsTheFormulasForEveryValueOfEachSample) {
  ExpectBothAlike(kLabToRgb, DensePixels(3, 7));
}
