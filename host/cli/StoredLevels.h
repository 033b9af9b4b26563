// Whether the shared preferences hold levels of an earlier run, for a run
// that asks for none.
#pragma once

// True when the preferences file exists and its level slots hold levels a
// run has set. A missing or short file, or slots that are all 0 (no run
// can set them so: level 2 is at least 1), holds none. The Preferences
// folder is the one the toolbox would use now.
bool CliStoredLevelsExist(void);
