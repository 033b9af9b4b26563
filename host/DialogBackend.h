// Where the filter's dialog appears: headless with an event script, in a
// real window when the window system has a display, or nowhere. Also the
// host's event hook that the dialog hands other windows' events to.
#pragma once

#include <string>

enum class HostDialogDisplay { kNone, kScripted, kWindow };

// With an events file: headless, running that script (its snapshots are
// written relative to the current folder). Without: a window when there is a
// display, else none. False when the events file cannot be read or has a
// malformed line, with the message ("FILE:LINE: what is wrong") in *error.
bool HostChooseDialogDisplay(const std::string& eventsPath, HostDialogDisplay* chosen, std::string* error);

// After a run: whether the filter wanted its dialog while there was no
// display to show it on.
bool HostDialogLackedADisplay(void);

// After a scripted run: a warning when the script ran out before the dialog
// closed (Escape closed it), and the problem when a command could not be
// carried out. Both empty when there is nothing to say.
void HostEventScriptReport(const std::string& eventsPath, std::string* warning, std::string* problem);

// The FilterRecord's processEvent: the events of the host's own windows
// while the dialog is open. The host's windows keep their pixels, so an
// update needs no redrawing; it is acknowledged so that it does not come back.
// After Ctrl-C an idle moment of the dialog gets the cancel key.
void HostProcessDialogEvent(void* event);
