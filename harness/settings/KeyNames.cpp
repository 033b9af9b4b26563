// The lookup in the key-name table: fixed 64-byte records after a first one
// that is no entry, '_' padding that ends every field, and unit keywords that
// expand to the current measuring unit, drop the setting, or stamp the time.
#include "harness/settings/KeyNames.h"

#include <cstring>

#include "toolbox/core/DateTime.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/Resources.h"
#include "harness/util/Strings.h"

namespace {

constexpr int32_t kRecordSize = 64;
constexpr int32_t kNameOffset = 5;
constexpr int32_t kUnitsOffset = 48;
constexpr int32_t kNameLimit = 64;   // bytes with the terminator
constexpr int32_t kUnitsLimit = 16;
constexpr int32_t kDateLimit = 63;   // the date and its space
constexpr char kFieldPad = '_';

constexpr OSType kUnitsCur1 = FourCC('c', 'u', 'r', '1');
constexpr OSType kUnitsCur2 = FourCC('c', 'u', 'r', '2');
constexpr OSType kUnitsCur3 = FourCC('c', 'u', 'r', '3');
constexpr OSType kUnitsCurInverse = FourCC('c', 'u', 'r', '-');
constexpr OSType kUnitsOmit = FourCC('o', 'm', 'i', 't');
constexpr OSType kUnitsBlank = FourCC('b', 'l', 'a', 'n');
constexpr OSType kUnitsNone = FourCC('n', 'o', 'n', 'e');

// Two bytes each, Mac Roman: 0xB5 is the micro sign, and metres keep their
// space, so that they read "(m )" and "(m ^2)".
const char kUnitAbbreviations[kUnitIndexCount][2] = {
    {'p', 'x'}, {char(0xB5), 'm'}, {'m', 'm'}, {'c', 'm'}, {'m', ' '}, {'k', 'm'},
    {'i', 'n'}, {'f', 't'}, {'m', 'i'}, {'t', 'h'}, {'n', 'm'},
};

void _PutUnit(int32_t unitIndex, char power, char* units) {
  if (unitIndex < 0 || unitIndex >= kUnitIndexCount) unitIndex = 0;
  int n = 0;
  units[n++] = '(';
  units[n++] = kUnitAbbreviations[unitIndex][0];
  units[n++] = kUnitAbbreviations[unitIndex][1];
  if (power == '-') {
    std::memcpy(units + n, "^-1", 3);
    n += 3;
  } else if (power != '1') {
    units[n++] = '^';
    units[n++] = power;
  }
  units[n++] = ')';
  units[n] = 0;
}

// The short date and a space, cut at 63 characters, then the time with its
// seconds, the whole cut at 513.
void _PutDateTimeStamp(char* name) {
  unsigned long now = 0;
  GetDateTime(&now);
  Str255 date, time;
  DateString(now, shortDate, date, nullptr);
  TimeString(now, true, time, nullptr);
  char dateText[kDateLimit + 1];
  ConvertPStringToCString(date);
  ConcatCStrings(reinterpret_cast<char*>(date), " ", dateText, kDateLimit + 1);
  ConvertPStringToCString(time);
  ConcatCStrings(dateText, reinterpret_cast<char*>(time), name, kCStringBufferSize);
}

}  // namespace

OSType CStringToOSType(const char* text) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(text);
  return (OSType(b[0]) << 24) | (OSType(b[1]) << 16) | (OSType(b[2]) << 8) | OSType(b[3]);
}

int32_t _LookupParamKeyName(OSType key, char* name, char* units, int32_t unitIndex) {
  Handle table = Get1Resource(kKeyNameTableType, kKeyNameTableID);
  if (!table) return fnfErr;
  HLock(table);
  Size size = GetHandleSize(table);
  const char* record = nullptr;
  for (Size at = kRecordSize; at + kRecordSize <= size; at += kRecordSize) {
    if (CStringToOSType(*table + at) == key) {
      record = *table + at;
      break;
    }
  }
  if (!record) return fnfErr;

  char work[kRecordSize];
  std::memcpy(work, record, kRecordSize);
  work[kRecordSize - 1] = 0;
  for (char& c : work)
    if (c == kFieldPad) c = 0;
  if (name) DuplicateCString(work + kNameOffset, name, kNameLimit);
  DuplicateCString(work + kUnitsOffset, units, kUnitsLimit);

  // Read from the record, whose four bytes are always there; a shorter unit
  // text holds a zero among them and matches no keyword.
  OSType keyword = CStringToOSType(work + kUnitsOffset);
  if (keyword == kUnitsCur1 || keyword == kUnitsCur2 || keyword == kUnitsCur3 || keyword == kUnitsCurInverse)
    _PutUnit(unitIndex, work[kUnitsOffset + 3], units);
  if (keyword == kUnitsOmit) return fnfErr;
  if (keyword == kUnitsBlank || keyword == kUnitsNone) units[0] = 0;
  if (keyword == kKeyDateTimeStamp && name) _PutDateTimeStamp(name);
  return noErr;
}
