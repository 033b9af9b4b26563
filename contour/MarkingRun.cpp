// The row buffers of a marking run and the hand-back of its levels.
#include "contour/ContourPrivate.h"

#include "contour/MarkRow.h"
#include "toolbox/core/Memory.h"

// Either all five buffers are set or, on failure, those obtained are released, all are null and
// the caller has nothing to free.
OSErr _AllocateMarkingBuffers(MarkingBuffers* buffers, int32_t cols, int32_t planes, int32_t sampleBytes) {
  // Formed in 64 bits: 32767 columns of 32768 planes of 2 bytes pass 2^31.
  const Size brightnessBytes = (Size(cols) + 2) * sampleBytes;
  // For 100 columns of 3 planes at 2 bytes, a brightness row takes 204 bytes and a sample row 612,
  // both counting two spare pixels.
  const Size rowBytes = brightnessBytes * planes;
  buffers->previous = NewPtrClear(rowBytes);
  buffers->current = NewPtrClear(rowBytes);
  buffers->output = NewPtrClear(rowBytes);
  buffers->previousBrightness = NewPtrClear(brightnessBytes);
  buffers->currentBrightness = NewPtrClear(brightnessBytes);
  if (buffers->previous && buffers->current && buffers->output && buffers->previousBrightness &&
      buffers->currentBrightness) {
    return noErr;
  }
  _ReleaseMarkingBuffers(buffers);
  return memFullErr;
}

// Skips null pointers and nulls each one it frees, so a partly filled set or a second call does no
// harm.
void _ReleaseMarkingBuffers(MarkingBuffers* buffers) {
  Ptr* all[] = {&buffers->previous, &buffers->current, &buffers->output, &buffers->previousBrightness,
                &buffers->currentBrightness};
  for (Ptr* buffer : all) {
    if (*buffer) DisposePtr(*buffer);
    *buffer = nullptr;
  }
}

// Each level goes to two places, as an integer in the settings block and as a float in info's
// value slots.
void _StoreLevels(ImageInfo* info, SPBlock* settings, const int32_t levels[4]) {
  for (int32_t i = 0; i < kContourLevelCount; i++) {
    SetSPInputSettingLong(settings, i, levels[i]);
    info->values[kSlotLevel1 + i].f = float(levels[i]);
  }
}
