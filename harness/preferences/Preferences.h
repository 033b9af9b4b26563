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

// Fills info->values and string entries 0 to 47 (which the caller has set to
// zero and null) from the file and leaves the file open in *refNum for the
// save; *refNum is 0 when there is no file to read. Nothing is reported.
void _LoadPreferences(ImageInfo* info, int16_t* refNum);

// Writes the file from info (creating it when refNum is 0), closes it, and
// releases every string entry, setting it null, whether or not the file could
// be written. Nothing is reported.
void _SavePreferences(ImageInfo* info, int16_t refNum);
