// The callbacks a filter calls during a run: advanceState, progress, abort and
// event handling. Each finds its run through the current session.
#include "host/DialogBackend.h"
#include "host/HostPrivate.h"

OSErr HostAdvanceState(void) {
  HostSession* s = gHostCurrentSession;
  if (!s) return paramErr;
  s->counts.advanceCalls++;
  const HostRunHooks* hooks = s->options.hooks;
  if (hooks && hooks->failAdvanceAtCall == s->counts.advanceCalls) return hooks->failAdvanceCode;
  if (HostInterrupted()) return userCanceledErr;
  return HostExchangeRows(s);
}

void HostProgress(int32_t done, int32_t total) {
  HostSession* s = gHostCurrentSession;
  if (!s) return;
  s->counts.progressCalls++;
  if (s->options.hooks && s->options.hooks->onProgress) s->options.hooks->onProgress(done, total);
  HostDrawProgress(s, done, total);
}

Boolean HostTestAbort(void) {
  HostSession* s = gHostCurrentSession;
  if (!s) return false;
  s->counts.abortCalls++;
  const HostRunHooks* hooks = s->options.hooks;
  if (hooks && hooks->abortFromCall > 0 && s->counts.abortCalls >= hooks->abortFromCall) return true;
  return HostInterrupted();
}

// Events of the host's own windows that the filter's dialog passes on.
void HostProcessEvent(void* event) { HostProcessDialogEvent(event); }
