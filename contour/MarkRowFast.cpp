// The row kernels the engine runs, written for the compiler's vectoriser: the
// brightness rows are formed first, then every pixel is judged by the smallest
// and largest brightness of its 2 x 2 block, without branches.
#include <algorithm>

#include "contour/Contour.h"
#include "contour/MarkRow.h"

// On x86-64 each entry point is also built for AVX2 and for AVX-512 (the
// x86-64-v4 level), the best one chosen when the module loads: the baseline
// instruction set has no byte shuffle to regroup the interleaved R, G, B
// samples, so only the wider builds vectorise colour rows, and each judges
// twice as many grey pixels per step as the one below it.
// (GCC only: clang 14 leaves the clones of hidden functions unresolved.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KERNEL_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define KERNEL_CLONES
#endif
// The helpers are inlined into each build of an entry point, so that each is
// compiled for that build's instruction set.
#define KERNEL_INLINE inline __attribute__((always_inline))

namespace {

// Levels that no brightness can cross become 0, which never marks (nothing is
// below it), so the comparisons fit the sample type and stay exact.
uint8_t KernelLevel8(int16_t level) { return level >= 1 && level <= UINT8_MAX ? uint8_t(level) : 0; }

uint16_t KernelThreshold16(int32_t level) {
  const int32_t highest = UINT16_MAX >> kThresholdShift16;
  return level >= 1 && level <= highest ? uint16_t(level << kThresholdShift16) : 0;
}

// All ones where the block's brightness range [lo, hi] crosses one of the
// levels, i.e. lo < L <= hi.
template <typename Sample>
KERNEL_INLINE Sample CrossMask(Sample lo, Sample hi, Sample l1, Sample l2, Sample l3, Sample l4) {
  bool on = (lo < l1 && l1 <= hi) | (lo < l2 && l2 <= hi) | (lo < l3 && l3 <= hi) | (lo < l4 && l4 <= hi);
  return Sample(-Sample(on));
}

// One pixel c >= 1: white, or black on a contour.
template <typename Sample>
KERNEL_INLINE Sample MarkPixel(const Sample* __restrict up, const Sample* __restrict cur, int32_t c, Sample l1,
                               Sample l2, Sample l3, Sample l4, Sample white) {
  Sample lo = std::min(std::min(cur[c], cur[c - 1]), std::min(up[c], up[c - 1]));
  Sample hi = std::max(std::max(cur[c], cur[c - 1]), std::max(up[c], up[c - 1]));
  return Sample(white & ~CrossMask(lo, hi, l1, l2, l3, l4));
}

// Pixels are judged a span of a fixed count at a time, which the vectoriser
// turns into whole vectors with no scalar remainder; a row that does not end
// on a span's boundary ends with one span laid over the one before it, so
// some pixels are judged twice, to the same value.
constexpr int32_t kSpan = 64;

// out[c] for c >= 1: white, or black on a contour. Column 0 is left to the
// caller.
template <typename Sample>
KERNEL_INLINE void MarkPixels(const Sample* __restrict up, const Sample* __restrict cur, int32_t cols,
                              const Sample l[4], Sample white, Sample* __restrict pixel) {
  const Sample l1 = l[0], l2 = l[1], l3 = l[2], l4 = l[3];
  if (cols - 1 < kSpan) {
    for (int32_t c = 1; c < cols; c++) pixel[c] = MarkPixel(up, cur, c, l1, l2, l3, l4, white);
    return;
  }
  int32_t first = 1;
  for (;; first += kSpan) {
    if (first + kSpan > cols) first = cols - kSpan;
    for (int32_t i = 0; i < kSpan; i++) pixel[first + i] = MarkPixel(up, cur, first + i, l1, l2, l3, l4, white);
    if (first + kSpan == cols) break;
  }
}

template <typename Sample>
KERNEL_INLINE void SpreadColour(const Sample* __restrict pixel, int32_t count, Sample* __restrict out) {
  for (int32_t c = 0; c < count; c++) {
    out[3 * c] = pixel[c];
    out[3 * c + 1] = pixel[c];
    out[3 * c + 2] = pixel[c];
  }
}

// Colour rows are judged a block of pixels at a time into a small local row,
// which is then spread to the three samples of each pixel: two simple loops
// the vectoriser takes, where one loop doing both defeats it. A block holds
// one pixel more than it judges, and judges a multiple of the vector width.
constexpr int32_t kColourBlock = 512 + 1;

template <typename Sample>
KERNEL_INLINE void MarkPixelsColour(const Sample* up, const Sample* cur, int32_t cols, const Sample l[4],
                                    Sample white, Sample* out) {
  Sample pixel[kColourBlock];
  pixel[0] = white;  // column 0
  for (int32_t first = 0; first < cols;) {
    // After the first block, a block starts one pixel early so that the
    // judging loop can look left.
    const int32_t start = first == 0 ? 0 : first - 1;
    const int32_t end = std::min(cols, start + kColourBlock);
    MarkPixels(up + start, cur + start, end - start, l, white, pixel);
    SpreadColour(pixel + (first - start), end - first, out + 3 * first);
    first = end;
  }
}

// Any other plane count: the pixels are judged in place in the output row's
// first samples, then spread backwards so no value is overwritten before use.
template <typename Sample>
KERNEL_INLINE void SpreadPixels(Sample* out, int32_t cols, int32_t planes) {
  for (int32_t c = cols - 1; c >= 0; c--) {
    Sample value = out[c];
    for (int32_t p = planes - 1; p >= 0; p--) out[c * planes + p] = value;
  }
}

template <typename Sample>
KERNEL_INLINE void MarkRow(const Sample* up, const Sample* cur, int32_t cols, int32_t planes, const Sample l[4],
                           Sample white, Sample* out) {
  if (cols <= 0 || planes <= 0) return;
  if (planes == kColourPlanes) {
    MarkPixelsColour(up, cur, cols, l, white, out);
    return;
  }
  out[0] = white;
  MarkPixels(up, cur, cols, l, white, out);
  if (planes > 1) SpreadPixels(out, cols, planes);
}

}  // namespace

KERNEL_CLONES void BrightnessRow8(const uint8_t* __restrict row, int32_t cols, int32_t planes,
                                  uint8_t* __restrict brightness) {
  if (planes == kColourPlanes) {
    for (int32_t c = 0; c < cols; c++) {
      uint16_t sum = uint16_t(row[3 * c] + row[3 * c + 1] + row[3 * c + 2]);
      brightness[c] = uint8_t(sum / 3);
    }
    return;
  }
  if (planes <= 0) return;
  for (int32_t c = 0; c < cols; c++) brightness[c] = row[c * planes];
}

KERNEL_CLONES void BrightnessRow16(const uint16_t* __restrict row, int32_t cols, int32_t planes,
                                   uint16_t* __restrict brightness) {
  if (planes == kColourPlanes) {
    // Three samples of up to 65535 need 18 bits.
    for (int32_t c = 0; c < cols; c++) {
      uint32_t sum = uint32_t(row[3 * c]) + row[3 * c + 1] + row[3 * c + 2];
      brightness[c] = uint16_t(sum / 3);
    }
    return;
  }
  if (planes <= 0) return;
  for (int32_t c = 0; c < cols; c++) brightness[c] = row[c * planes];
}

KERNEL_CLONES void MarkRowFast8(const uint8_t* upBrightness, const uint8_t* brightness, int32_t cols,
                                int32_t planes, const int16_t levels[kContourLevelCount], uint8_t* out) {
  uint8_t l[kContourLevelCount];
  for (int32_t i = 0; i < kContourLevelCount; i++) l[i] = KernelLevel8(levels[i]);
  MarkRow(upBrightness, brightness, cols, planes, l, kContourWhite8, out);
}

KERNEL_CLONES void MarkRowFast16(const uint16_t* upBrightness, const uint16_t* brightness, int32_t cols,
                                 int32_t planes, const int32_t levels[kContourLevelCount], uint16_t* out) {
  uint16_t l[kContourLevelCount];
  for (int32_t i = 0; i < kContourLevelCount; i++) l[i] = KernelThreshold16(levels[i]);
  MarkRow(upBrightness, brightness, cols, planes, l, kContourWhite16, out);
}
