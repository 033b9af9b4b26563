// Messages go through the progress bar, which clears its line first and
// draws itself again after, so a message never lands in the middle of it.
#include "host/cli/Messages.h"

#include <cstdio>

#include "host/Host.h"
#include "host/cli/Options.h"
#include "host/cli/ProgressBar.h"

namespace {

bool gQuiet = false;
int gVerbose = 0;

void Say(const std::string& message) {
  CliProgressHide();
  std::fprintf(stderr, "tessivar: %s\n", HostPrintableText(message).c_str());
  std::fflush(stderr);
  CliProgressShowAgain();
}

}  // namespace

void CliSetVerbosity(bool quiet, int verbose) {
  gQuiet = quiet;
  gVerbose = quiet ? 0 : verbose;
}

void Complain(const std::string& message) { Say(message); }

void Inform(const std::string& message) {
  if (!gQuiet) Say(message);
}

void Detail(const std::string& message) {
  if (gVerbose > 0) Say(message);
}

int BadUsage(const std::string& message) {
  Say(message);
  std::fputs("Try 'tessivar --help' for more information.\n", stderr);
  return kExitBadUse;
}
