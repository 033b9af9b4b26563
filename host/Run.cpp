// A whole run in a real host's order: parameters when asked, prepare, start,
// continue until the filter requests nothing more, and finish in every case.
#include "host/HostPrivate.h"

namespace {

bool RequestsNothing(const FilterRecord* fr) { return HostRectIsEmpty(fr->inRect) && HostRectIsEmpty(fr->outRect); }

OSErr DriveRun(HostSession* s) {
  if (s->options.callParameters) {
    OSErr code = HostCallSelector(s, filterSelectorParameters);
    if (code != noErr) return code;
  }
  OSErr code = HostCallSelector(s, filterSelectorPrepare);
  if (code != noErr) return code;
  // With advanceState the filter runs the exchange itself inside start; the
  // exchange after it takes the last output back. Without it the host
  // delivers each request and calls continue until nothing is requested.
  code = HostCallSelector(s, filterSelectorStart);
  while (code == noErr) {
    code = HostExchangeRows(s);
    if (code != noErr || RequestsNothing(&s->record)) break;
    if (HostInterrupted()) return userCanceledErr;
    code = HostCallSelector(s, filterSelectorContinue);
  }
  return code;
}

}  // namespace

OSErr HostRunFilter(HostModule* module, HostDocument* doc, const HostRunOptions* options, HostRunCounts* counts) {
  OSErr code = noErr;
  const bool borrow = HostMayBorrowSamples(doc, options);
  HostSession* s = HostOpenSessionOn(module, doc, options, borrow, &code);
  if (!s) return code;
  if (borrow) s->working.swap(doc->samples);

  HostInstallInterruptHandler();
  code = DriveRun(s);
  OSErr finished = HostCallSelector(s, filterSelectorFinish);
  if (code == noErr) code = finished;
  // A Ctrl-C that came too late for the filter to see still means the user
  // does not want the result.
  if (code == noErr && HostInterrupted()) code = userCanceledErr;
  HostRemoveInterruptHandler();

  // Borrowed samples go back whatever the outcome; after a failure they may
  // hold part of the result, as the caller allowed.
  if (code == noErr || s->borrowed) HostTakeResult(s, doc);
  if (counts) *counts = s->counts;
  HostCloseSession(s);
  return code;
}
