// The processing call: builds the run record and the settings block, loads
// the shared preferences, lets scripting replace the defaults, marks the image,
// records the settings, writes the outputs and saves the preferences.
#include "harness/driver/Processing.h"

#include <cstring>

#include "harness/driver/Filter.h"
#include "harness/driver/RunDriver.h"
#include "harness/outputs/Outputs.h"
#include "harness/preferences/Preferences.h"
#include "harness/settings/ScriptingBridge.h"
#include "toolbox/core/Memory.h"

namespace {

// Room for 20 settings after the two header slots.
constexpr int32_t kRunBlockSlots = 22;
constexpr OSType kUndefinedSignature = FourCC('u', 'd', 'e', 'f');
// The calibration default: inches (unit 6), 72 pixels to the inch.
constexpr float kDefaultUnitIndex = 6.0f;
constexpr float kDefaultPixelSize = 1.0f / 72.0f;

void FillImageInfo(RunGlobals* globals, const RunDims* dims, const PlaneGrouping* g, ImageInfo* info) {
  info->cols = int16_t(dims->width);
  info->rows = int16_t(dims->height);
  info->storedPlanes = g->storedPlanes;
  info->extraPlanes = g->extraPlanes;
  info->filterRecord = globals->filterRecord;
  info->alphaImage = globals->alphaImage;
  _ChooseSelection(globals, info);
  info->filterLeft = globals->filterLeft;
  info->filterTop = globals->filterTop;
}

}  // namespace

void _ProcessRun(RunGlobals* globals, const RunDims* dims, const PlaneGrouping* grouping) {
  // The run record is large (1024 value slots), so it lives on the heap.
  ImageInfo* info = reinterpret_cast<ImageInfo*>(NewPtrClear(sizeof(ImageInfo)));
  SPBlock* block = info ? _AllocateSPBlock(kRunBlockSlots) : nullptr;
  if (!block) {
    if (info) DisposePtr(reinterpret_cast<Ptr>(info));
    _EndRun(globals, memFullErr);
    return;
  }

  FillImageInfo(globals, dims, grouping, info);
  // The record came zero-filled: every value slot 0, every string entry null.
  PrefsFile prefs;
  _LoadPreferences(info, &prefs);

  InitializeSPSettings(block, kUndefinedSignature, false, false);
  GetDefaultSettings(info, block, 0);

  if (info->values[kSlotUnitIndex].f == 0.0f) {
    info->values[kSlotPixelSize].f = kDefaultPixelSize;
    info->values[kSlotUnitIndex].f = kDefaultUnitIndex;
  }

  // Asked for as every filter of the pack does; neither changes this run.
  (void)SPSkipWritebackStatus(block);
  (void)SPNeedsMaskImage(block);

  Boolean silent = _ReadScriptParamFromPS(globals, block);
  int32_t code = GetParameters(globals->image, info, &globals->runHandle, block, silent);

  const int32_t bytesPerSample = dims->bytesPerSample;
  if (!grouping->multichannel) {
    if (bytesPerSample == 1)
      code = ProcessImage(globals->image, info, globals->runHandle, block, silent);
    else if (bytesPerSample == 2)
      code = ProcessImage16_48(globals->image, info, globals->runHandle, block, silent);
  }

  (void)_WriteScriptParamToPS(globals, block);
  _WriteRunOutputs(info, block);
  _DestroyTWBuffer();
  _DisposeSPBlock(block);
  _SavePreferences(info, &prefs);
  DisposePtr(reinterpret_cast<Ptr>(info));

  if (code != 0) {
    _EndRun(globals, int16_t(code));
    return;
  }
  globals->phase = kPhaseWritingBack;
}
