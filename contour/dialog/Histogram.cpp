// The threshold dialog's histogram: the one pass that counts the brightness
// of every pixel, the bars with their cumulative curve, the XOR level marks
// and the arrows under them.
#include <algorithm>
#include <cstring>

#include "contour/Contour.h"
#include "contour/dialog/ThresholdDialogPrivate.h"
#include "harness/dialog/DialogHelpers.h"
#include "toolbox/core/Memory.h"

namespace {

constexpr int32_t kColourPlanes = 3;
// A 16-bit brightness v falls into bin v / 128; (R + G + B) / 3 / 128 is
// (R + G + B) / 384.
constexpr uint32_t kBinShift16 = 7;
constexpr uint32_t kColourBinDivisor16 = 3u << kBinShift16;
constexpr Rect kWideOpenClip = {-32767, -32767, 32767, 32767};

// Eight tables that take turns, so that a run of equal samples (a smooth
// area) does not make every count wait for the one before it.
constexpr int kSplit = 8;
struct SplitCounts {
  uint32_t bins[kSplit][kHistogramBins];
};

void CountGrey8(const uint8_t* row, int32_t n, SplitCounts* split) {
  int32_t c = 0;
  for (; c + 8 <= n; c += 8) {
    uint64_t w;
    std::memcpy(&w, row + c, sizeof w);
    for (int k = 0; k < kSplit; k++) split->bins[k][(w >> (8 * k)) & 0xFF]++;
  }
  for (; c < n; c++) split->bins[0][row[c]]++;
}

// Grey bytes are counted two at a time, by the pair they make: half as
// many counts, in a table of every pair that is folded into the bins at the
// end of the pass. Without memory for that table they are counted one by one.
constexpr int32_t kPairCount = 1 << 16;

void CountGreyPairs8(const uint8_t* row, int32_t n, uint32_t* pairs, SplitCounts* split) {
  int32_t c = 0;
  for (; c + 2 <= n; c += 2) {
    uint16_t pair;
    std::memcpy(&pair, row + c, sizeof pair);
    pairs[pair]++;
  }
  if (c < n) split->bins[0][row[c]]++;
}

void FoldPairs(const uint32_t* pairs, SplitCounts* split) {
  for (int32_t i = 0; i < kPairCount; i++) {
    split->bins[1][i & 0xFF] += pairs[i];
    split->bins[2][i >> 8] += pairs[i];
  }
}

// (R + G + B) / 3 by a multiplication: 43691 / 2^17 is a third to within an
// error that, for sums up to 3 x 255, never reaches the next whole number.
inline uint32_t Third(uint32_t sum) { return (sum * 43691u) >> 17; }

void CountColour8(const uint8_t* row, int32_t cols, SplitCounts* split) {
  int32_t c = 0;
  for (; c + 4 <= cols; c += 4) {
    const uint8_t* p = row + 3 * c;
    split->bins[0][Third(p[0] + p[1] + p[2])]++;
    split->bins[1][Third(p[3] + p[4] + p[5])]++;
    split->bins[2][Third(p[6] + p[7] + p[8])]++;
    split->bins[3][Third(p[9] + p[10] + p[11])]++;
  }
  for (; c < cols; c++) split->bins[0][Third(row[3 * c] + row[3 * c + 1] + row[3 * c + 2])]++;
}

void CountGrey16(const uint16_t* row, int32_t n, SplitCounts* split) {
  for (int32_t c = 0; c < n; c++)
    split->bins[c & (kSplit - 1)][std::min<uint32_t>(255, uint32_t(row[c]) >> kBinShift16)]++;
}

void CountColour16(const uint16_t* row, int32_t cols, SplitCounts* split) {
  for (int32_t c = 0; c < cols; c++) {
    uint32_t sum = uint32_t(row[3 * c]) + row[3 * c + 1] + row[3 * c + 2];
    split->bins[c & 3][std::min<uint32_t>(255, sum / kColourBinDivisor16)]++;
  }
}

}  // namespace

Boolean _CountHistogram(NamedImage* image, ImageInfo* info, int32_t sampleBytes, Ptr row, HistogramCounts* histogram) {
  const int32_t cols = std::max<int32_t>(info->cols, 0);
  const int32_t rows = info->rows;
  const int32_t planes = std::abs(int32_t(info->storedPlanes));
  const int32_t rowBytes = cols * planes * sampleBytes;
  std::memset(histogram, 0, sizeof *histogram);
  // An image holds fewer than 32767 x 32767 pixels, so 32 bits never
  // overflow even with every pixel in one bin of one table.
  SplitCounts split;
  std::memset(&split, 0, sizeof split);
  const bool byPairs = sampleBytes == 1 && planes != kColourPlanes;
  auto* pairs = byPairs ? reinterpret_cast<uint32_t*>(NewPtrClear(Size(kPairCount) * Size(sizeof(uint32_t)))) : nullptr;
  for (int32_t r = 0; r < rows; r++) {
    if (CommandPeriod(info)) {
      if (pairs) DisposePtr(reinterpret_cast<Ptr>(pairs));
      return false;
    }
    GetLine(image, 0, r, rowBytes, row);
    // The colour rule takes three samples a pixel; any other count takes the
    // row's first cols samples.
    if (sampleBytes == 1 && planes == kColourPlanes)
      CountColour8(reinterpret_cast<const uint8_t*>(row), cols, &split);
    else if (pairs)
      CountGreyPairs8(reinterpret_cast<const uint8_t*>(row), cols, pairs, &split);
    else if (sampleBytes == 1)
      CountGrey8(reinterpret_cast<const uint8_t*>(row), cols, &split);
    else if (planes == kColourPlanes)
      CountColour16(reinterpret_cast<const uint16_t*>(row), cols, &split);
    else
      CountGrey16(reinterpret_cast<const uint16_t*>(row), cols, &split);
  }
  if (pairs) {
    FoldPairs(pairs, &split);
    DisposePtr(reinterpret_cast<Ptr>(pairs));
  }
  for (int32_t b = 0; b < kHistogramBins; b++) {
    uint32_t sum = 0;
    for (int k = 0; k < kSplit; k++) sum += split.bins[k][b];
    histogram->counts[b] = int32_t(sum);
    histogram->maxCount = std::max(histogram->maxCount, histogram->counts[b]);
    histogram->total += histogram->counts[b];
  }
  return true;
}

void _DrawHistogram(DialogPtr dialog, const HistogramCounts* histogram, int32_t scale, Boolean erase) {
  Rect hist;
  GetDRect(dialog, kItemHistogram, &hist);
  const int32_t histH = hist.bottom - hist.top;
  if (erase) EraseRect(&hist);

  // Single precision, the reciprocal first, truncated toward zero; a bar
  // taller than the area (a scale below the largest count) stops at its top.
  RGBForeColor(&kDialogBlack);
  const float perCount = scale > 0 ? 1.0f / float(scale) : 0.0f;
  for (int32_t b = 0; b < kHistogramBins; b++) {
    int32_t h = int32_t(std::min(float(histogram->counts[b]) * perCount * float(histH), float(histH)));
    MoveTo(int16_t(hist.left + b), hist.bottom);
    LineTo(int16_t(hist.left + b), int16_t(hist.bottom - h));
  }

  RGBForeColor(&kCumulativeRed);
  const float perPixel = histogram->total > 0 ? 1.0f / float(histogram->total) : 0.0f;
  int64_t cumulative = 0;
  for (int32_t b = 0; b < kHistogramBins; b++) {
    cumulative += histogram->counts[b];
    int32_t y = int32_t(float(cumulative) * perPixel * float(histH));
    MoveTo(int16_t(hist.left + b), int16_t(hist.bottom - y));
    LineTo(int16_t(hist.left + b), int16_t(hist.bottom - y));
  }
  RGBForeColor(&kDialogBlack);
}

void XDrawThreshLine(DialogPtr dialog, int32_t level) {
  if (level < kLowestLevel || level > kHighestLevel) return;
  Rect hist;
  GetDRect(dialog, kItemHistogram, &hist);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortDialogPort(dialog);
  PenMode(patXor);
  MoveTo(int16_t(hist.left + level), hist.bottom);
  LineTo(int16_t(hist.left + level), hist.top);
  PenMode(patCopy);
  SetPort(saved);
}

void _DrawArrow(const Rect* strip, int32_t level, int16_t histogramLeft, int16_t halfWidth) {
  // A level far outside 0 to 255 would reach into the items beside the strip.
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  ClipRect(strip);
  PenMode(patCopy);
  const int32_t x0 = std::clamp<int32_t>(histogramLeft + level, -16384, 16383);
  const int16_t base = int16_t(strip->bottom - 1);
  MoveTo(int16_t(x0), strip->top);
  LineTo(int16_t(x0 + halfWidth), base);
  LineTo(int16_t(x0 - halfWidth), base);
  LineTo(int16_t(x0), strip->top);
  if (savedClip) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  } else {
    ClipRect(&kWideOpenClip);
  }
}
