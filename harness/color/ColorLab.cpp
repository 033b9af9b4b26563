// Lab to RGB and back, in place, 3 samples per pixel. The lightness curves
// come from tables built once from the very steps the plain routines run
// (ColorLabPlain.cpp); everything else is the formulas' own arithmetic in the
// same order and precision, so every sample is the formulas' bit for bit:
// - Lab to RGB: the curve depends on L alone (a table over every sample);
//   the a and b terms and their sum are formed for each pixel.
// - RGB to Lab: L depends on R + G + B alone (the sums are exact in single
//   precision even for 16-bit samples beyond the host's range), so it is one
//   table entry; a and b are formed for each pixel.
// The loops carry no branch and run a block at a time through 32-bit planes,
// so that the vectoriser takes them. Where the processor has AVX-512, the
// forms of ColorAVX512.cpp (8-bit) and Color16AVX512.cpp (16-bit) run
// instead, with the same tables (Lab to RGB's curve as planes of its
// bytes).
#include "harness/color/ColorConversion.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "harness/color/Color16AVX512.h"
#include "harness/color/ColorAVX512.h"
#include "harness/color/ColorPrivate.h"

using namespace colorstore;

namespace {

constexpr int kLargest16 = 65535;
// Pixels per block of the loops that go through 32-bit planes.
constexpr int32_t kBlock = 256;

const std::vector<float>& LabIn8Lightness() {
  static const std::vector<float> t = [] {
    std::vector<float> made(256);
    for (int v = 0; v <= 255; v++) made[size_t(v)] = LabLightness(v, kLabScale8);
    return made;
  }();
  return t;
}

// The same as four planes of bytes, bits 8k to 8k + 7 of every entry in
// plane k, for the AVX-512 form's byte permutes.
const std::vector<uint8_t>& LabIn8LightnessPlanes() {
  static const std::vector<uint8_t> t = [] {
    std::vector<uint8_t> made(4 * 256);
    for (size_t v = 0; v < 256; v++) {
      uint32_t bits;
      std::memcpy(&bits, &LabIn8Lightness()[v], sizeof bits);
      for (size_t k = 0; k < 4; k++) made[256 * k + v] = uint8_t(bits >> (8 * k));
    }
    return made;
  }();
  return t;
}

// The 16-bit lightness curve for every sample, the ones above full
// intensity included; the a and b terms are cheap and formed for each pixel.
const std::vector<float>& LabIn16Lightness() {
  static const std::vector<float> t = [] {
    std::vector<float> made(size_t(kLargest16) + 1);
    for (int v = 0; v <= kLargest16; v++) made[size_t(v)] = LabLightness(v, kLabScale16);
    return made;
  }();
  return t;
}

// LabCombine from its terms: R = A/2 + Y + B/3 + 0.5, G = -A/2 + Y + B/3 +
// 0.5, B = Y - 2B/3 + 0.5, each summed left to right in double.
struct Combined {
  float R, G, B;
};

inline Combined CombineTerms(double Y, double halfA, double thirdB, double twoThirdsB) {
  return {float(halfA + Y + thirdB + kRound), float(-halfA + Y + thirdB + kRound), float(Y + twoThirdsB + kRound)};
}

// 8-bit lightness by R + G + B; 32-bit entries, which vector gathers load.
const std::vector<int32_t>& LabOut8Lightness() {
  static const std::vector<int32_t> t = [] {
    std::vector<int32_t> made(766);
    for (int sum = 0; sum <= 765; sum++) {
      int R = sum < 255 ? sum : 255, G = sum - R < 255 ? sum - R : 255, B = sum - R - G;
      made[size_t(sum)] = Clamp8(RGBLightness(float(R), float(G), float(B), kRGBScale8));
    }
    return made;
  }();
  return t;
}

// The same as bytes, padded to 768 for the AVX-512 form's permutes.
const std::vector<uint8_t>& LabOut8LightnessBytes() {
  static const std::vector<uint8_t> t = [] {
    std::vector<uint8_t> made(768);
    for (size_t sum = 0; sum <= 765; sum++) made[sum] = uint8_t(LabOut8Lightness()[sum]);
    return made;
  }();
  return t;
}

// 16-bit lightness by R + G + B, for every three 16-bit samples: the formula
// forms R + G and then + B in single precision, exactly, so it sees the sum
// alone.
const std::vector<int32_t>& LabOut16Lightness() {
  static const std::vector<int32_t> t = [] {
    std::vector<int32_t> made(3 * size_t(kLargest16) + 1);
    for (int sum = 0; sum <= 3 * kLargest16; sum++) {
      int R = sum < kLargest16 ? sum : kLargest16, rest = sum - R;
      int G = rest < kLargest16 ? rest : kLargest16, B = rest - G;
      made[size_t(sum)] = Clamp16(RGBLightness(float(R), float(G), float(B), kRGBScale16));
    }
    return made;
  }();
  return t;
}

// The same as 16-bit entries with one more, so that the AVX-512 form can
// read the last one as the low half of a 32-bit load.
const std::vector<uint16_t>& LabOut16LightnessHalves() {
  static const std::vector<uint16_t> t = [] {
    std::vector<uint16_t> made(LabOut16Lightness().size() + 1);
    for (size_t sum = 0; sum < LabOut16Lightness().size(); sum++) made[sum] = uint16_t(LabOut16Lightness()[sum]);
    return made;
  }();
  return t;
}

// The a and b terms are formed for each pixel as the formula forms them; only
// the lightness curve comes from a table. A block at a time through 32-bit
// planes: the vectoriser does not widen the interleaved samples straight to
// doubles, but it takes each of these three loops.
template <typename Sample, int kLargest>
inline __attribute__((always_inline)) void LabToRGB(Sample* samples, int32_t count, const float* __restrict lightness,
                                                    double centre) {
  for (int32_t first = 0; first < count; first += kBlock) {
    const int32_t n = count - first < kBlock ? count - first : kBlock;
    Sample* __restrict s = samples + 3 * ptrdiff_t(first);
    int32_t L[kBlock], a[kBlock], b[kBlock];
    for (int32_t j = 0; j < n; j++) {
      L[j] = s[3 * j];
      a[j] = s[3 * j + 1];
      b[j] = s[3 * j + 2];
    }
    for (int32_t j = 0; j < n; j++) {
      const float B = LabB(b[j], centre);
      Combined rgb = CombineTerms(lightness[L[j]], double(LabA(a[j], centre)) * 0.5, B * kThird, B * -kTwoThirds);
      if constexpr (kLargest == 255) {
        L[j] = Clamp8(rgb.R);
        a[j] = Clamp8(rgb.G);
        b[j] = Clamp8(rgb.B);
      } else {
        L[j] = Clamp16(rgb.R);
        a[j] = Clamp16(rgb.G);
        b[j] = Clamp16(rgb.B);
      }
    }
    for (int32_t j = 0; j < n; j++) {
      s[3 * j] = Sample(L[j]);
      s[3 * j + 1] = Sample(a[j]);
      s[3 * j + 2] = Sample(b[j]);
    }
  }
}

}  // namespace

COLOR_CLONES void colorstore::portable::LabToRGB8(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  LabToRGB<uint8_t, 255>(samples, count, LabIn8Lightness().data(), kCentre8);
}

void _ConvertLAB8toRGB24(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  if (avx512::Usable())
    avx512::LabToRGB8(samples, count, LabIn8LightnessPlanes().data());
  else
    portable::LabToRGB8(samples, count);
}

void _ConvertLAB16toRGB48(uint16_t* samples, int32_t count) {
  if (count <= 0) return;
  if (avx512::Usable16())
    avx512::LabToRGB16(samples, count, LabIn16Lightness().data());
  else
    portable::LabToRGB16(samples, count);
}

COLOR_CLONES void colorstore::portable::LabToRGB16(uint16_t* samples, int32_t count) {
  if (count <= 0) return;
  LabToRGB<uint16_t, kLargest16>(samples, count, LabIn16Lightness().data(), kCentre16);
}

void _ConvertRGB24toLAB8(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  if (avx512::Usable())
    avx512::RGBToLab8(samples, count, LabOut8LightnessBytes().data());
  else
    portable::RGBToLab8(samples, count);
}

COLOR_CLONES void colorstore::portable::RGBToLab8(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  const int32_t* __restrict lightness = LabOut8Lightness().data();
  for (int32_t first = 0; first < count; first += kBlock) {
    const int32_t n = count - first < kBlock ? count - first : kBlock;
    uint8_t* __restrict s = samples + 3 * ptrdiff_t(first);
    int32_t R[kBlock], G[kBlock], B[kBlock];
    for (int32_t j = 0; j < n; j++) {
      R[j] = s[3 * j];
      G[j] = s[3 * j + 1];
      B[j] = s[3 * j + 2];
    }
    for (int32_t j = 0; j < n; j++) {
      const int32_t r = R[j], g = G[j], b = B[j];
      R[j] = lightness[r + g + b];
      G[j] = Clamp8(RGBLabA(float(r), float(g), kCentre8));
      B[j] = Clamp8(RGBLabB(float(r), float(g), float(b), kCentre8));
    }
    for (int32_t j = 0; j < n; j++) {
      s[3 * j] = uint8_t(R[j]);
      s[3 * j + 1] = uint8_t(G[j]);
      s[3 * j + 2] = uint8_t(B[j]);
    }
  }
}

// Lightness is clamped like a and b: from in-range samples it always lies
// within the sample range, and the clamp guards input above 32768.
void _ConvertRGB48toLAB16(uint16_t* samples, int32_t count) {
  if (count <= 0) return;
  if (avx512::Usable16())
    avx512::RGBToLab16(samples, count, LabOut16LightnessHalves().data());
  else
    portable::RGBToLab16(samples, count);
}

COLOR_CLONES void colorstore::portable::RGBToLab16(uint16_t* samples, int32_t count) {
  if (count <= 0) return;
  const int32_t* __restrict lightness = LabOut16Lightness().data();
  uint16_t* __restrict s = samples;
  for (int32_t i = 0; i < count; i++) {
    const uint16_t r = s[3 * i], g = s[3 * i + 1], b = s[3 * i + 2];
    const float R = r, G = g, B = b;
    s[3 * i] = uint16_t(lightness[int32_t(r) + g + b]);
    s[3 * i + 1] = Clamp16(RGBLabA(R, G, kCentre16));
    s[3 * i + 2] = Clamp16(RGBLabB(R, G, B, kCentre16));
  }
}
