// CMYK to RGB and back by the formulas themselves, in place, changing the
// pixel size between 4 and 3 samples: the plain routines that the block-wise,
// vectorised ones (ColorCMYK.cpp, ColorCMYK16.cpp) are checked against. 8-bit
// CMYK holds 255 for no ink and carries a colour correction; 16-bit CMYK
// holds 0 for no ink and has none. Single and double precision are mixed step by step on purpose: the
// stored results depend on it.
#include "harness/color/ColorConversion.h"

#include <algorithm>
#include <cstddef>

#include "harness/color/ColorPrivate.h"

using colorstore::Clamp16;
using colorstore::Clamp8;
using namespace colorstore::finish8;
using namespace colorstore::cmyk;

// Forwards: pixel i is read at 4i and written at 3i, never past 4i + 2, so
// no sample still to be read is overwritten; the pixel is read whole first
// because its own samples overlap for the first pixels.
void _ConvertCMYK8toRGB24Plain(uint8_t* samples, int32_t count) {
  const uint8_t* in = samples;
  uint8_t* out = samples;
  for (int32_t i = 0; i < count; i++, in += 4, out += 3) {
    float c = float((255 - in[0]) * kInv255);
    float m = float((255 - in[1]) * kInv255);
    float y = float((255 - in[2]) * kInv255);
    float k = float((255 - in[3]) * kInv255 + kBlackOffset8);
    float w = float(1.0 - k);
    float vc = InkOverBlack(c, w, k, 255.0f);
    float vm = InkOverBlack(m, w, k, 255.0f);
    float vy = InkOverBlack(y, w, k, 255.0f);
    float r0 = float(double(float(255.0 - vc)) * kRedGain);
    float g0 = float(255.0 - vm);
    float b0 = float(double(float(255.0 - vy)) * kBlueGain);
    float mean = ((g0 + r0) + b0) * kMeanThird;
    float r = float(r0 * kRedKeep + mean * kRedPull);
    float g = float(g0 * kGreenKeep + mean * kGreenPull);
    float b = float(b0 * kBlueKeep + mean * kBluePull);
    out[0] = Clamp8(r);
    out[1] = Clamp8(g);
    out[2] = Clamp8(b);
  }
}

void _ConvertCMYK16toRGB48Plain(uint16_t* samples, int32_t count) {
  const uint16_t* in = samples;
  uint16_t* out = samples;
  for (int32_t i = 0; i < count; i++, in += 4, out += 3) {
    float c = in[0] * kInv32768f;
    float m = in[1] * kInv32768f;
    float y = in[2] * kInv32768f;
    float k = float(in[3] * kInv32768 + kBlackOffset16);
    float w = float(1.0 - k);
    float vc = InkOverBlack(c, w, k, 32768.0f);
    float vm = InkOverBlack(m, w, k, 32768.0f);
    float vy = InkOverBlack(y, w, k, 32768.0f);
    // The last step is single precision like the rest: 32768 - V in double
    // would keep bits that the float result drops.
    out[0] = Clamp16(32768.0f - vc);
    out[1] = Clamp16(32768.0f - vm);
    out[2] = Clamp16(32768.0f - vy);
  }
}

// Backwards: pixel i is read at 3i and written at 4i, and every pixel before
// it ends below 3i, so walking from the last pixel overwrites nothing unread.
void _ConvertRGB24toCMYK8Plain(uint8_t* samples, int32_t count) {
  if (count <= 0) return;  // count - 1 must not overflow
  for (int32_t i = count - 1; i >= 0; i--) {
    const uint8_t* in = samples + 3 * ptrdiff_t(i);
    uint8_t* out = samples + 4 * ptrdiff_t(i);
    float c = (255.0f - in[0]) * kInv255f;
    float m = (255.0f - in[1]) * kInv255f;
    float y = (255.0f - in[2]) * kInv255f;
    float k = float(std::min({c, m, y}) * kBlackShare + kBlackOffset8);
    float w = 1.0f - k;
    float inv = 1.0f / w;
    float kOut = w * 255.0f;
    float mOut = (1.0f - (m - k) * inv) * 255.0f;
    float yOut = (1.0f - (y - k) * inv) * 255.0f;
    float cOut = float(double((1.0f - (c - k) * inv) * 255.0f) * kCyanKeep);
    out[0] = Clamp8(cOut);
    out[1] = Clamp8(mOut);
    out[2] = Clamp8(yOut);
    out[3] = Clamp8(kOut);
  }
}

// Near black the common ink passes 1 and 1 - k turns slightly negative; the
// quotient stays finite (1 - k is never 0 for a 16-bit sample) and the
// clamps give full ink in every plane.
void _ConvertRGB48toCMYK16Plain(uint16_t* samples, int32_t count) {
  if (count <= 0) return;  // count - 1 must not overflow
  for (int32_t i = count - 1; i >= 0; i--) {
    const uint16_t* in = samples + 3 * ptrdiff_t(i);
    uint16_t* out = samples + 4 * ptrdiff_t(i);
    float c = (32768.0f - in[0]) * kInv32768f;
    float m = (32768.0f - in[1]) * kInv32768f;
    float y = (32768.0f - in[2]) * kInv32768f;
    float k = float(std::min({c, m, y}) + kBlackOffset16);
    float inv = 1.0f / (1.0f - k);
    out[0] = Clamp16((c - k) * inv * 32768.0f);
    out[1] = Clamp16((m - k) * inv * 32768.0f);
    out[2] = Clamp16((y - k) * inv * 32768.0f);
    out[3] = Clamp16(k * 32768.0f);
  }
}
