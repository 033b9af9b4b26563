// The preferences file that all filters of the pack share: the run record's
// value slots and string entries, carried from one run to the next.
#pragma once

#include "harness/record/ImageInfo.h"

// "ZEPKpref" in the Preferences folder. Its layout is a file format, in the
// machine's byte order exactly as the slots lie in memory:
//   value slots 0 to 255, then 48 string records of 1024 bytes (a
//   zero-terminated string of at most 513 characters, then zero padding),
//   then value slots 256 to 1023.
constexpr const char kPrefsFileName[] = "ZEPKpref";
constexpr OSType kPrefsCreator = FourCC('C', 'R', 'E', 'A');
constexpr OSType kPrefsFileType = FourCC('T', 'Y', 'P', 'E');

constexpr int kPrefsLowSlotCount = 256;
constexpr long kPrefsLowSlotsSize = kPrefsLowSlotCount * long(sizeof(ValueSlot));
constexpr long kPrefsStringRecordSize = 1024;
constexpr long kPrefsStringRecordsOffset = kPrefsLowSlotsSize;
constexpr long kPrefsHighSlotsOffset = kPrefsStringRecordsOffset + kStoredStringEntryCount * kPrefsStringRecordSize;
constexpr long kPrefsHighSlotsSize = (kValueSlotCount - kPrefsLowSlotCount) * long(sizeof(ValueSlot));
constexpr long kPrefsFileSize = kPrefsHighSlotsOffset + kPrefsHighSlotsSize;

static_assert(kPrefsLowSlotsSize == 1024, "value slots 0 to 255 take 1024 bytes");
static_assert(kPrefsHighSlotsOffset == 50176, "value slots 256 to 1023 start at 50176");
static_assert(kPrefsHighSlotsSize == 3072, "value slots 256 to 1023 take 3072 bytes");
static_assert(kPrefsFileSize == 53248, "a complete preferences file is 53248 bytes");
static_assert(sizeof(ImageInfo::values) == size_t(kPrefsLowSlotsSize + kPrefsHighSlotsSize),
              "the value slots are stored as they lie in memory");

// What the load leaves for the save. A file opened for writing is held
// against every other run from the load to the save (an advisory lock, with a
// bounded wait), so no run's update is lost between another's load and save.
struct PrefsFile {
  int16_t refNum;    // the open file, 0 for none
  Boolean writable;  // opened for writing: the save writes it in place
  OSErr problem;     // why the save cannot write the file; 0 when it can
  long dirID;        // the Preferences folder, 0 when none was found
};

// Fills info->values and string entries 0 to 47 (which the caller has set to
// zero and null) from the file and leaves it open in *file for the save. A
// missing file is made at once, whole (53248 zero bytes under a temporary
// name, then renamed into place), and held like any other; a file that may
// only be read is loaded and left read-only. Nothing is reported here.
void _LoadPreferences(ImageInfo* info, PrefsFile* file);

// Writes the file in place from info when the load left it writable, closes
// it, and releases every string entry, setting it null, whether or not the
// file could be written. A save that cannot write the file, or fails, says so
// in one warning line on stderr; the run's result stands.
void _SavePreferences(ImageInfo* info, PrefsFile* file);
