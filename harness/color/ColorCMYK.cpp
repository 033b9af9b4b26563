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
#include <cstring>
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

// Pixels per block: a block's samples are read whole into 32-bit planes
// first, converted there and then written out, three loops the vectoriser
// takes where one loop over interleaved samples of two widths defeats it.
constexpr int32_t kBlock = 256;

}  // namespace

// Forwards: block [f, f + n) is read from 4f on and written from 3f on, never
// past 4f + 4n, so nothing another block still has to read is overwritten.
COLOR_CLONES void _ConvertCMYK8toRGB24(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  const float* __restrict table = InkOverBlackTable().data();
  for (int32_t first = 0; first < count; first += kBlock) {
    const int32_t n = count - first < kBlock ? count - first : kBlock;
    int32_t c[kBlock], m[kBlock], y[kBlock];
    const uint8_t* in = samples + 4 * ptrdiff_t(first);
    for (int32_t j = 0; j < n; j++) {
      const int32_t overK = int32_t(in[4 * j + 3]) * 256;
      c[j] = overK + in[4 * j];
      m[j] = overK + in[4 * j + 1];
      y[j] = overK + in[4 * j + 2];
    }
    for (int32_t j = 0; j < n; j++) {
      Triple rgb = CMYKCorrect8(table[c[j]], table[m[j]], table[y[j]]);
      c[j] = Clamp8(rgb.x);
      m[j] = Clamp8(rgb.y);
      y[j] = Clamp8(rgb.z);
    }
    uint8_t* out = samples + 3 * ptrdiff_t(first);
    for (int32_t j = 0; j < n; j++) {
      out[3 * j] = uint8_t(c[j]);
      out[3 * j + 1] = uint8_t(m[j]);
      out[3 * j + 2] = uint8_t(y[j]);
    }
  }
}

// Backwards: block [f, f + n) is read from 3f on and written from 4f on, and
// every pixel before it ends below 3f, so walking from the last block
// overwrites nothing unread.
COLOR_CLONES void _ConvertRGB24toCMYK8(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  const InkTables& t = RGBToCMYKTables();
  const uint8_t* __restrict cyan = t.cyan.data();
  const uint8_t* __restrict ink = t.ink.data();
  const uint8_t* __restrict black = t.black;
  for (int32_t end = count; end > 0; end -= kBlock) {
    const int32_t first = end > kBlock ? end - kBlock : 0, n = end - first;
    int32_t R[kBlock], G[kBlock], B[kBlock], row[kBlock];
    const uint8_t* in = samples + 3 * ptrdiff_t(first);
    for (int32_t j = 0; j < n; j++) {
      R[j] = in[3 * j];
      G[j] = in[3 * j + 1];
      B[j] = in[3 * j + 2];
      row[j] = std::max(std::max(R[j], G[j]), B[j]);
    }
    uint8_t cmyk[4 * kBlock];
    for (int32_t j = 0; j < n; j++) {
      const int32_t r = row[j] * 256;
      cmyk[4 * j] = cyan[r + R[j]];
      cmyk[4 * j + 1] = ink[r + G[j]];
      cmyk[4 * j + 2] = ink[r + B[j]];
      cmyk[4 * j + 3] = black[row[j]];
    }
    std::memcpy(samples + 4 * ptrdiff_t(first), cmyk, 4 * size_t(n));
  }
}
