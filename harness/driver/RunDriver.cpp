// The run driver: DoStart prepares a run and, when the host offers
// advanceState, drives it; DoContinue is the phase machine that acquires the
// filter rectangle row by row, processes it once and returns it row by row.
#include "harness/driver/RunDriver.h"

#include "harness/driver/Processing.h"
#include "harness/record/ProgressSplit.h"
#include "harness/rows/RowTransfer.h"
#include "toolbox/core/Memory.h"

namespace {

// The rectangle is one row high: bottom is exclusive, so a top of 43 gives a bottom of 44, across
// the full width of the filter rectangle.
void SetRow(Rect* r, int16_t top, const Rect& filterRect) {
  r->top = top;
  r->bottom = int16_t(top + 1);
  r->left = filterRect.left;
  r->right = filterRect.right;
}

void SetEmpty(Rect* r) { *r = Rect{0, 0, 0, 0}; }

// Only the all-zero rectangle that SetEmpty writes counts; one with equal but nonzero edges does
// not.
bool IsEmpty(const Rect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

// Counts row from the top of filterRect. The request doubles as the run's row counter: with
// filterRect.top 40, row 3 puts outRect.top at 43, and WorkOutDims gets 43 - 40 = 3 back at the
// next call.
void RequestRow(RunGlobals* globals, int32_t row, bool moveMask) {
  FilterRecord* fr = globals->filterRecord;
  int16_t top = int16_t(fr->filterRect.top + row);
  SetRow(&fr->inRect, top, fr->filterRect);
  SetRow(&fr->outRect, top, fr->filterRect);
  if (moveMask) SetRow(&fr->maskRect, top, fr->filterRect);
}

void Progress(FilterRecord* fr, ProgressPoint point) {
  if (fr->progressProc) fr->progressProc(point.done, point.total);
}

RunDims WorkOutDims(const RunGlobals* globals) {
  const FilterRecord* fr = globals->filterRecord;
  RunDims d;
  d.width = fr->filterRect.right - fr->filterRect.left;
  d.height = fr->filterRect.bottom - fr->filterRect.top;
  d.planes = fr->planes;
  d.bytesPerSample = globals->bitsPerSample / 8;
  d.row = fr->outRect.top - fr->filterRect.top;
  return d;
}

void Acquire(RunGlobals* globals, const RunDims* d, const PlaneGrouping* g) {
  FilterRecord* fr = globals->filterRecord;
  // DoStart leaves image null, so the images are made with the first row.
  if (!globals->image) {
    int code = _MakeRunImages(globals, d, g);
    if (code != 0) globals->result = int16_t(code);
  }
  _StoreRow(globals, d, g);
  Progress(fr, AcquisitionProgress(d->row, d->height));
  if (d->row + 1 < d->height) {
    RequestRow(globals, d->row + 1, globals->maskWanted);
  } else {
    // Row 0 is requested again because the processing call leaves the rectangles there for the
    // write-back. A height of 3 thus takes seven successful steps: three acquiring, one
    // processing, three writing back.
    globals->phase = kPhaseProcessing;
    RequestRow(globals, 0, globals->maskWanted);
  }
}

void WriteBack(RunGlobals* globals, const RunDims* d, const PlaneGrouping* g) {
  FilterRecord* fr = globals->filterRecord;
  _DeliverRow(globals, d, g);
  Progress(fr, WriteBackProgress(d->row, d->height));
  if (d->row + 1 < d->height) {
    // The mask rectangle is left where it is, as only the acquisition moves it.
    RequestRow(globals, d->row + 1, false);
  } else {
    _EndRun(globals, globals->result);
  }
}

}  // namespace

int32_t DoStart(RunGlobals* globals) {
  FilterRecord* fr = globals->filterRecord;
  // Clearing these pointers frees nothing; what an earlier run still holds is released by
  // _ReleaseRun.
  globals->image = nullptr;
  int32_t width = fr->filterRect.right - fr->filterRect.left;
  // Any depth other than 16 or 32, zero included, is treated as 8 bits.
  globals->bitsPerSample = fr->depth == 16 ? 16 : fr->depth == 32 ? 32 : 8;

  globals->transparentSeen = false;
  globals->maskInUse = false;
  globals->phase = kPhaseAcquiring;
  globals->alphaImage = nullptr;
  globals->selectionImage = nullptr;
  globals->runHandle = nullptr;
  globals->maskWanted = false;
  // All bits set is the neutral start for an AND: the first byte combined with it comes through
  // unchanged.
  globals->maskAnd = 0xFF;

  globals->rowBuffer = NewPtr(Size(RowBufferBytes(width, fr->planes, globals->bitsPerSample / 8)));
  // Every row exchange goes through this buffer; without it there is no run.
  if (!globals->rowBuffer) {
    globals->phase = kPhaseIdle;
    return memFullErr;
  }

  globals->filterLeft = fr->filterRect.left;
  globals->filterTop = fr->filterRect.top;
  globals->maskWanted = fr->haveMask;

  RequestRow(globals, 0, globals->maskWanted);
  fr->inLoPlane = fr->outLoPlane = 0;
  // The high plane is inclusive: four planes are requested as 0 to 3.
  fr->inHiPlane = fr->outHiPlane = int16_t(fr->planes - 1);

  // Without advanceState the host fetches the first row itself and then drives DoContinue through
  // the continue selector.
  if (!fr->advanceState) return 0;
  for (;;) {
    // A host that stops offering advanceState mid-run counts as a cancel.
    OSErr advanced = fr->advanceState ? fr->advanceState() : OSErr(userCanceledErr);
    // This return bypasses _EndRun, so phase and rectangles stay as they are and the buffers wait
    // for _ReleaseRun.
    if (advanced != 0) return advanced;
    int32_t code = DoContinue(globals);
    if (code != 0) return code;
    // _EndRun empties both rectangles, which is how the loop learns that the run is over.
    if (IsEmpty(fr->inRect) && IsEmpty(fr->outRect)) return 0;
  }
}

int32_t DoContinue(RunGlobals* globals) {
  FilterRecord* fr = globals->filterRecord;
  RunDims dims = WorkOutDims(globals);
  PlaneGrouping grouping = _GetPlaneGrouping(fr->imageMode, fr->planes);

  if (!grouping.defined && (globals->phase == kPhaseAcquiring || globals->phase == kPhaseProcessing ||
                            globals->phase == kPhaseWritingBack)) {
    // No plane grouping for this mode: the run ends before any row is kept.
    _EndRun(globals, filterBadMode);
    return globals->result;
  }

  switch (globals->phase) {
    case kPhaseIdle:
      SetEmpty(&fr->inRect);
      SetEmpty(&fr->outRect);
      break;
    case kPhaseAcquiring:
      Acquire(globals, &dims, &grouping);
      break;
    case kPhaseProcessing:
      _ProcessRun(globals, &dims, &grouping);
      break;
    case kPhaseWritingBack:
      WriteBack(globals, &dims, &grouping);
      break;
    case kPhaseFinished:
      // A further call after the end just empties the rectangles again and keeps the current
      // result, which PluginMain has reset to 0 for a new host call.
      _EndRun(globals, globals->result);
      break;
    default:
      break;
  }
  return globals->result;
}

// The row buffer and runHandle outlive this call; _ReleaseRun disposes of them at the finish
// selector.
void _EndRun(RunGlobals* globals, int16_t result) {
  FilterRecord* fr = globals->filterRecord;
  globals->phase = kPhaseFinished;
  globals->result = result;
  _ReleaseRunImages(globals);
  SetEmpty(&fr->inRect);
  SetEmpty(&fr->outRect);
  SetEmpty(&fr->maskRect);
}

void _ReleaseRun(RunGlobals* globals) {
  _ReleaseRunImages(globals);
  if (globals->rowBuffer) DisposePtr(globals->rowBuffer);
  globals->rowBuffer = nullptr;
  if (globals->runHandle) DisposeHandle(globals->runHandle);
  globals->runHandle = nullptr;
}
