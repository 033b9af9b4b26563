// The row kernels the engine runs, written for the compiler's vectoriser: the
// brightness rows are formed first, then every pixel is judged by the smallest
// and largest brightness of its 2 x 2 block, without branches.
#include <algorithm>

#include "contour/Contour.h"
#include "contour/MarkRow.h"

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
inline Sample CrossMask(Sample lo, Sample hi, Sample l1, Sample l2, Sample l3, Sample l4) {
  bool on = (lo < l1 && l1 <= hi) | (lo < l2 && l2 <= hi) | (lo < l3 && l3 <= hi) | (lo < l4 && l4 <= hi);
  return Sample(-Sample(on));
}

// out[c] for c >= 1: white, or black on a contour. Column 0 is left to the
// caller.
template <typename Sample>
void MarkPixels(const Sample* __restrict up, const Sample* __restrict cur, int32_t cols, const Sample l[4],
                Sample white, Sample* __restrict pixel) {
  const Sample l1 = l[0], l2 = l[1], l3 = l[2], l4 = l[3];
  for (int32_t c = 1; c < cols; c++) {
    Sample lo = std::min(std::min(cur[c], cur[c - 1]), std::min(up[c], up[c - 1]));
    Sample hi = std::max(std::max(cur[c], cur[c - 1]), std::max(up[c], up[c - 1]));
    pixel[c] = Sample(white & ~CrossMask(lo, hi, l1, l2, l3, l4));
  }
}

// The same, with each pixel's value copied to its three samples.
template <typename Sample>
void MarkPixelsColour(const Sample* __restrict up, const Sample* __restrict cur, int32_t cols, const Sample l[4],
                      Sample white, Sample* __restrict out) {
  const Sample l1 = l[0], l2 = l[1], l3 = l[2], l4 = l[3];
  out[0] = out[1] = out[2] = white;
  for (int32_t c = 1; c < cols; c++) {
    Sample lo = std::min(std::min(cur[c], cur[c - 1]), std::min(up[c], up[c - 1]));
    Sample hi = std::max(std::max(cur[c], cur[c - 1]), std::max(up[c], up[c - 1]));
    Sample value = Sample(white & ~CrossMask(lo, hi, l1, l2, l3, l4));
    out[3 * c] = value;
    out[3 * c + 1] = value;
    out[3 * c + 2] = value;
  }
}

// Any other plane count: the pixels are judged in place in the output row's
// first samples, then spread backwards so no value is overwritten before use.
template <typename Sample>
void SpreadPixels(Sample* out, int32_t cols, int32_t planes) {
  for (int32_t c = cols - 1; c >= 0; c--) {
    Sample value = out[c];
    for (int32_t p = planes - 1; p >= 0; p--) out[c * planes + p] = value;
  }
}

template <typename Sample>
void MarkRow(const Sample* up, const Sample* cur, int32_t cols, int32_t planes, const Sample l[4], Sample white,
             Sample* out) {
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

void BrightnessRow8(const uint8_t* __restrict row, int32_t cols, int32_t planes, uint8_t* __restrict brightness) {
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

void BrightnessRow16(const uint16_t* __restrict row, int32_t cols, int32_t planes,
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

void MarkRowFast8(const uint8_t* upBrightness, const uint8_t* brightness, int32_t cols, int32_t planes,
                  const int16_t levels[kContourLevelCount], uint8_t* out) {
  uint8_t l[kContourLevelCount];
  for (int32_t i = 0; i < kContourLevelCount; i++) l[i] = KernelLevel8(levels[i]);
  MarkRow(upBrightness, brightness, cols, planes, l, kContourWhite8, out);
}

void MarkRowFast16(const uint16_t* upBrightness, const uint16_t* brightness, int32_t cols, int32_t planes,
                   const int32_t levels[kContourLevelCount], uint16_t* out) {
  uint16_t l[kContourLevelCount];
  for (int32_t i = 0; i < kContourLevelCount; i++) l[i] = KernelThreshold16(levels[i]);
  MarkRow(upBrightness, brightness, cols, planes, l, kContourWhite16, out);
}
