// The key-name table: the display name and unit text of each settings key,
// read from the plug-in's resource 'TEXT' 9999 when output settings are
// written to the output-parameter file and the HTML log.
#pragma once

#include "toolbox/core/MacTypes.h"

constexpr OSType kKeyNameTableType = FourCC('T', 'E', 'X', 'T');
constexpr int16_t kKeyNameTableID = 9999;
// The key whose record makes the name the run's date and time and ends a
// line of the output-parameter file.
constexpr OSType kKeyDateTimeStamp = FourCC('c', 'r', 'l', 'f');
// Indexes of the unit abbreviation table run from 0 (pixels) to 10.
constexpr int32_t kUnitIndexCount = 11;
constexpr int32_t kUnitIndexInches = 6;

// Fills name (at least 64 bytes, 514 for the 'crlf' key; null: not wanted)
// and units (at least 16 bytes) for the key, in the current measuring unit
// unitIndex. 0 when found; -43 when the table is missing, no entry has the
// key (both buffers untouched), or the entry says 'omit' (buffers filled).
// An index outside the unit table counts as pixels.
int32_t _LookupParamKeyName(OSType key, char* name, char* units, int32_t unitIndex);

// The first four bytes of text, the first most significant; the caller
// passes at least four readable bytes.
OSType CStringToOSType(const char* text);
