// The contour engine: marks the contour lines of the four levels in the
// acquired image, and reports progress and polls for cancel while it works.
#pragma once

#include "harness/driver/Filter.h"

// Output samples: on a contour, and everywhere else.
constexpr uint8_t kContourBlack8 = 0;
constexpr uint8_t kContourWhite8 = 255;
constexpr uint16_t kContourBlack16 = 0;
constexpr uint16_t kContourWhite16 = 32768;

// ProcessImage (one byte per sample) and ProcessImage16_48 (two bytes per
// sample, 0 to 32768 with 32768 white) read the four levels from input
// settings 0 to 3, show the threshold dialog unless silent, write the levels
// back to the settings and to value slots 44 to 47 of info, then rewrite every
// row: black where one of the levels is crossed between a pixel and its left,
// upper or upper-left neighbour, white elsewhere. At 16 bits the levels keep
// the 0 to 255 scale and are compared as level x 128. They return 0, -128
// when the dialog was not closed with OK or the user cancelled while rows
// were marked, or -108 when the row buffers cannot be had.

// Moves the host's bar to done / total of the processing stage, which takes
// the middle two thirds of the bar (harness/record/ProgressSplit.h).
void DoProgress(ImageInfo* info, int32_t done, int32_t total);

// Asks the host whether the user has cancelled; each call is a fresh poll.
Boolean CommandPeriod(ImageInfo* info);
