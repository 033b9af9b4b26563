// Checks of the command line that keep a run from harming what lies beside
// it: the record file may replace neither the images nor the shared
// preferences nor any file that is not an action file, and levels kept from
// an earlier run that lie outside their limits are told.
#pragma once

#include <string>
#include <vector>

#include "host/descriptor/Descriptor.h"

// True when --record FILE may be written after the run: it names neither
// INPUT, OUTPUT nor the shared preferences file (in prefsDir, or where the
// toolbox finds the Preferences folder when prefsDir is empty), an existing
// FILE is a JSON action file, and its folder takes a new file.
bool CheckRecordFile(const std::string& record, const std::string& input, const std::string& output,
                     const std::string& prefsDir, std::string* error);

// One warning when levels the filter used, and that were not asked for, lie
// outside the brightness scale of 0 to 255: values kept in the shared
// preferences by another filter, or damaged. (A first run's levels of 0 are
// below the minimum of levels 2 to 4 but are the filter's own default.)
// Empty when there is none.
std::vector<std::string> StoredLevelWarnings(const HostAction& recorded, const HostAction* replay);

// The exit code of a cancelled run: 128 + the signal that ended it (130 for
// Ctrl-C, 143 for SIGTERM, 129 for SIGHUP), or cancelled when none did.
int CancelExitCode(int cancelled);
