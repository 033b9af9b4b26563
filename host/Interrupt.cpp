// Ctrl-C, SIGTERM and SIGHUP during a run: the handler only records the
// request and its signal; the filter learns of it through abortProc and
// advanceState and ends the run itself, so a run ended by any of them cleans
// up as a cancelled one does.
#include <csignal>

#include "host/Host.h"

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = int(sizeof kInterruptSignals / sizeof kInterruptSignals[0]);

volatile sig_atomic_t gInterruptSignal = 0;
int gInstallDepth = 0;
struct sigaction gPreviousActions[kSignalCount];

void OnInterrupt(int signal) {
  if (gInterruptSignal == 0) gInterruptSignal = signal;
}

// Restarted system calls by default: a scratch file write must not fail
// because the user pressed Ctrl-C; the cancel comes through the filter's own
// polling.
void SetHandlers(bool restartCalls, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int s : kInterruptSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = restartCalls ? SA_RESTART : 0;
  for (int i = 0; i < kSignalCount; i++) sigaction(kInterruptSignals[i], &action, previous ? &previous[i] : nullptr);
}

}  // namespace

void HostInstallInterruptHandler(void) {
  if (gInstallDepth++ > 0) return;
  gInterruptSignal = 0;
  SetHandlers(true, gPreviousActions);
}

void HostRemoveInterruptHandler(void) {
  if (gInstallDepth == 0 || --gInstallDepth > 0) return;
  for (int i = 0; i < kSignalCount; i++) sigaction(kInterruptSignals[i], &gPreviousActions[i], nullptr);
}

void HostInterruptsEndBlockedCalls(bool end) {
  if (gInstallDepth > 0) SetHandlers(!end, nullptr);
}

bool HostInterrupted(void) { return gInterruptSignal != 0; }

int HostInterruptSignal(void) { return gInterruptSignal; }
