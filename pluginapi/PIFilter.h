// The host/plug-in contract of a filter: the entry point, its selectors, the
// FilterRecord and the host's callbacks. Our own layout, holding the fields
// the filter uses and nothing more.
#pragma once

#include "pluginapi/PIScripting.h"
#include "toolbox/core/MacTypes.h"

enum : int16_t {
  filterSelectorAbout = 0,
  filterSelectorParameters = 1,
  filterSelectorPrepare = 2,
  filterSelectorStart = 3,
  filterSelectorContinue = 4,
  filterSelectorFinish = 5,
};

// Result for a selector the entry point does not know.
constexpr OSErr filterBadParameters = -30100;
// Result for an image mode the filter has no plane grouping for.
constexpr OSErr filterBadMode = -30101;

// The host's image modes.
enum : int16_t {
  plugInModeBitmap = 0,
  plugInModeGrayScale = 1,
  plugInModeIndexedColor = 2,
  plugInModeRGBColor = 3,
  plugInModeCMYKColor = 4,
  plugInModeHSLColor = 5,
  plugInModeHSBColor = 6,
  plugInModeMultichannel = 7,
  plugInModeDuotone = 8,
  plugInModeLabColor = 9,
  plugInModeGray16 = 10,
  plugInModeRGB48 = 11,
  plugInModeLab48 = 12,
  plugInModeCMYK64 = 13,
  plugInModeDeepMultichannel = 14,
  plugInModeDuotone16 = 15,
  plugInModeRGB96 = 16,
  plugInModeGray32 = 17,
};

extern "C" {
typedef OSErr (*AdvanceStateProc)(void);
typedef void (*ProgressProc)(int32_t done, int32_t total);
typedef Boolean (*TestAbortProc)(void);
// Hands an event the plug-in's dialog does not handle to the host.
typedef void (*ProcessEventProc)(void* event);
}

// What the host knows of the document: the file it came from, if any.
struct ReadImageDocumentDesc {
  FSSpec* fileSpec;  // null for a document that has no file
};

struct FilterRecord {
  Handle parameters;  // kept by the host between runs
  int32_t bufferSpace;

  Rect filterRect;
  int16_t planes;
  int16_t imageMode;
  int32_t depth;  // bits per sample: 8, 16 or 32

  Rect inRect;
  Rect outRect;
  Rect maskRect;
  int16_t inLoPlane;
  int16_t inHiPlane;
  int16_t outLoPlane;
  int16_t outHiPlane;

  void* inData;    // the row asked for, samples interleaved by pixel
  void* outData;   // the row to hand back, same layout
  void* maskData;  // the selection row, one byte a pixel
  Boolean haveMask;

  AdvanceStateProc advanceState;  // null when the host drives continue itself
  ProgressProc progressProc;
  TestAbortProc abortProc;
  ProcessEventProc processEvent;

  PIDescriptorParameters* descriptorParameters;  // null without scripting
  HandleProcs* handleProcs;                      // may be null
  ReadImageDocumentDesc* documentInfo;           // may be null
};

extern "C" {
// The module's one exported symbol. data points at the word the host keeps for
// the plug-in between calls (pointer sized here).
typedef void (*PluginMainProc)(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result);
}

constexpr const char* kPluginEntryName = "PluginMain";
