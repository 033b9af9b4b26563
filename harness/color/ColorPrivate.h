// Private to color/: how a converted value becomes a sample, and the steps of
// the formulas that the plain routines (ColorLabPlain.cpp, ColorCMYKPlain.cpp)
// run pixel by pixel and the fast ones (ColorLab.cpp, ColorCMYK.cpp,
// ColorCMYK16.cpp) run block-wise or build their tables from, so that both
// give the same samples bit for bit.
// Every value is clamped before it is truncated, so no out-of-range or NaN
// value ever reaches an integer conversion.
#pragma once

#include <cstdint>

namespace colorstore {

constexpr double kMax8 = 255.0;
constexpr double kMax16 = 32768.0;  // the host's full 16-bit intensity

// 0 below 0 or for NaN, 255 above 255, otherwise truncated toward zero.
// Written as selects rather than branches, so that loops over samples stay
// branch-free and the vectoriser takes them; the float forms give the same
// samples as the double ones for a float value (255 and 32768 are exact in
// both) and keep vectorised loops in single precision.
inline uint8_t Clamp8(double v) {
  double c = v >= 0.0 ? v : 0.0;
  c = c > kMax8 ? kMax8 : c;
  return static_cast<uint8_t>(static_cast<int32_t>(c));
}
inline uint8_t Clamp8(float v) {
  float c = v >= 0.0f ? v : 0.0f;
  c = c > float(kMax8) ? float(kMax8) : c;
  return static_cast<uint8_t>(static_cast<int32_t>(c));
}

// 0 below 0 or for NaN, 32768 above 32768, otherwise truncated toward zero.
inline uint16_t Clamp16(double v) {
  double c = v >= 0.0 ? v : 0.0;
  c = c > kMax16 ? kMax16 : c;
  return static_cast<uint16_t>(static_cast<int32_t>(c));
}
inline uint16_t Clamp16(float v) {
  float c = v >= 0.0f ? v : 0.0f;
  c = c > float(kMax16) ? float(kMax16) : c;
  return static_cast<uint16_t>(static_cast<int32_t>(c));
}

// The table-driven routines are also built for AVX-512 (x86-64-v4) and AVX2,
// the best chosen when the library loads: their loops are written for the
// vectoriser, which needs the wider builds' gathers for the table lookups.
// Vector single and double precision round as the scalar forms do, and the
// folder is built without contraction, so every build gives the same samples.
// (GCC only: clang 14 leaves the clones of hidden functions unresolved.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define COLOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define COLOR_CLONES
#endif

// A block of interleaved pixels moved into 32-bit planes and back, the form
// the vectoriser takes (one loop over interleaved samples defeats it). The
// values written back are already clamped to the sample's range.
template <typename Sample>
inline void ReadPixels3(const Sample* in, int32_t n, int32_t* a, int32_t* b, int32_t* c) {
  for (int32_t j = 0; j < n; j++) {
    a[j] = in[3 * j];
    b[j] = in[3 * j + 1];
    c[j] = in[3 * j + 2];
  }
}

template <typename Sample>
inline void ReadPixels4(const Sample* in, int32_t n, int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
  for (int32_t j = 0; j < n; j++) {
    a[j] = in[4 * j];
    b[j] = in[4 * j + 1];
    c[j] = in[4 * j + 2];
    d[j] = in[4 * j + 3];
  }
}

template <typename Sample>
inline void WritePixels3(const int32_t* a, const int32_t* b, const int32_t* c, int32_t n, Sample* out) {
  for (int32_t j = 0; j < n; j++) {
    out[3 * j] = Sample(a[j]);
    out[3 * j + 1] = Sample(b[j]);
    out[3 * j + 2] = Sample(c[j]);
  }
}

template <typename Sample>
inline void WritePixels4(const int32_t* a, const int32_t* b, const int32_t* c, const int32_t* d, int32_t n,
                         Sample* out) {
  for (int32_t j = 0; j < n; j++) {
    out[4 * j] = Sample(a[j]);
    out[4 * j + 1] = Sample(b[j]);
    out[4 * j + 2] = Sample(c[j]);
    out[4 * j + 3] = Sample(d[j]);
  }
}

// Lab's a and b centres, and the lightness scales of the two curves.
constexpr double kCentre8 = 128.0;
constexpr double kCentre16 = 16384.0;
constexpr double kLabScale8 = 0.21190331370015586;
constexpr double kLabScale16 = 0.054410153680922994;
constexpr double kRGBScale8 = 3.032;
constexpr double kRGBScale16 = 8.0002901;

struct Triple {
  float x, y, z;
};

// The cheap steps are inline, so that the routines' loops take them in.
constexpr double kAScale = 3.0;
constexpr double kBScale = 1.2;
constexpr double kThird = 0.3333333333333333;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kRound = 0.5;
// Deliberately not 1/3 and 5/6: these factors fix the a and b of the output.
constexpr double kAFactor = 0.33333;
constexpr double kBFactor = 0.83333;

// Lab to RGB: the lightness Y of L, the a and b terms, and their sum.
float LabLightness(double L, double scale);
inline float LabA(double a, double centre) { return float((a - centre) * kAScale); }
inline float LabB(double b, double centre) { return float((b - centre) * kBScale); }
inline Triple LabCombine(float Y, float A, float B) {
  float R = float(double(A) * 0.5 + Y + B * kThird + kRound);
  float G = float(double(A) * -0.5 + Y + B * kThird + kRound);
  float Bl = float(Y + B * -kTwoThirds + kRound);
  return {R, G, Bl};
}

// RGB to Lab: L depends on R + G + B alone, a on R - G, b on R + G - 2B.
float RGBLightness(float R, float G, float B, double scale);
inline float RGBLabA(float R, float G, double centre) {
  return float(double(float(double(R) - G)) * kAFactor + centre);
}
inline float RGBLabB(float R, float G, float B, double centre) {
  float s = float(double(R) + G);
  return float((double(s) * 0.5 - B) * kBFactor + centre);
}

// CMYK's shared steps. Every pixel carries a trace of black, so even no ink
// comes out slightly darker than full intensity.
namespace cmyk {
constexpr float kInv32768f = 0.000030517578125f;
constexpr double kInv32768 = 0.000030517578125;
constexpr double kBlackOffset16 = 0.001;
constexpr double kInv255 = 0.00392156862745098;
constexpr float kInv255f = 0.003921569f;
constexpr double kBlackOffset8 = 0.0001;
// The 8-bit way out takes 40/43 of the common ink as black and keeps 10/11
// of the cyan.
constexpr double kBlackShare = 0.9302325581395349;
constexpr double kCyanKeep = 0.9090909090909091;

// One ink laid over black k, with w = 1 - k: the combined ink, on 0..full.
inline float InkOverBlack(float ink, float w, float k, float full) {
  float t = ink * w + k;
  float v = t * full;  // formed either way, so that the choice is a select
  return t < 1.0f ? v : full;
}
}  // namespace cmyk

// The 8-bit way in raises red and lowers blue, then pulls every channel
// towards the pixel's mean by its own share.
namespace finish8 {
constexpr double kRedGain = 1.15;
constexpr double kBlueGain = 0.85;
constexpr float kMeanThird = 0.33333334f;
constexpr double kRedKeep = 0.8, kRedPull = 0.2;
constexpr double kGreenKeep = 0.6, kGreenPull = 0.4;
constexpr double kBlueKeep = 0.8, kBluePull = 0.2;
}  // namespace finish8

// The colour correction of the three inks, to the R, G, B before clamping.
inline Triple CMYKCorrect8(float vc, float vm, float vy) {
  using namespace finish8;
  float r0 = float(double(float(255.0 - vc)) * kRedGain);
  float g0 = float(255.0 - vm);
  float b0 = float(double(float(255.0 - vy)) * kBlueGain);
  float mean = ((g0 + r0) + b0) * kMeanThird;
  return {float(r0 * kRedKeep + mean * kRedPull), float(g0 * kGreenKeep + mean * kGreenPull),
          float(b0 * kBlueKeep + mean * kBluePull)};
}
}  // namespace colorstore

// The 8-bit routines' portable block-wise forms, which run where the AVX-512
// ones (ColorAVX512.h) cannot; same arguments and results.
namespace colorstore {
namespace portable {
void LabToRGB8(uint8_t* samples, int32_t count);
void RGBToLab8(uint8_t* samples, int32_t count);
void CMYKToRGB8(uint8_t* samples, int32_t count);
void RGBToCMYK8(uint8_t* samples, int32_t count);
}  // namespace portable
}  // namespace colorstore

// The formulas pixel by pixel, the reference the routines of
// ColorConversion.h are checked against; same arguments and results.
void _ConvertLAB8toRGB24Plain(uint8_t* samples, int32_t count);
void _ConvertLAB16toRGB48Plain(uint16_t* samples, int32_t count);
void _ConvertRGB24toLAB8Plain(uint8_t* samples, int32_t count);
void _ConvertRGB48toLAB16Plain(uint16_t* samples, int32_t count);
void _ConvertCMYK8toRGB24Plain(uint8_t* samples, int32_t count);
void _ConvertRGB24toCMYK8Plain(uint8_t* samples, int32_t count);
void _ConvertCMYK16toRGB48Plain(uint16_t* samples, int32_t count);
void _ConvertRGB48toCMYK16Plain(uint16_t* samples, int32_t count);
