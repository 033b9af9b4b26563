// 8-bit CMYK to RGB and back, in place, through tables built once from the
// formulas' own steps (ColorCMYKPlain.cpp), so every sample is the formulas'
// bit for bit:
// - CMYK to RGB: each ink laid over black depends on its own sample and K
//   alone, one entry of a 256 x 256 table; the colour correction that mixes
//   the three is still worked out for each pixel.
// - RGB to CMYK: the black share depends on the pixel's smallest ink amount,
//   that of its largest sample, so every output sample depends on its own
//   input sample and that largest one: tables of 256 x 256 bytes.
#include "harness/color/ColorConversion.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "harness/color/ColorPrivate.h"

using namespace colorstore;

namespace {

constexpr size_t kPairs = 256 * 256;

// Indexed by K × 256 + ink sample.
const std::vector<float>& InkOverBlackTable() {
  static const std::vector<float> t = [] {
    std::vector<float> made(kPairs);
    for (int K = 0; K < 256; K++)
      for (int X = 0; X < 256; X++) made[size_t(K) * 256 + size_t(X)] = CMYKInk8(uint8_t(X), uint8_t(K));
    return made;
  }();
  return t;
}

// Indexed by largest sample × 256 + own sample.
struct InkTables {
  std::vector<uint8_t> cyan, ink;
  uint8_t black[256];
};

const InkTables& RGBToCMYKTables() {
  static const InkTables t = [] {
    InkTables made;
    made.cyan.resize(kPairs);
    made.ink.resize(kPairs);
    for (int largest = 0; largest < 256; largest++) {
      made.black[largest] = BlackOfLargest8(uint8_t(largest));
      for (int v = 0; v < 256; v++) {
        made.cyan[size_t(largest) * 256 + size_t(v)] = CyanOf8(uint8_t(v), uint8_t(largest));
        made.ink[size_t(largest) * 256 + size_t(v)] = InkOf8(uint8_t(v), uint8_t(largest));
      }
    }
    return made;
  }();
  return t;
}

}  // namespace

// Forwards: pixel i is read at 4i and written at 3i, never past 4i + 2; the
// pixel is read whole first because its own samples overlap for the first
// pixels.
void _ConvertCMYK8toRGB24(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  const float* table = InkOverBlackTable().data();
  const uint8_t* in = samples;
  uint8_t* out = samples;
  for (int32_t i = 0; i < count; i++, in += 4, out += 3) {
    const float* overK = table + size_t(in[3]) * 256;
    float vc = overK[in[0]], vm = overK[in[1]], vy = overK[in[2]];
    CMYKFinish8(vc, vm, vy, out);
  }
}

// Backwards: pixel i is read at 3i and written at 4i, and every pixel before
// it ends below 3i, so walking from the last pixel overwrites nothing unread.
void _ConvertRGB24toCMYK8(uint8_t* samples, int32_t count) {
  if (count <= 0) return;  // count - 1 must not overflow
  const InkTables& t = RGBToCMYKTables();
  for (int32_t i = count - 1; i >= 0; i--) {
    const uint8_t* in = samples + 3 * ptrdiff_t(i);
    uint8_t* out = samples + 4 * ptrdiff_t(i);
    const uint8_t R = in[0], G = in[1], B = in[2];
    const size_t row = size_t(std::max({R, G, B})) * 256;
    out[0] = t.cyan[row + R];
    out[1] = t.ink[row + G];
    out[2] = t.ink[row + B];
    out[3] = t.black[row / 256];
  }
}
