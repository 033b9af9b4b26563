// Lab to RGB and back, in place, 3 samples per pixel. The 8-bit and 16-bit
// forms share their steps and differ only in the a/b centre, the lightness
// scale and the clamp. Each f(...) rounding to float is written out because
// the results depend on where single precision cuts in.
#include "harness/color/ColorConversion.h"

#include <cmath>

#include "harness/color/ColorPrivate.h"

namespace {

using colorstore::Clamp16;
using colorstore::Clamp8;

constexpr double kCentre8 = 128.0;
constexpr double kCentre16 = 16384.0;

// Lightness curve of the way in: Y = (e^(1.28 ln(L + 0.05)) - offset) × scale.
constexpr double kLabExponent = 1.28;
constexpr double kLabBias = 0.05;
constexpr double kLabOffset = 0.216113355;
constexpr double kLabScale8 = 0.21190331370015586;
constexpr double kLabScale16 = 0.054410153680922994;
constexpr double kAScale = 3.0;
constexpr double kBScale = 1.2;
constexpr double kThird = 0.3333333333333333;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kRound = 0.5;

// Lightness curve of the way out: L = (e^(0.8 ln(t + 0.05)) - offset) × scale.
constexpr double kRGBExponent = 0.8;
constexpr double kRGBOffset = 0.09102821;
constexpr double kRGBScale8 = 3.032;
constexpr double kRGBScale16 = 8.0002901;
// Deliberately not 1/3 and 5/6: these factors fix the a and b of the output.
constexpr double kAFactor = 0.33333;
constexpr double kBFactor = 0.83333;

struct Triple {
  float x, y, z;
};

Triple LabToRGB(double L, double a, double b, double centre, double scale) {
  float Y = float((std::exp(kLabExponent * std::log(L + kLabBias)) - kLabOffset) * scale);
  float A = float((a - centre) * kAScale);
  float B = float((b - centre) * kBScale);
  float R = float(double(A) * 0.5 + Y + B * kThird + kRound);
  float G = float(double(A) * -0.5 + Y + B * kThird + kRound);
  float Bl = float(Y + B * -kTwoThirds + kRound);
  return {R, G, Bl};
}

Triple RGBToLab(float R, float G, float B, double centre, double scale) {
  float s = float(double(R) + G);
  float a = float(double(float(double(R) - G)) * kAFactor + centre);
  float b = float((double(s) * 0.5 - B) * kBFactor + centre);
  float t = float((double(float(double(s) + B)) + 1.0) * kThird);
  float L = float((std::exp(kRGBExponent * std::log(t + kLabBias)) - kRGBOffset) * scale);
  return {L, a, b};
}

}  // namespace

void _ConvertLAB8toRGB24(uint8_t* samples, int32_t count) {
  for (int32_t i = 0; i < count; i++, samples += 3) {
    Triple rgb = LabToRGB(samples[0], samples[1], samples[2], kCentre8, kLabScale8);
    samples[0] = Clamp8(rgb.x);
    samples[1] = Clamp8(rgb.y);
    samples[2] = Clamp8(rgb.z);
  }
}

void _ConvertLAB16toRGB48(uint16_t* samples, int32_t count) {
  for (int32_t i = 0; i < count; i++, samples += 3) {
    Triple rgb = LabToRGB(samples[0], samples[1], samples[2], kCentre16, kLabScale16);
    samples[0] = Clamp16(rgb.x);
    samples[1] = Clamp16(rgb.y);
    samples[2] = Clamp16(rgb.z);
  }
}

// Lightness is clamped like a and b. From in-range samples it always lies
// within the sample range, so the clamp only guards against 16-bit input
// above 32768, which would otherwise come back as L above full intensity.
void _ConvertRGB24toLAB8(uint8_t* samples, int32_t count) {
  for (int32_t i = 0; i < count; i++, samples += 3) {
    Triple lab = RGBToLab(samples[0], samples[1], samples[2], kCentre8, kRGBScale8);
    samples[0] = Clamp8(lab.x);
    samples[1] = Clamp8(lab.y);
    samples[2] = Clamp8(lab.z);
  }
}

void _ConvertRGB48toLAB16(uint16_t* samples, int32_t count) {
  for (int32_t i = 0; i < count; i++, samples += 3) {
    Triple lab = RGBToLab(samples[0], samples[1], samples[2], kCentre16, kRGBScale16);
    samples[0] = Clamp16(lab.x);
    samples[1] = Clamp16(lab.y);
    samples[2] = Clamp16(lab.z);
  }
}
