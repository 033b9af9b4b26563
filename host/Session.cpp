// A document bound to a module for one run: the FilterRecord filled from the
// document, the working copy the run writes into, and the selector calls.
#include <new>

#include "host/DocumentInfo.h"
#include "host/HostPrivate.h"
#include "toolbox/core/Files.h"
#include "toolbox/core/Memory.h"

HostSession* gHostCurrentSession = nullptr;

namespace {

bool RectInside(const Rect& r, int32_t width, int32_t height) {
  return r.top >= 0 && r.left >= 0 && r.top < r.bottom && r.left < r.right && r.bottom <= height && r.right <= width;
}

}  // namespace

bool HostRectIsEmpty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

bool HostMayBorrowSamples(const HostDocument* doc, const HostRunOptions* options) {
  return options->resultInPlace && doc->selection.empty() && !HostNeedsOpaquePlane(doc);
}

HostSession* HostOpenSession(HostModule* module, const HostDocument* doc, const HostRunOptions* options, OSErr* error) {
  return HostOpenSessionOn(module, doc, options, false, error);
}

HostSession* HostOpenSessionOn(HostModule* module, const HostDocument* doc, const HostRunOptions* options, bool borrow,
                              OSErr* error) {
  Rect filterRect{0, 0, int16_t(doc->height), int16_t(doc->width)};
  if (options->hasFilterRect) filterRect = options->filterRect;
  if (doc->width > kHostMaxDimension || doc->height > kHostMaxDimension ||
      !RectInside(filterRect, doc->width, doc->height) ||
      doc->samples.size() != HostRowBytes(doc) * size_t(doc->height) ||
      (!doc->selection.empty() && doc->selection.size() != size_t(doc->width) * size_t(doc->height))) {
    *error = paramErr;
    return nullptr;
  }

  HostSession* s = new (std::nothrow) HostSession{};
  if (!s) {
    *error = memFullErr;
    return nullptr;
  }
  s->opaquePlane = HostNeedsOpaquePlane(doc);
  try {
    if (s->opaquePlane) HostInsertOpaquePlane(doc, &s->working);
    else if (!borrow) s->working = doc->samples;
    s->selection = doc->selection;
  } catch (const std::bad_alloc&) {
    delete s;
    *error = memFullErr;
    return nullptr;
  }
  s->borrowed = borrow && !s->opaquePlane;
  s->module = module;
  s->options = *options;
  s->width = doc->width;
  s->height = doc->height;
  s->planes = int16_t(doc->planes + (s->opaquePlane ? 1 : 0));
  s->bytesPerSample = HostBytesPerSample(doc);
  s->progressShown = -1;

  FilterRecord* fr = &s->record;
  fr->filterRect = filterRect;
  fr->planes = s->planes;
  fr->imageMode = doc->imageMode;
  fr->depth = doc->depth;
  fr->haveMask = !doc->selection.empty();
  fr->advanceState = options->useAdvanceState ? HostAdvanceState : nullptr;
  fr->progressProc = HostProgress;
  fr->abortProc = HostTestAbort;
  fr->processEvent = HostProcessEvent;
  // Scripting: the host's descriptor and handle suites, when the caller has
  // them, go to the filter as they are.
  fr->descriptorParameters = options->descriptorParameters;
  fr->handleProcs = options->handleProcs;

  s->documentInfo.fileSpec = nullptr;
  HostSetDocumentFile(doc->filePath.c_str(), &s->fileSpec, &s->documentInfo);
  fr->documentInfo = &s->documentInfo;

  // Until a selector call says otherwise, the callbacks serve the newest
  // session, so a test can call them as a filter would.
  gHostCurrentSession = s;
  *error = noErr;
  return s;
}

FilterRecord* HostSessionRecord(HostSession* session) { return &session->record; }

OSErr HostCallSelector(HostSession* session, int16_t selector) {
  HostSession* previous = gHostCurrentSession;
  gHostCurrentSession = session;
  if (selector == filterSelectorContinue) session->counts.continueCalls++;
  int16_t result = 0;
  session->module->entry(selector, &session->record, &session->module->dataWord, &result);
  gHostCurrentSession = previous;
  return result;
}

const HostRunCounts* HostSessionCounts(const HostSession* session) { return &session->counts; }

void HostTakeResult(HostSession* session, HostDocument* doc) {
  if (session->borrowed) {
    doc->samples.swap(session->working);
    session->borrowed = false;
    return;
  }
  if (session->opaquePlane) HostDropOpaquePlane(doc, &session->working);
  if (!session->options.callerBlendsSelection) HostBlendSelection(doc, &session->working);
  doc->samples.swap(session->working);
}

void HostCloseSession(HostSession* session) {
  if (!session) return;
  HostEndProgress(session);
  // The filter made the parameters handle; the run it belongs to is over.
  if (session->record.parameters) DisposeHandle(session->record.parameters);
  if (gHostCurrentSession == session) gHostCurrentSession = nullptr;
  delete session;
}
