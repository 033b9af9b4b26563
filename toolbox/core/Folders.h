// The Folder Manager: where the Preferences folder and the scratch folder are.
#pragma once

#include <cstddef>

#include "toolbox/core/MacTypes.h"

constexpr int16_t kOnSystemDisk = -32768;
constexpr Boolean kCreateFolder = 1;
constexpr Boolean kDontCreateFolder = 0;
constexpr OSType kPreferencesFolderType = FourCC('p', 'r', 'e', 'f');
// The scratch folder: private to this process, made on first use with mode
// 0700 and removed with everything in it when the process ends.
constexpr OSType kTemporaryFolderType = FourCC('t', 'e', 'm', 'p');

extern "C" {

// Both folders always exist on the original system, so both are made when
// missing whatever createFolder says; fnfErr when that fails or for any other
// folder type.
OSErr FindFolder(int16_t vRefNum, OSType folderType, Boolean createFolder, int16_t* foundVRefNum, long* foundDirID);

// The Preferences folder is, in order: the folder set here, $TESSIVAR_PREFS,
// $XDG_CONFIG_HOME/tessivar, ~/.config/tessivar. Null goes back to the search.
void TBSetPreferencesFolder(const char* posixFolder);
// The Preferences folder's POSIX path as FindFolder would choose it, without
// making it; false when there is none or the buffer is too small.
bool TBPreferencesFolderPath(char* buffer, size_t bufferSize);
// Removes the scratch folder and its files now (also done at exit).
void TBRemoveScratchFolder(void);
// Removes the scratch folders that runs whose process is gone (ended by
// SIGKILL, say) left in $TMPDIR: only folders named as ours, of this user,
// mode 0700, no link, and held by no live process (each run holds its own
// with an advisory lock); links inside are removed, never followed.
void TBRemoveDeadScratchFolders(void);
// The scratch folder's POSIX path, or "" while it has not been made.
const char* TBScratchFolderPath(void);

}  // extern "C"
