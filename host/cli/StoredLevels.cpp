/*
 * Finds the preferences file through the toolbox's File Manager calls and reads its four level
 * slots in one piece, without creating a folder or file.
 */
#include "host/cli/StoredLevels.h"

#include <cstring>

#include "harness/preferences/Preferences.h"
#include "toolbox/core/Files.h"
#include "toolbox/core/Folders.h"

bool CliStoredLevelsExist(void) {
  int16_t vRefNum = 0;
  long dirID = 0;
  if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID) != noErr) return false;
  Str255 name;
  // A Str255 carries its length in the first byte and has no closing zero.
  name[0] = uint8_t(std::strlen(kPrefsFileName));
  std::memcpy(name + 1, kPrefsFileName, name[0]);
  int16_t refNum = 0;
  if (HOpenDF(vRefNum, dirID, name, fsRdPerm, &refNum) != noErr) return false;
  ValueSlot levels[4] = {};
  long count = sizeof levels;
  bool read = SetFPos(refNum, fsFromStart, kSlotLevel1 * long(sizeof(ValueSlot))) == noErr &&
              FSRead(refNum, &count, levels) == noErr && count == long(sizeof levels);
  // Closed before the result is judged, so a failed read leaves no open file.
  FSClose(refNum);
  if (!read) return false;
  for (const ValueSlot& level : levels)
    if (level.u != 0) return true;
  return false;
}
