// The plug-in's state between host calls, kept in a relocatable block whose
// handle the host holds in its data word.
#pragma once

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
  Ptr rowBuffer;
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

int32_t DoStart(RunGlobals* globals);
int32_t DoContinue(RunGlobals* globals);
