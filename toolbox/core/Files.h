// The File Manager: files by volume, folder ID and name, and by reference
// number over POSIX descriptors. Names are length-prefixed; inside a name '/'
// stands for ':' as on Mac OS X.
#pragma once

#include "toolbox/core/MacTypes.h"

enum : int8_t {
  fsCurPerm = 0,
  fsRdPerm = 1,
  fsWrPerm = 2,
  fsRdWrPerm = 3,
  fsRdWrShPerm = 4,
};

enum : int16_t {
  fsAtMark = 0,
  fsFromStart = 1,
  fsFromLEOF = 2,
  fsFromMark = 3,
};

// The one volume: the POSIX root.
constexpr int16_t kTBRootVRefNum = -1;
// The folder ID of the POSIX root; other folders get IDs as they are met.
constexpr long fsRtDirID = 2;

extern "C" {

// Opening for writing (fsWrPerm, fsRdWrPerm, or fsCurPerm on a writable file)
// takes the file for this process alone: another process's open waits up to
// the lock wait (10 s, or $TESSIVAR_LOCK_WAIT seconds) and then gives
// opWrErr; a read-only open waits only for a writer. A locked file (one
// without write permission for us, the superuser included) opens only for
// reading (permErr for writing) and is never deleted (fLckdErr). In a folder
// that others may write, no link is followed and only our own file in a
// sticky folder opens for writing (permErr). A folder is no file
// (notAFileErr).
// A name stays inside its folder: an empty name, "." or "..", or one holding
// ':' is refused with bdNamErr. Folder ID 0 is the default folder, the
// process's working folder. A missing folder gives dirNFErr, a missing file
// in an existing folder fnfErr.
OSErr HCreate(int16_t vRefNum, long dirID, ConstStr255Param fileName, OSType creator, OSType fileType);
OSErr HOpen(int16_t vRefNum, long dirID, ConstStr255Param fileName, int8_t permission, int16_t* refNum);
OSErr HOpenDF(int16_t vRefNum, long dirID, ConstStr255Param fileName, int8_t permission, int16_t* refNum);
OSErr HDelete(int16_t vRefNum, long dirID, ConstStr255Param fileName);
// Renames a file within its folder; dupFNErr when newName is taken (a file is
// never replaced).
OSErr HRename(int16_t vRefNum, long dirID, ConstStr255Param oldName, ConstStr255Param newName);

// Both take the byte count by address and leave there the count transferred.
OSErr FSRead(int16_t refNum, long* count, void* buffPtr);
OSErr FSWrite(int16_t refNum, long* count, const void* buffPtr);
// posErr for a place before the start; a place past the end leaves the mark
// at the end and gives eofErr.
OSErr SetFPos(int16_t refNum, int16_t posMode, long posOff);
OSErr GetFPos(int16_t refNum, long* filePos);
OSErr GetEOF(int16_t refNum, long* logEOF);
OSErr SetEOF(int16_t refNum, long logEOF);
// Reserves count bytes past the end of the file where the file system can.
OSErr AllocContig(int16_t refNum, long* count);
// Puts what was written on the disk before it returns.
OSErr FSFlushFork(int16_t refNum);
OSErr FSClose(int16_t refNum);

// Type and creator of a file, kept in an extended attribute where the file
// system allows; a file without them reports 0 for both.
OSErr HGetFileTypeCreator(int16_t vRefNum, long dirID, ConstStr255Param fileName, OSType* fileType, OSType* creator);

// Our own bridge between folder IDs and POSIX folders. IDs stay stable within
// a process; 2 is the root.
long TBDirIDForPath(const char* posixFolder);
// The longest wait for another process's hold on a file; negative: back to
// the default or $TESSIVAR_LOCK_WAIT.
void TBSetLockWait(long milliseconds);
// Writes the folder's POSIX path (no trailing '/', "/" for the root) into
// buffer; false when the ID is unknown or the buffer too small.
bool TBPathForDirID(long dirID, char* buffer, size_t bufferSize);

}  // extern "C"
