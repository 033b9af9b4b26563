// The run record of the processing call, handed to the contour engine, the
// dialog, progress and cancel and the log writers.
#pragma once

#include "harness/imagestore/ImageStore.h"
#include "pluginapi/PIFilter.h"

// The shared preferences keep 1024 value slots and 48 string entries; the run
// record has room for one more string entry that is never stored.
constexpr int kValueSlotCount = 1024;
constexpr int kStringEntryCount = 49;
constexpr int kStoredStringEntryCount = 48;

// Value slots this filter uses (32-bit floats).
constexpr int kSlotUnitIndex = 2;
constexpr int kSlotPixelSize = 3;
constexpr int kSlotLevel1 = 44;  // levels 1 to 4 in slots 44 to 47
// String entry 2: the output path.
constexpr int kStringOutputPath = 2;

union ValueSlot {
  float f;
  int32_t l;
  uint32_t u;
};
static_assert(sizeof(ValueSlot) == 4, "value slots are 32 bits");

struct ImageInfo {
  int16_t cols;
  int16_t rows;
  int16_t storedPlanes;
  int16_t extraPlanes;
  FilterRecord* filterRecord;
  NamedImage* alphaImage;
  NamedImage* selectionImage;
  ValueSlot values[kValueSlotCount];
  char* strings[kStringEntryCount];
  int32_t filterLeft;
  int32_t filterTop;
  Boolean maskInUse;
  Boolean transparentSeen;
};
