// The threshold dialog on the command line: choosing where it is shown before
// the run, the snapshot taken when it closes, and what is said after it.
#pragma once

#include <string>
#include <vector>

struct CliDialogRequest {
  bool wanted = false;       // --dialog, or an action file that asks for the dialog
  bool byAction = false;     // wanted by the action file alone, not by --dialog
  std::string eventsFile;    // --events: headless, from this script
  std::string snapshotFile;  // --snapshot: the dialog's pixels as it closes
};

// Before anything is read: checks --snapshot, reads the event script and
// chooses the display. Returns -1 to go on, or the exit code (2) after the
// message has been printed.
int PrepareDialog(const CliDialogRequest& request);

// After the run: the messages about the event script and the snapshot, and
// whether the snapshot asked for could not be written.
std::vector<std::string> DialogReport(const CliDialogRequest& request, bool* snapshotFailed);
