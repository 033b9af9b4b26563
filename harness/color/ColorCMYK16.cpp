// 16-bit CMYK to RGB and back, in place, by the formulas' own steps in the
// same order and precision as the plain routines (ColorCMYKPlain.cpp), a
// block of pixels at a time: the block's samples are read whole into 32-bit
// planes first, converted there and then written out, three loops the
// vectoriser takes where one loop over interleaved samples defeats it.
// Where the processor has AVX-512, the forms of Color16AVX512.cpp run
// instead; these portable ones stay for every other processor and compiler.
#include "harness/color/ColorConversion.h"

#include <algorithm>
#include <cstddef>

#include "harness/color/Color16AVX512.h"
#include "harness/color/ColorPrivate.h"

using namespace colorstore;
using namespace colorstore::cmyk;

namespace {

constexpr int32_t kBlock = 256;

}  // namespace

void _ConvertCMYK16toRGB48(uint16_t* samples, int32_t count) {
  if (count <= 0) return;
  if (avx512::Usable16())
    avx512::CMYKToRGB16(samples, count);
  else
    portable::CMYKToRGB16(samples, count);
}

void _ConvertRGB48toCMYK16(uint16_t* samples, int32_t count) {
  if (count <= 0) return;
  if (avx512::Usable16())
    avx512::RGBToCMYK16(samples, count);
  else
    portable::RGBToCMYK16(samples, count);
}

// Forwards: block [f, f + n) is read from 4f on and written from 3f on, never
// past 4f + 4n, so nothing another block still has to read is overwritten.
COLOR_CLONES void colorstore::portable::CMYKToRGB16(uint16_t* samples, int32_t count) {
  for (int32_t first = 0; first < count; first += kBlock) {
    const int32_t n = count - first < kBlock ? count - first : kBlock;
    int32_t C[kBlock], M[kBlock], Y[kBlock], K[kBlock];
    const uint16_t* in = samples + 4 * ptrdiff_t(first);
    ReadPixels4(in, n, C, M, Y, K);
    for (int32_t j = 0; j < n; j++) {
      float c = C[j] * kInv32768f;
      float m = M[j] * kInv32768f;
      float y = Y[j] * kInv32768f;
      float k = float(K[j] * kInv32768 + kBlackOffset16);
      float w = float(1.0 - k);
      // The last step is single precision like the rest.
      C[j] = Clamp16(32768.0f - InkOverBlack(c, w, k, 32768.0f));
      M[j] = Clamp16(32768.0f - InkOverBlack(m, w, k, 32768.0f));
      Y[j] = Clamp16(32768.0f - InkOverBlack(y, w, k, 32768.0f));
    }
    uint16_t* out = samples + 3 * ptrdiff_t(first);
    WritePixels3(C, M, Y, n, out);
  }
}

// Backwards: block [f, f + n) is read from 3f on and written from 4f on, and
// every pixel before it ends below 3f, so walking from the last block
// overwrites nothing unread. Near black 1 - k turns slightly negative; the
// quotient stays finite and the clamps give full ink in every plane.
COLOR_CLONES void colorstore::portable::RGBToCMYK16(uint16_t* samples, int32_t count) {
  for (int32_t end = count; end > 0; end -= kBlock) {
    const int32_t first = end > kBlock ? end - kBlock : 0, n = end - first;
    int32_t C[kBlock], M[kBlock], Y[kBlock], K[kBlock];
    const uint16_t* in = samples + 3 * ptrdiff_t(first);
    ReadPixels3(in, n, C, M, Y);
    for (int32_t j = 0; j < n; j++) {
      float c = (32768.0f - C[j]) * kInv32768f;
      float m = (32768.0f - M[j]) * kInv32768f;
      float y = (32768.0f - Y[j]) * kInv32768f;
      float k = float(std::min(std::min(c, m), y) + kBlackOffset16);
      float inv = 1.0f / (1.0f - k);
      C[j] = Clamp16((c - k) * inv * 32768.0f);
      M[j] = Clamp16((m - k) * inv * 32768.0f);
      Y[j] = Clamp16((y - k) * inv * 32768.0f);
      K[j] = Clamp16(k * 32768.0f);
    }
    uint16_t* out = samples + 4 * ptrdiff_t(first);
    WritePixels4(C, M, Y, K, n, out);
  }
}
