// The threshold dialog on the command line: the display it is shown on, the
// snapshot of its last look, and the event script's report.
#include "host/cli/DialogRun.h"

#include <cstdio>

#include "host/DialogBackend.h"
#include "host/Host.h"
#include "toolbox/gui/Display.h"

namespace {

constexpr int kExitBadUse = 2;

void Complain(const std::string& message) {
  std::fprintf(stderr, "tessivar: %s\n", HostPrintableText(message).c_str());
}

bool EndsWithPng(const std::string& path) {
  if (path.size() < 5) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".png";
}

// Says how to run without the dialog, which depends on what asked for it.
std::string NoDisplayMessage(const CliDialogRequest& request) {
  if (request.byAction) {
    return "no display for the threshold dialog the action file asks for: set its \"dialog\" to false, or give "
           "--events for a scripted dialog";
  }
  return "no display for the threshold dialog: leave out --dialog to run with the levels of --levels, --action or "
         "the last run, or give --events for a scripted dialog";
}

}  // namespace

int PrepareDialog(const CliDialogRequest& request) {
  if (!request.snapshotFile.empty()) {
    if (!request.wanted) {
      Complain("--snapshot needs the dialog: add --dialog");
      return kExitBadUse;
    }
    if (!EndsWithPng(request.snapshotFile)) {
      Complain("--snapshot " + request.snapshotFile + ": the snapshot is a PNG file; give a name ending in .png");
      return kExitBadUse;
    }
  }
  // An event script is read whatever the run asks for, so that a malformed
  // one is always reported; the window system is asked for a display only
  // when the dialog is wanted.
  if (!request.wanted && request.eventsFile.empty()) return -1;
  HostDialogDisplay display = HostDialogDisplay::kNone;
  std::string error;
  if (!HostChooseDialogDisplay(request.eventsFile, &display, &error)) {
    Complain(error);
    return kExitBadUse;
  }
  if (request.wanted && display == HostDialogDisplay::kNone) {
    Complain(NoDisplayMessage(request));
    return kExitBadUse;
  }
  TBSetCloseSnapshot(request.wanted && !request.snapshotFile.empty() ? request.snapshotFile.c_str() : nullptr);
  return -1;
}

std::vector<std::string> DialogReport(const CliDialogRequest& request, bool* snapshotFailed) {
  std::vector<std::string> messages;
  *snapshotFailed = false;
  if (!request.eventsFile.empty()) {
    std::string warning, problem;
    HostEventScriptReport(request.eventsFile, &warning, &problem);
    if (!problem.empty()) messages.push_back(problem);
    if (!warning.empty()) messages.push_back("warning: " + warning);
  }
  if (!request.snapshotFile.empty()) {
    OSErr result = TBCloseSnapshotResult();
    if (result == fnfErr) {
      messages.push_back("warning: no dialog was shown, so there is no snapshot " + request.snapshotFile);
    } else if (result != noErr) {
      messages.push_back(request.snapshotFile + ": the snapshot cannot be written");
      *snapshotFailed = true;
    }
    TBSetCloseSnapshot(nullptr);
  }
  return messages;
}
