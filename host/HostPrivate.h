// What the host library's files share: the records behind the opaque module
// and session handles, and the routines that serve the filter's callbacks.
#pragma once

#include <string>
#include <vector>

#include "host/Host.h"

struct HostModule {
  void* library;
  PluginMainProc entry;
  intptr_t dataWord;  // the plug-in's state handle, kept for the module's life
};

// An area of the working copy handed to the filter, remembered so that its
// output goes back where it came from.
struct HostArea {
  Rect rect;
  int16_t loPlane;
  int16_t hiPlane;
};

struct HostSession {
  HostModule* module;
  HostRunOptions options;
  FilterRecord record;
  ReadImageDocumentDesc documentInfo;
  FSSpec fileSpec;

  int32_t width;
  int32_t height;
  int16_t planes;
  int32_t bytesPerSample;
  bool opaquePlane;     // the host put an opaque transparency plane into working
  bool borrowed;        // working holds the document's own samples, taken for the run
  HostSamples working;  // the document as the run has changed it
  std::vector<uint8_t> selection;

  // Row buffers of the host's own: the filter rewrites inData in place.
  std::vector<uint8_t> inBuffer;
  std::vector<uint8_t> outBuffer;
  std::vector<uint8_t> maskBuffer;
  bool outHandedOut;  // outData is outBuffer and goes back into working at the next exchange
  HostArea outArea;

  HostRunCounts counts;
  int32_t progressShown;  // percentage on the bar, -1 while none is drawn
};

// The session whose selector call is under way, or else the newest open one;
// the filter's callbacks are plain C functions and find their run through it.
extern HostSession* gHostCurrentSession;

// The callbacks the FilterRecord carries.
OSErr HostAdvanceState(void);
void HostProgress(int32_t done, int32_t total);
Boolean HostTestAbort(void);
void HostProcessEvent(void* event);

bool HostRectIsEmpty(const Rect& r);

// HostOpenSession's work. With borrow, the session does not copy the
// document's samples: the caller moves them into working itself.
HostSession* HostOpenSessionOn(HostModule* module, const HostDocument* doc, const HostRunOptions* options, bool borrow,
                              OSErr* error);
// True when a run may work in the document's own samples: the caller allows
// it, and neither a selection blend nor an opaque plane needs the original.
bool HostMayBorrowSamples(const HostDocument* doc, const HostRunOptions* options);

// True when the document's first extra plane is not transparency: the filter
// then gets an opaque transparency plane in front of the extra planes.
bool HostNeedsOpaquePlane(const HostDocument* doc);
// The document's samples with that plane after each pixel's colour planes.
void HostInsertOpaquePlane(const HostDocument* doc, HostSamples* withPlane);
// Takes the plane out of samples again, leaving the document's own layout.
void HostDropOpaquePlane(const HostDocument* doc, HostSamples* samples);
// Blends result (the filtered samples, in the document's layout) with the
// document's own samples by its selection: selection byte / 255 of the
// filtered value. Nothing changes without a selection.
void HostBlendSelection(const HostDocument* doc, HostSamples* result);
// Draws the bar on stderr when the session shows progress.
void HostDrawProgress(HostSession* session, int32_t done, int32_t total);
// Clears the bar from the terminal line, if one was drawn.
void HostEndProgress(HostSession* session);
