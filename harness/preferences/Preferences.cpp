// Loading and saving the shared preferences file. The file stays open, and
// held against other runs, from the load at the start of the processing call
// to the save at its end; it is written over in place, never shortened, and
// a new one appears whole or not at all.
#include "harness/preferences/Preferences.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "toolbox/core/Files.h"
#include "toolbox/core/Folders.h"
#include "harness/util/Strings.h"

namespace {

// The file's name as the File Manager takes it, with its length byte.
void _PrefsFileName(Str255 name) {
  name[0] = uint8_t(sizeof kPrefsFileName - 1);
  std::memcpy(name + 1, kPrefsFileName, sizeof kPrefsFileName - 1);
}

// Reads up to size bytes of value slots at the mark and returns the count
// read. A short file supplies only whole slots; the bytes of a slot cut in two
// stay zero.
long _ReadSlots(int16_t refNum, ValueSlot* slots, long size) {
  long count = size;
  (void)FSRead(refNum, &count, slots);
  long whole = count - count % long(sizeof(ValueSlot));
  std::memset(reinterpret_cast<char*>(slots) + whole, 0, size_t(count - whole));
  return count;
}

void _ReadStringEntries(ImageInfo* info, int16_t refNum) {
  char record[kPrefsStringRecordSize];
  for (int i = 0; i < kStoredStringEntryCount; ++i) {
    std::memset(record, 0, sizeof record);
    if (SetFPos(refNum, fsFromStart, kPrefsStringRecordsOffset + i * kPrefsStringRecordSize) != noErr) continue;
    long count = kPrefsStringRecordSize;
    if (FSRead(refNum, &count, record) != noErr || record[0] == 0) continue;
    DisposeCString(info->strings[i]);
    info->strings[i] = AllocateCString(kCStringBufferSize);
    DuplicateCString(record, info->strings[i], kCStringBufferSize);
  }
}

// noErr when all size bytes went into the file. A write that fails or falls
// short ends the save, so that nothing lands at a wrong offset; the file keeps
// its earlier bytes from there on, and so is never shorter than before.
OSErr _WriteAll(int16_t refNum, const void* bytes, long size) {
  long count = size;
  OSErr err = FSWrite(refNum, &count, bytes);
  if (err != noErr) return err;
  return count == size ? OSErr(noErr) : OSErr(ioErr);
}

OSErr _WriteStringEntries(const ImageInfo* info, int16_t refNum) {
  char record[kPrefsStringRecordSize];
  for (int i = 0; i < kStoredStringEntryCount; ++i) {
    std::memset(record, 0, sizeof record);
    DuplicateCString(info->strings[i], record, kCStringBufferSize);
    OSErr err = _WriteAll(refNum, record, kPrefsStringRecordSize);
    if (err != noErr) return err;
  }
  return noErr;
}

OSErr _WritePrefsFile(const ImageInfo* info, int16_t refNum) {
  OSErr err = SetFPos(refNum, fsFromStart, 0);
  if (err == noErr) err = _WriteAll(refNum, info->values, kPrefsLowSlotsSize);
  if (err == noErr) err = _WriteStringEntries(info, refNum);
  if (err == noErr) err = _WriteAll(refNum, info->values + kPrefsLowSlotCount, kPrefsHighSlotsSize);
  return err;
}

void _ReleaseStringEntries(ImageInfo* info) {
  for (char*& entry : info->strings) {
    DisposeCString(entry);
    entry = nullptr;
  }
}

// What the user reads of a code that keeps the file from being saved.
const char* _ProblemText(OSErr err) {
  switch (err) {
    case dskFulErr: return "the disk is full";
    case permErr:
    case wrPermErr:
    case fLckdErr:
    case wPrErr: return "it may not be written here (read-only, locked, another user's, or a link in a folder others may write)";
    case opWrErr: return "another run holds it";
    case notAFileErr: return "a folder or another non-file stands in its place";
    case dupFNErr: return "another file stands in its place";
    case fnfErr:
    case dirNFErr: return "its folder cannot be found or made";
    case memFullErr: return "memory is full";
    default: return "the file system refused it";
  }
}

void _WarnNotSaved(OSErr err, long dirID) {
  char path[1024];
  if (dirID == 0 || !TBPathForDirID(dirID, path, sizeof path - sizeof kPrefsFileName - 1)) path[0] = 0;
  std::strcat(path[0] ? std::strcat(path, "/") : path, kPrefsFileName);
  std::fprintf(stderr,
               "tessivar: warning: the shared preferences file %s is not saved (error %d: %s); "
               "this run's settings are not kept for the next\n",
               path, int(err), _ProblemText(err));
}

// A file of our own making under a temporary name beside the real one; one
// left by a run that died is ours to replace.
void _TempPrefsFileName(Str255 name) {
  char text[64];
  int length = std::snprintf(text, sizeof text, ".%s.%ld", kPrefsFileName, long(getpid()));
  name[0] = uint8_t(length);
  std::memcpy(name + 1, text, size_t(length));
}

// A missing file made whole: 53248 zero bytes (all slots 0, every entry
// empty, as a run finds no file) under a temporary name, then renamed into
// place, so that no other run ever sees it missing its tail. The file stays
// open and held, now under its own name. dupFNErr when another run made the
// file first.
OSErr _CreateEmptyPrefsFile(int16_t vRefNum, long dirID, int16_t* refNum) {
  *refNum = 0;
  Str255 temp, name;
  _TempPrefsFileName(temp);
  _PrefsFileName(name);
  OSErr err = HCreate(vRefNum, dirID, temp, kPrefsCreator, kPrefsFileType);
  if (err == dupFNErr && HDelete(vRefNum, dirID, temp) == noErr)
    err = HCreate(vRefNum, dirID, temp, kPrefsCreator, kPrefsFileType);
  if (err != noErr) return err;
  err = HOpenDF(vRefNum, dirID, temp, fsRdWrPerm, refNum);
  if (err == noErr) {
    char zeros[kPrefsStringRecordSize] = {};
    for (long written = 0; err == noErr && written < kPrefsFileSize; written += long(sizeof zeros)) {
      long count = long(sizeof zeros);
      err = FSWrite(*refNum, &count, zeros);
    }
    if (err == noErr) err = FSFlushFork(*refNum);
    if (err == noErr) err = HRename(vRefNum, dirID, temp, name);
  }
  if (err != noErr) {
    if (*refNum != 0) (void)FSClose(*refNum);
    *refNum = 0;
    (void)HDelete(vRefNum, dirID, temp);
  }
  return err;
}

bool _MayOnlyRead(OSErr err) { return err == permErr || err == wrPermErr || err == fLckdErr || err == wPrErr; }

}  // namespace

void _LoadPreferences(ImageInfo* info, PrefsFile* file) {
  *file = PrefsFile{0, false, noErr, 0};
  int16_t vRefNum;
  long dirID;
  OSErr err = FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID);
  if (err != noErr) {
    file->problem = err;
    return;
  }
  file->dirID = dirID;
  Str255 name;
  _PrefsFileName(name);
  // Twice at most: a run that made the file between our open and our
  // creation leaves it to be opened after all.
  for (int attempt = 0; attempt < 2; attempt++) {
    err = HOpenDF(vRefNum, dirID, name, fsRdWrPerm, &file->refNum);
    if (err == fnfErr) err = _CreateEmptyPrefsFile(vRefNum, dirID, &file->refNum);
    if (err != dupFNErr) break;
  }
  if (err == noErr) {
    file->writable = true;
  } else {
    file->refNum = 0;
    file->problem = err;
    // A file that may only be read still gives the last run's settings.
    if (!_MayOnlyRead(err) || HOpenDF(vRefNum, dirID, name, fsRdPerm, &file->refNum) != noErr) {
      file->refNum = 0;
      return;
    }
  }
  const int16_t refNum = file->refNum;
  // A file too short for the low slots holds no strings and no high slots.
  if (_ReadSlots(refNum, info->values, kPrefsLowSlotsSize) < kPrefsLowSlotsSize) return;
  _ReadStringEntries(info, refNum);
  if (SetFPos(refNum, fsFromStart, kPrefsHighSlotsOffset) == noErr)
    (void)_ReadSlots(refNum, info->values + kPrefsLowSlotCount, kPrefsHighSlotsSize);
}

void _SavePreferences(ImageInfo* info, PrefsFile* file) {
  OSErr err = file->problem;
  if (file->writable) {
    err = _WritePrefsFile(info, file->refNum);
    OSErr closed = FSClose(file->refNum);
    if (err == noErr) err = closed;
  } else if (file->refNum != 0) {
    (void)FSClose(file->refNum);
  }
  if (err != noErr) _WarnNotSaved(err, file->dirID);
  *file = PrefsFile{0, false, noErr, 0};
  // Released even when nothing could be written, so no run leaks its strings.
  _ReleaseStringEntries(info);
}
