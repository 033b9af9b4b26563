// The threshold dialog's inside: its item numbers, its colours, and the
// drawing it is built from (histogram, level marks, arrows, preview), shared
// by the dialog's files and their tests.
#pragma once

#include "harness/imagestore/ImageStore.h"
#include "harness/record/ImageInfo.h"
#include "toolbox/gui/Dialogs.h"

constexpr int16_t kThresholdDialogID = 1020;

// Dialog 1020's items, addressed by number.
enum : int16_t {
  kItemOK = 1,
  kItemCancel = 2,
  kItemFirstLevelField = 3,  // 3 to 6: levels 1 to 4
  kItemLastLevelField = 6,
  kItemFirstArrowStrip = 11,  // 11 to 14: levels 1 to 4
  kItemLastArrowStrip = 14,
  kItemHistogram = 15,
  kItemPreview = 19,
  kItemVerticalBar = 20,
  kItemHorizontalBar = 21,
  kItemMagnify = 23,
  kItemReduce = 24,
};

constexpr int32_t kHistogramBins = 256;
constexpr int32_t kLowestLevel = 0;
constexpr int32_t kHighestLevel = 255;
// Item 23 never brings the scale below this many pixels.
constexpr int32_t kSmallestHistogramScale = 20;
// While an arrow is dragged, the columns around its old place that are erased.
constexpr int16_t kArrowEraseLeft = 10;
constexpr int16_t kArrowEraseRight = 9;
constexpr int16_t kSelectAllText = 32767;

constexpr RGBColor kDialogWhite = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kDialogBlack = {0, 0, 0};
constexpr RGBColor kPreviewMidGrey = {0x7FFF, 0x7FFF, 0x7FFF};
constexpr RGBColor kCumulativeRed = {0xDD6B, 0x08C2, 0x06A2};

// The brightness counts of the whole filter rectangle.
struct HistogramCounts {
  int32_t counts[kHistogramBins];
  int32_t maxCount;
  int32_t total;
};

// The histogram pass: counts every pixel's brightness on the 0 to 255 scale,
// polling for cancel before each row. sampleBytes is 1 or 2; row is a buffer
// of (cols + 2) x planes samples. False when the user cancelled.
Boolean _CountHistogram(NamedImage* image, ImageInfo* info, int32_t sampleBytes, Ptr row, HistogramCounts* histogram);

// The bars at scale S and the cumulative curve, in item 15. With erase the
// area is cleared first (a redraw after a change of scale).
void _DrawHistogram(DialogPtr dialog, const HistogramCounts* histogram, int32_t scale, Boolean erase);
// XOR-draws the mark of a level across the histogram; twice restores the
// pixels. A level outside 0 to 255 has no column and draws nothing.
void XDrawThreshLine(DialogPtr dialog, int32_t level);
// The outline triangle of a level in an arrow strip, its apex at the strip's
// top under histogram column level, halfWidth to each side at its base.
// Drawn in the current port, clipped to the strip.
void _DrawArrow(const Rect* strip, int32_t level, int16_t histogramLeft, int16_t halfWidth);

// The world that ProxyDraw copies into the preview item; one preview at a time.
extern GWorldPtr gProxyPtr;
// The preview item's draw routine: one block copy of the proxy world.
void ProxyDraw(DialogPtr dialog, int16_t item);
// Makes ProxyDraw the item's draw routine and world the image it copies.
void SetupProxyDraw(DialogPtr dialog, int16_t item, GWorldPtr world);

// Rewrites the proxy world for the viewport (image rows and columns): every
// pixel grey by its brightness, tinted where the marking turns it black,
// except the world's leftmost column and image row 0. previous and current
// are row buffers of (cols + 2) x planes samples, brightness two rows of
// (cols + 2) 8-bit values and marks one of cols + 2 bytes.
struct PreviewBuffers {
  Ptr previous;
  Ptr current;
  Ptr previousBrightness;
  Ptr currentBrightness;
  Ptr marks;
};
void _ComputePreview(NamedImage* image, const ImageInfo* info, int32_t sampleBytes, const Rect* viewport,
                     const int32_t levels[4], const PreviewBuffers* buffers, GWorldPtr world);
