// Lab to RGB and back, in place, 3 samples per pixel, through tables of the
// formulas' costly steps. The tables are built once, from the very steps the
// plain routines run (ColorLabPlain.cpp), so every sample is the formulas'
// bit for bit:
// - Lab to RGB: the lightness curve depends on L alone and the a and b terms
//   on a and b alone; their sum is still formed for each pixel.
// - 8-bit RGB to Lab: L depends on R + G + B alone, a on R - G and b on
//   R + G - 2B (the sums are exact), so each is one table entry.
// - 16-bit RGB to Lab: L by a table of R + G + B; a and b are cheap.
// Samples beyond the host's range (above 32768) are computed directly.
#include "harness/color/ColorConversion.h"

#include <cstddef>
#include <vector>

#include "harness/color/ColorPrivate.h"

using namespace colorstore;

namespace {

constexpr int kWhite16 = 32768;

struct LabIn8 {
  float Y[256], A[256], B[256];
};

const LabIn8& LabIn8Tables() {
  static const LabIn8 t = [] {
    LabIn8 made;
    for (int v = 0; v < 256; v++) {
      made.Y[v] = LabLightness(v, kLabScale8);
      made.A[v] = LabA(v, kCentre8);
      made.B[v] = LabB(v, kCentre8);
    }
    return made;
  }();
  return t;
}

// The lightness curve for L up to full intensity.
const std::vector<float>& LabIn16Lightness() {
  static const std::vector<float> t = [] {
    std::vector<float> made(kWhite16 + 1);
    for (int v = 0; v <= kWhite16; v++) made[size_t(v)] = LabLightness(v, kLabScale16);
    return made;
  }();
  return t;
}

// 8-bit RGB to Lab, indexed by R + G + B, R - G + 255 and R + G - 2B + 510.
struct LabOut8 {
  uint8_t L[766], a[511], b[1021];
};

const LabOut8& LabOut8Tables() {
  static const LabOut8 t = [] {
    LabOut8 made;
    for (int sum = 0; sum <= 765; sum++) {
      int R = sum < 255 ? sum : 255, G = sum - R < 255 ? sum - R : 255, B = sum - R - G;
      made.L[sum] = Clamp8(RGBLightness(float(R), float(G), float(B), kRGBScale8));
    }
    for (int d = -255; d <= 255; d++)
      made.a[d + 255] = Clamp8(d >= 0 ? RGBLabA(float(d), 0.0f, kCentre8) : RGBLabA(0.0f, float(-d), kCentre8));
    for (int e = -510; e <= 510; e++) {
      // Any R, G, B with R + G - 2B = e: the formula sees only (R + G) / 2 - B.
      int B = e >= 0 ? 0 : (1 - e) / 2, s = e + 2 * B;
      int R = s < 255 ? s : 255, G = s - R;
      made.b[e + 510] = Clamp8(RGBLabB(float(R), float(G), float(B), kCentre8));
    }
    return made;
  }();
  return t;
}

// 16-bit lightness by R + G + B, for in-range samples.
const std::vector<uint16_t>& LabOut16Lightness() {
  static const std::vector<uint16_t> t = [] {
    std::vector<uint16_t> made(3 * kWhite16 + 1);
    for (int sum = 0; sum <= 3 * kWhite16; sum++) {
      int R = sum < kWhite16 ? sum : kWhite16, rest = sum - R;
      int G = rest < kWhite16 ? rest : kWhite16, B = rest - G;
      made[size_t(sum)] = Clamp16(RGBLightness(float(R), float(G), float(B), kRGBScale16));
    }
    return made;
  }();
  return t;
}

}  // namespace

void _ConvertLAB8toRGB24(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  const LabIn8& t = LabIn8Tables();
  for (int32_t i = 0; i < count; i++, samples += 3) {
    Triple rgb = LabCombine(t.Y[samples[0]], t.A[samples[1]], t.B[samples[2]]);
    samples[0] = Clamp8(rgb.x);
    samples[1] = Clamp8(rgb.y);
    samples[2] = Clamp8(rgb.z);
  }
}

void _ConvertLAB16toRGB48(uint16_t* samples, int32_t count) {
  if (count <= 0) return;
  const std::vector<float>& lightness = LabIn16Lightness();
  for (int32_t i = 0; i < count; i++, samples += 3) {
    const uint16_t L = samples[0];
    float Y = L <= kWhite16 ? lightness[L] : LabLightness(L, kLabScale16);
    Triple rgb = LabCombine(Y, LabA(samples[1], kCentre16), LabB(samples[2], kCentre16));
    samples[0] = Clamp16(rgb.x);
    samples[1] = Clamp16(rgb.y);
    samples[2] = Clamp16(rgb.z);
  }
}

void _ConvertRGB24toLAB8(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  const LabOut8& t = LabOut8Tables();
  for (int32_t i = 0; i < count; i++, samples += 3) {
    const int R = samples[0], G = samples[1], B = samples[2];
    samples[0] = t.L[R + G + B];
    samples[1] = t.a[R - G + 255];
    samples[2] = t.b[R + G - 2 * B + 510];
  }
}

// Lightness is clamped like a and b: from in-range samples it always lies
// within the sample range, and the clamp guards input above 32768.
void _ConvertRGB48toLAB16(uint16_t* samples, int32_t count) {
  if (count <= 0) return;
  const std::vector<uint16_t>& lightness = LabOut16Lightness();
  for (int32_t i = 0; i < count; i++, samples += 3) {
    const float R = samples[0], G = samples[1], B = samples[2];
    const int sum = int(samples[0]) + samples[1] + samples[2];
    const bool inRange = samples[0] <= kWhite16 && samples[1] <= kWhite16 && samples[2] <= kWhite16;
    samples[0] = inRange ? lightness[size_t(sum)] : Clamp16(RGBLightness(R, G, B, kRGBScale16));
    samples[1] = Clamp16(RGBLabA(R, G, kCentre16));
    samples[2] = Clamp16(RGBLabB(R, G, B, kCentre16));
  }
}
