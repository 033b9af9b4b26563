// How the run driver sorts a delivered row's planes by image mode: extra
// planes kept aside, transparent pixels whitened, 32-bit samples scaled, Lab
// and CMYK converted through RGB, and the selection kept and chosen.
#pragma once

#include "harness/record/ImageInfo.h"
#include "harness/record/RunGlobals.h"

struct PlaneGrouping {
  Boolean defined;  // false for modes without a grouping (bitmap, indexed, ...)
  int16_t colorPlanes;
  int16_t extraPlanes;
  int16_t storedPlanes;  // samples per pixel in "BackingStore"
  Boolean lab;
  Boolean cmyk;
  Boolean multichannel;
};

// The grouping of imageMode with the host's plane count. Undefined when the
// mode has none or the planes cannot hold its colour planes.
PlaneGrouping _GetPlaneGrouping(int16_t imageMode, int16_t planes);

// The run's size, worked out afresh at every call.
struct RunDims {
  int32_t width;
  int32_t height;
  int32_t planes;
  int32_t bytesPerSample;
  int32_t row;  // the row being exchanged, from 0
};

// Makes "BackingStore", "AlphaImage" and "SelectionImage" as the run needs
// them; returns the first failing make's code.
int _MakeRunImages(RunGlobals* globals, const RunDims* dims, const PlaneGrouping* grouping);
// Stores the delivered row (inData, maskData) in the run's images.
void _StoreRow(RunGlobals* globals, const RunDims* dims, const PlaneGrouping* grouping);
// Fills outData with the processed row, in the document's own mode.
void _DeliverRow(RunGlobals* globals, const RunDims* dims, const PlaneGrouping* grouping);
// Chooses the selection handed to processing and records it in info.
void _ChooseSelection(RunGlobals* globals, ImageInfo* info);
// Releases the run's three images and sets them null.
void _ReleaseRunImages(RunGlobals* globals);
