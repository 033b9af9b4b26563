// The plug-in's state between host calls, kept in a relocatable block whose
// handle the host holds in its data word.
#pragma once

#include <cstddef>

#include "harness/imagestore/ImageStore.h"
#include "pluginapi/PIFilter.h"

enum : int16_t {
  kPhaseIdle = 0,
  kPhaseAcquiring = 1,
  kPhaseProcessing = 2,
  kPhaseWritingBack = 3,
  kPhaseFinished = 4,
};

struct RunGlobals {
  int16_t phase;
  int16_t result;  // the code of the current host call
  NamedImage* image;  // "BackingStore"
  Handle runHandle;
  FilterRecord* filterRecord;  // stored anew at every call
  Ptr rowBuffer;  // laid out as RowBufferParts says
  NamedImage* alphaImage;
  NamedImage* selectionImage;
  Boolean maskWanted;
  int32_t filterLeft;
  int32_t filterTop;
  uint8_t maskAnd;  // AND of every selection byte acquired so far
  int16_t bitsPerSample;
  Boolean transparentSeen;
  Boolean maskInUse;
};

// The run's one scratch row, made at start for the filter rectangle's width:
// a selection byte per column, then one row of every plane at the run's
// depth. Acquisition and write-back keep a row's extra planes in the plane
// row; a selection derived from transparency is formed in the selection bytes
// from the first extra plane read into the plane row.
struct RowBufferParts {
  uint8_t* selection;
  uint8_t* planes;
};

inline size_t RowBufferBytes(int32_t width, int32_t planes, int32_t bytesPerSample) {
  return size_t(width) + size_t(width) * size_t(planes) * size_t(bytesPerSample);
}

inline RowBufferParts GetRowBufferParts(const RunGlobals* globals, int32_t width) {
  uint8_t* base = reinterpret_cast<uint8_t*>(globals->rowBuffer);
  return RowBufferParts{base, base + width};
}
