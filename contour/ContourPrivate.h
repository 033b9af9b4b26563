// What the 8-bit and 16-bit marking runs share: their row buffers, and the
// hand-back of the final levels. Private to the contour engine.
#pragma once

#include "harness/record/ImageInfo.h"
#include "harness/settings/SPBlock.h"

// The three row buffers of (cols + 2) x planes samples (the previous and the
// current source row, the output row), and two brightness rows of cols + 2
// values for the previous and the current row. All zero-filled.
struct MarkingBuffers {
  Ptr previous;
  Ptr current;
  Ptr output;
  Ptr previousBrightness;
  Ptr currentBrightness;
};

// Every buffer or none: on -108 whatever was had is released again.
OSErr _AllocateMarkingBuffers(MarkingBuffers* buffers, int32_t cols, int32_t planes, int32_t sampleBytes);
void _ReleaseMarkingBuffers(MarkingBuffers* buffers);

// Writes the run's levels back to input settings 0 to 3, and as floats to
// value slots 44 to 47, where the next run takes its defaults from.
void _StoreLevels(ImageInfo* info, SPBlock* settings, const int32_t levels[4]);
