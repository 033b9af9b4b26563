// Lab to RGB and back by the formulas themselves, pixel by pixel: the steps
// the table-driven routines (ColorLab.cpp) are built from, and the plain
// routines they are checked against. The 8-bit and 16-bit forms share their
// steps and differ only in the a/b centre, the lightness scale and the
// clamp. Each f(...) rounding to float is written out because the results
// depend on where single precision cuts in.
#include <cmath>

#include "harness/color/ColorPrivate.h"

namespace colorstore {

namespace {

// Lightness curve of the way in: Y = (e^(1.28 ln(L + 0.05)) - offset) × scale.
constexpr double kLabExponent = 1.28;
constexpr double kLabBias = 0.05;
constexpr double kLabOffset = 0.216113355;

// Lightness curve of the way out: L = (e^(0.8 ln(t + 0.05)) - offset) × scale.
constexpr double kRGBExponent = 0.8;
constexpr double kRGBOffset = 0.09102821;

}  // namespace

float LabLightness(double L, double scale) {
  return float((std::exp(kLabExponent * std::log(L + kLabBias)) - kLabOffset) * scale);
}

float RGBLightness(float R, float G, float B, double scale) {
  float s = float(double(R) + G);
  float t = float((double(float(double(s) + B)) + 1.0) * kThird);
  return float((std::exp(kRGBExponent * std::log(t + kLabBias)) - kRGBOffset) * scale);
}
}  // namespace colorstore

using namespace colorstore;

void _ConvertLAB8toRGB24Plain(uint8_t* samples, int32_t count) {
  for (int32_t i = 0; i < count; i++, samples += 3) {
    Triple rgb = LabCombine(LabLightness(samples[0], kLabScale8), LabA(samples[1], kCentre8), LabB(samples[2], kCentre8));
    samples[0] = Clamp8(rgb.x);
    samples[1] = Clamp8(rgb.y);
    samples[2] = Clamp8(rgb.z);
  }
}

void _ConvertLAB16toRGB48Plain(uint16_t* samples, int32_t count) {
  for (int32_t i = 0; i < count; i++, samples += 3) {
    Triple rgb =
        LabCombine(LabLightness(samples[0], kLabScale16), LabA(samples[1], kCentre16), LabB(samples[2], kCentre16));
    samples[0] = Clamp16(rgb.x);
    samples[1] = Clamp16(rgb.y);
    samples[2] = Clamp16(rgb.z);
  }
}

// Lightness is clamped like a and b. From in-range samples it always lies
// within the sample range, so the clamp only guards against 16-bit input
// above 32768, which would otherwise come back as L above full intensity.
void _ConvertRGB24toLAB8Plain(uint8_t* samples, int32_t count) {
  for (int32_t i = 0; i < count; i++, samples += 3) {
    float R = samples[0], G = samples[1], B = samples[2];
    samples[0] = Clamp8(RGBLightness(R, G, B, kRGBScale8));
    samples[1] = Clamp8(RGBLabA(R, G, kCentre8));
    samples[2] = Clamp8(RGBLabB(R, G, B, kCentre8));
  }
}

void _ConvertRGB48toLAB16Plain(uint16_t* samples, int32_t count) {
  for (int32_t i = 0; i < count; i++, samples += 3) {
    float R = samples[0], G = samples[1], B = samples[2];
    samples[0] = Clamp16(RGBLightness(R, G, B, kRGBScale16));
    samples[1] = Clamp16(RGBLabA(R, G, kCentre16));
    samples[2] = Clamp16(RGBLabB(R, G, B, kCentre16));
  }
}
