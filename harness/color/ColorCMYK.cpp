// 8-bit CMYK to RGB and back, in place, by the formulas' own steps in the
// same order and precision as the plain routines (ColorCMYKPlain.cpp), a
// block of pixels at a time, in loops the vectoriser takes. (Tables of the
// inks over black cost more here than the arithmetic: the vector units have
// no cheap gather.)
#include "harness/color/ColorConversion.h"

#include <algorithm>
#include <cstddef>

#include "harness/color/ColorAVX512.h"
#include "harness/color/ColorPrivate.h"

using namespace colorstore;
using namespace colorstore::cmyk;

namespace {

// Pixels per block: a block's samples are read whole into 32-bit planes
// first, converted there and then written out, three loops the vectoriser
// takes where one loop over interleaved samples of two widths defeats it.
constexpr int32_t kBlock = 256;

}  // namespace

void _ConvertCMYK8toRGB24(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  if (avx512::Usable())
    avx512::CMYKToRGB8(samples, count);
  else
    portable::CMYKToRGB8(samples, count);
}

void _ConvertRGB24toCMYK8(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  if (avx512::Usable())
    avx512::RGBToCMYK8(samples, count);
  else
    portable::RGBToCMYK8(samples, count);
}

// Forwards: block [f, f + n) is read from 4f on and written from 3f on, never
// past 4f + 4n, so nothing another block still has to read is overwritten.
COLOR_CLONES void colorstore::portable::CMYKToRGB8(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  for (int32_t first = 0; first < count; first += kBlock) {
    const int32_t n = count - first < kBlock ? count - first : kBlock;
    int32_t C[kBlock], M[kBlock], Y[kBlock], K[kBlock];
    float vc[kBlock], vm[kBlock], vy[kBlock];
    const uint8_t* in = samples + 4 * ptrdiff_t(first);
    ReadPixels4(in, n, C, M, Y, K);
    for (int32_t j = 0; j < n; j++) {
      float c = float((255 - C[j]) * kInv255);
      float m = float((255 - M[j]) * kInv255);
      float y = float((255 - Y[j]) * kInv255);
      float k = float((255 - K[j]) * kInv255 + kBlackOffset8);
      float w = float(1.0 - k);
      vc[j] = InkOverBlack(c, w, k, 255.0f);
      vm[j] = InkOverBlack(m, w, k, 255.0f);
      vy[j] = InkOverBlack(y, w, k, 255.0f);
    }
    for (int32_t j = 0; j < n; j++) {
      Triple rgb = CMYKCorrect8(vc[j], vm[j], vy[j]);
      C[j] = Clamp8(rgb.x);
      M[j] = Clamp8(rgb.y);
      Y[j] = Clamp8(rgb.z);
    }
    uint8_t* out = samples + 3 * ptrdiff_t(first);
    WritePixels3(C, M, Y, n, out);
  }
}

// Backwards: block [f, f + n) is read from 3f on and written from 4f on, and
// every pixel before it ends below 3f, so walking from the last block
// overwrites nothing unread.
COLOR_CLONES void colorstore::portable::RGBToCMYK8(uint8_t* samples, int32_t count) {
  if (count <= 0) return;
  for (int32_t end = count; end > 0; end -= kBlock) {
    const int32_t first = end > kBlock ? end - kBlock : 0, n = end - first;
    int32_t C[kBlock], M[kBlock], Y[kBlock], K[kBlock];
    const uint8_t* in = samples + 3 * ptrdiff_t(first);
    ReadPixels3(in, n, C, M, Y);
    for (int32_t j = 0; j < n; j++) {
      float c = (255.0f - C[j]) * kInv255f;
      float m = (255.0f - M[j]) * kInv255f;
      float y = (255.0f - Y[j]) * kInv255f;
      float k = float(std::min(std::min(c, m), y) * kBlackShare + kBlackOffset8);
      float w = 1.0f - k;
      float inv = 1.0f / w;
      C[j] = Clamp8(float(double((1.0f - (c - k) * inv) * 255.0f) * kCyanKeep));
      M[j] = Clamp8((1.0f - (m - k) * inv) * 255.0f);
      Y[j] = Clamp8((1.0f - (y - k) * inv) * 255.0f);
      K[j] = Clamp8(w * 255.0f);
    }
    uint8_t* out = samples + 4 * ptrdiff_t(first);
    WritePixels4(C, M, Y, K, n, out);
  }
}
