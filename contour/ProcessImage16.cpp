// The filter for images of two bytes per sample (16-bit greyscale, 48-bit
// RGB): as for one byte per sample, with samples from 0 to 32768 and the
// levels, still on the 0 to 255 scale, compared as level x 128.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "contour/Contour.h"
#include "contour/MarkRow.h"
#include "contour/ContourPrivate.h"
#include "contour/dialog/ThresholdDialog.h"

namespace {

// The result points into either row or scratch, so that buffer must stay unchanged for as long as
// the brightness is in use.
const uint16_t* RowBrightness16(const uint16_t* row, int32_t cols, int32_t planes, uint16_t* scratch) {
  if (planes == 1) return row;
  BrightnessRow16(row, cols, planes, scratch);
  return scratch;
}

}  // namespace

int32_t ProcessImage16_48(NamedImage* image, ImageInfo* info, Handle parameters, SPBlock* settings,
                          Boolean silent) {
  const int32_t cols = std::max<int32_t>(info->cols, 0);
  const int32_t rows = info->rows;
  // Only the magnitude of the plane count matters here: -3 is handled as 3.
  const int32_t planes = std::abs(int32_t(info->storedPlanes));
  const int32_t samples = cols * planes;
  const int32_t rowBytes = samples * int32_t(sizeof(uint16_t));

  MarkingBuffers buffers;
  // Allocating before the dialog means a memory shortage ends the run before the user has chosen
  // anything.
  OSErr err = _AllocateMarkingBuffers(&buffers, cols, planes, sizeof(uint16_t));
  if (err != noErr) return err;

  int32_t levels[kContourLevelCount];
  for (int32_t i = 0; i < kContourLevelCount; i++) levels[i] = GetSPInputSettingLong(settings, i);

  // A silent run keeps this value and marks with the levels read from the settings.
  int16_t item = kDialogItemOK;
  if (!silent) item = InteractiveDialog16(image, info, parameters, &levels[0], &levels[1], &levels[2], &levels[3]);

  // Stored before the dialog's result is tested, so the levels are handed back on a cancel as
  // well.
  _StoreLevels(info, settings, levels);
  if (item != kDialogItemOK) {
    _ReleaseMarkingBuffers(&buffers);
    return userCanceledErr;
  }

  // The buffers come from the allocator, aligned for any sample type.
  auto* previous = reinterpret_cast<uint16_t*>(buffers.previous);
  auto* current = reinterpret_cast<uint16_t*>(buffers.current);
  auto* output = reinterpret_cast<uint16_t*>(buffers.output);
  auto* previousScratch = reinterpret_cast<uint16_t*>(buffers.previousBrightness);
  auto* currentScratch = reinterpret_cast<uint16_t*>(buffers.currentBrightness);

  // Row 0 is fetched before white replaces it, because row 1 is judged against its original
  // brightness.
  GetLine(image, 0, 0, rowBytes, previous);
  const uint16_t* upBrightness = RowBrightness16(previous, cols, planes, previousScratch);
  std::fill(output, output + samples, kContourWhite16);
  PutLine(image, 0, 0, rowBytes, output);

  for (int32_t r = 1; r < rows; r++) {
    // Marking reports the upper half of the range: with 100 rows, row 1 gives 101 of 200 and row
    // 99 gives 199.
    DoProgress(info, r + rows, 2 * rows);
    if (CommandPeriod(info)) {
      _ReleaseMarkingBuffers(&buffers);
      return userCanceledErr;
    }
    GetLine(image, 0, r, rowBytes, current);
    const uint16_t* brightness = RowBrightness16(current, cols, planes, currentScratch);
    MarkRowFast16(upBrightness, brightness, cols, planes, levels, output);
    PutLine(image, 0, r, rowBytes, output);
    // Both pairs must swap: brightness lies in current for one plane and in currentScratch
    // otherwise, and the next pass overwrites whatever those names then hold.
    std::swap(previous, current);
    std::swap(previousScratch, currentScratch);
    upBrightness = brightness;
  }

  // The swaps moved only the local pointers, so the struct still holds every buffer exactly once.
  _ReleaseMarkingBuffers(&buffers);
  return noErr;
}
