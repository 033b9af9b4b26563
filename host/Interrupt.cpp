// Ctrl-C during a run: the handler only records the request; the filter learns
// of it through abortProc and advanceState and ends the run itself.
#include <csignal>

#include "host/Host.h"

namespace {

volatile sig_atomic_t gInterruptRequested = 0;
int gInstallDepth = 0;
struct sigaction gPreviousAction;

void OnInterrupt(int) { gInterruptRequested = 1; }

}  // namespace

void HostInstallInterruptHandler(void) {
  if (gInstallDepth++ > 0) return;
  gInterruptRequested = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Restarted system calls: a scratch file write must not fail because the
  // user pressed Ctrl-C; the cancel comes through the filter's own polling.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &gPreviousAction);
}

void HostRemoveInterruptHandler(void) {
  if (gInstallDepth == 0 || --gInstallDepth > 0) return;
  sigaction(SIGINT, &gPreviousAction, nullptr);
}

bool HostInterrupted(void) { return gInterruptRequested != 0; }
