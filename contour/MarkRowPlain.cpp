// The contour rule pixel by pixel, level by level, as a reader would check it
// by hand. The engine runs the fast form; this one is the reference it is
// tested and measured against.
#include "contour/Contour.h"
#include "contour/MarkRow.h"

namespace {

int32_t Brightness8(const uint8_t* row, int32_t c, int32_t planes) {
  if (planes == kColourPlanes) return (row[3 * c] + row[3 * c + 1] + row[3 * c + 2]) / 3;
  return row[c * planes];
}

int32_t Brightness16(const uint16_t* row, int32_t c, int32_t planes) {
  if (planes == kColourPlanes) return (int32_t(row[3 * c]) + row[3 * c + 1] + row[3 * c + 2]) / 3;
  return row[c * planes];
}

// h is the pixel, the other three its left, up and upper-left neighbours.
// Formed in 64 bits so that any 32-bit level (times 128) compares exactly.
bool OnContour(int64_t h, int64_t left, int64_t up, int64_t upLeft, int64_t level) {
  if (h < level) return left >= level || up >= level || upLeft >= level;
  return left < level || up < level || upLeft < level;
}

template <typename Sample>
void SetPixel(Sample* out, int32_t c, int32_t planes, Sample value) {
  for (int32_t p = 0; p < planes; p++) out[c * planes + p] = value;
}

}  // namespace

void MarkRowPlain8(const uint8_t* upRow, const uint8_t* row, int32_t cols, int32_t planes,
                   const int16_t levels[kContourLevelCount], uint8_t* out) {
  if (planes <= 0) return;
  for (int32_t c = 0; c < cols; c++) {
    SetPixel(out, c, planes, kContourWhite8);
    if (c == 0) continue;
    int32_t h = Brightness8(row, c, planes);
    int32_t left = Brightness8(row, c - 1, planes);
    int32_t up = Brightness8(upRow, c, planes);
    int32_t upLeft = Brightness8(upRow, c - 1, planes);
    for (int32_t i = 0; i < kContourLevelCount; i++) {
      if (OnContour(h, left, up, upLeft, levels[i])) SetPixel(out, c, planes, kContourBlack8);
    }
  }
}

void MarkRowPlain16(const uint16_t* upRow, const uint16_t* row, int32_t cols, int32_t planes,
                    const int32_t levels[kContourLevelCount], uint16_t* out) {
  if (planes <= 0) return;
  for (int32_t c = 0; c < cols; c++) {
    SetPixel(out, c, planes, kContourWhite16);
    if (c == 0) continue;
    int32_t h = Brightness16(row, c, planes);
    int32_t left = Brightness16(row, c - 1, planes);
    int32_t up = Brightness16(upRow, c, planes);
    int32_t upLeft = Brightness16(upRow, c - 1, planes);
    for (int32_t i = 0; i < kContourLevelCount; i++) {
      int64_t threshold = int64_t(levels[i]) * (int64_t(1) << kThresholdShift16);
      if (OnContour(h, left, up, upLeft, threshold)) SetPixel(out, c, planes, kContourBlack16);
    }
  }
}
