// The filter for images of one byte per sample: fetch the levels, let the
// user change them, hand them back, then mark the image store row by row.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "contour/Contour.h"
#include "contour/MarkRow.h"
#include "contour/ContourPrivate.h"
#include "contour/dialog/ThresholdDialog.h"

namespace {

// With one plane a row is its own brightness row; otherwise it is formed in
// the scratch row.
const uint8_t* RowBrightness8(const uint8_t* row, int32_t cols, int32_t planes, uint8_t* scratch) {
  if (planes == 1) return row;
  BrightnessRow8(row, cols, planes, scratch);
  return scratch;
}

}  // namespace

int32_t ProcessImage(NamedImage* image, ImageInfo* info, Handle parameters, SPBlock* settings, Boolean silent) {
  const int32_t cols = std::max<int32_t>(info->cols, 0);
  const int32_t rows = info->rows;
  const int32_t planes = std::abs(int32_t(info->storedPlanes));
  const int32_t rowBytes = cols * planes;

  MarkingBuffers buffers;
  OSErr err = _AllocateMarkingBuffers(&buffers, cols, planes, sizeof(uint8_t));
  if (err != noErr) return err;

  int16_t levels[kContourLevelCount];
  for (int32_t i = 0; i < kContourLevelCount; i++) levels[i] = int16_t(GetSPInputSettingLong(settings, i));

  int16_t item = kDialogItemOK;
  if (!silent) item = InteractiveDialog(image, info, parameters, &levels[0], &levels[1], &levels[2], &levels[3]);

  const int32_t finalLevels[kContourLevelCount] = {levels[0], levels[1], levels[2], levels[3]};
  _StoreLevels(info, settings, finalLevels);
  if (item != kDialogItemOK) {
    _ReleaseMarkingBuffers(&buffers);
    return userCanceledErr;
  }

  auto* previous = reinterpret_cast<uint8_t*>(buffers.previous);
  auto* current = reinterpret_cast<uint8_t*>(buffers.current);
  auto* output = reinterpret_cast<uint8_t*>(buffers.output);
  auto* previousScratch = reinterpret_cast<uint8_t*>(buffers.previousBrightness);
  auto* currentScratch = reinterpret_cast<uint8_t*>(buffers.currentBrightness);

  // Row 0 has no row above it and is white in every sample.
  GetLine(image, 0, 0, rowBytes, previous);
  const uint8_t* upBrightness = RowBrightness8(previous, cols, planes, previousScratch);
  memset(output, kContourWhite8, size_t(rowBytes));
  PutLine(image, 0, 0, rowBytes, output);

  for (int32_t r = 1; r < rows; r++) {
    DoProgress(info, r + rows, 2 * rows);
    if (CommandPeriod(info)) {
      _ReleaseMarkingBuffers(&buffers);
      return userCanceledErr;
    }
    GetLine(image, 0, r, rowBytes, current);
    const uint8_t* brightness = RowBrightness8(current, cols, planes, currentScratch);
    MarkRowFast8(upBrightness, brightness, cols, planes, levels, output);
    PutLine(image, 0, r, rowBytes, output);
    // This row is the next one's upper row; its brightness stays where it is.
    std::swap(previous, current);
    std::swap(previousScratch, currentScratch);
    upBrightness = brightness;
  }

  _ReleaseMarkingBuffers(&buffers);
  return noErr;
}
