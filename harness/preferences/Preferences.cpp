// Loading and saving the shared preferences file. The file stays open from
// the load at the start of the processing call to the save at its end, and
// is written over in place, never shortened.
#include "harness/preferences/Preferences.h"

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

bool _FindPrefsFolder(int16_t* vRefNum, long* dirID) {
  return FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, vRefNum, dirID) == noErr;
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

// True when all size bytes went into the file. A write that fails or falls
// short ends the save, so that nothing lands at a wrong offset; the file keeps
// its earlier bytes from there on.
bool _WriteAll(int16_t refNum, const void* bytes, long size) {
  long count = size;
  return FSWrite(refNum, &count, bytes) == noErr && count == size;
}

bool _WriteStringEntries(const ImageInfo* info, int16_t refNum) {
  char record[kPrefsStringRecordSize];
  for (int i = 0; i < kStoredStringEntryCount; ++i) {
    std::memset(record, 0, sizeof record);
    DuplicateCString(info->strings[i], record, kCStringBufferSize);
    if (!_WriteAll(refNum, record, kPrefsStringRecordSize)) return false;
  }
  return true;
}

bool _WritePrefsFile(const ImageInfo* info, int16_t refNum) {
  return SetFPos(refNum, fsFromStart, 0) == noErr && _WriteAll(refNum, info->values, kPrefsLowSlotsSize) &&
         _WriteStringEntries(info, refNum) &&
         _WriteAll(refNum, info->values + kPrefsLowSlotCount, kPrefsHighSlotsSize);
}

void _ReleaseStringEntries(ImageInfo* info) {
  for (char*& entry : info->strings) {
    DisposeCString(entry);
    entry = nullptr;
  }
}

// The file as the save finds it when the load had none: made afresh.
int16_t _CreatePrefsFile(void) {
  int16_t vRefNum;
  long dirID;
  if (!_FindPrefsFolder(&vRefNum, &dirID)) return 0;
  Str255 name;
  _PrefsFileName(name);
  (void)HDelete(vRefNum, dirID, name);
  if (HCreate(vRefNum, dirID, name, kPrefsCreator, kPrefsFileType) != noErr) return 0;
  int16_t refNum = 0;
  if (HOpenDF(vRefNum, dirID, name, fsRdWrPerm, &refNum) != noErr) return 0;
  return refNum;
}

}  // namespace

void _LoadPreferences(ImageInfo* info, int16_t* refNum) {
  *refNum = 0;
  int16_t vRefNum;
  long dirID;
  if (!_FindPrefsFolder(&vRefNum, &dirID)) return;
  Str255 name;
  _PrefsFileName(name);
  if (HOpenDF(vRefNum, dirID, name, fsRdWrPerm, refNum) != noErr) {
    *refNum = 0;
    return;
  }
  // A file too short for the low slots holds no strings and no high slots.
  if (_ReadSlots(*refNum, info->values, kPrefsLowSlotsSize) < kPrefsLowSlotsSize) return;
  _ReadStringEntries(info, *refNum);
  if (SetFPos(*refNum, fsFromStart, kPrefsHighSlotsOffset) == noErr)
    (void)_ReadSlots(*refNum, info->values + kPrefsLowSlotCount, kPrefsHighSlotsSize);
}

void _SavePreferences(ImageInfo* info, int16_t refNum) {
  if (refNum == 0) refNum = _CreatePrefsFile();
  if (refNum != 0) {
    (void)_WritePrefsFile(info, refNum);
    (void)FSClose(refNum);
  }
  // Released even when nothing could be written, so no run leaks its strings.
  _ReleaseStringEntries(info);
}
