// The contour engine: marks the contour lines of the four levels in the
// acquired image, and reports progress and polls for cancel while it works.
#pragma once

#include "imagestore/ImageStore.h"
#include "plugin/ImageInfo.h"
#include "settings/SPBlock.h"

// Output samples: on a contour, and everywhere else.
constexpr uint8_t kContourBlack8 = 0;
constexpr uint8_t kContourWhite8 = 255;
constexpr uint16_t kContourBlack16 = 0;
constexpr uint16_t kContourWhite16 = 32768;

// Marks an image of one byte per sample in place. Reads the four levels from
// input settings 0 to 3, shows the threshold dialog unless silent, writes the
// levels back to the settings and to value slots 44 to 47 of info, then
// rewrites every row: black where one of the levels is crossed between a pixel
// and its left, upper or upper-left neighbour, white elsewhere.
// Returns 0, -128 when the dialog was not closed with OK or the user cancelled
// while rows were marked, or -108 when the row buffers cannot be had.
int32_t ProcessImage(NamedImage* image, ImageInfo* info, Handle parameters, SPBlock* settings, Boolean silent);

// The same for two bytes per sample (samples 0 to 32768, 32768 white); the
// levels keep the 0 to 255 scale and are compared as level x 128.
int32_t ProcessImage16_48(NamedImage* image, ImageInfo* info, Handle parameters, SPBlock* settings,
                          Boolean silent);

// Moves the host's bar to done / total of the processing stage, which takes
// the middle two thirds of the bar: the host is told 4 x done + total of
// 6 x total.
void DoProgress(ImageInfo* info, int32_t done, int32_t total);

// Asks the host whether the user has cancelled; each call is a fresh poll.
Boolean CommandPeriod(ImageInfo* info);
