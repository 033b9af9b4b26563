// The host's scripting: its own descriptor (an ordered list of keyed, typed
// values), the read, write and handle suites it offers a filter, and the JSON
// action files through which a run is replayed and recorded.
#pragma once

#include <string>
#include <vector>

#include "pluginapi/PIScripting.h"

// What the read suite's getters answer when there is no value to give.
constexpr OSErr kHostDescriptorWrongType = -1703;  // the current item holds another type
constexpr OSErr kHostDescriptorNoItem = -1715;     // no current item: before the first key or after the last

// One value of a descriptor. type is one of typeInteger, typeFloat,
// typeBoolean, typeChar (text) and typeEnumerated, and says which field holds
// the value.
struct HostDescriptorItem {
  DescriptorKeyID key = 0;
  DescriptorTypeID type = typeInteger;
  int32_t integer = 0;
  double real = 0.0;
  bool boolean = false;
  std::string text;  // Mac Roman bytes
  DescriptorEnumTypeID enumType = 0;
  DescriptorEnumID enumValue = 0;
};

// A descriptor crosses to the filter as a toolbox Handle holding these bytes,
// every number big-endian:
//   the signature 'TDsc', the item count (uint32), then for each item its key
//   and its type (four bytes each) and its value:
//     'long' int32; 'doub' IEEE-754 double (8 bytes); 'bool' one byte, 0 or 1;
//     'TEXT' the byte count (uint32), then the Mac Roman bytes;
//     'enum' the enumeration type (four bytes), then the value (uint32).
// Null when the memory is refused.
Handle HostNewDescriptorHandle(const std::vector<HostDescriptorItem>& items);
// False, with items untouched, when the bytes do not follow the layout above
// exactly (short, trailing bytes, an unknown type, a boolean other than 0 or 1).
bool HostParseDescriptorHandle(Handle descriptor, std::vector<HostDescriptorItem>* items);

// The suites the host offers, with the routine counts of complete suites.
// The reader hands out every item in order whatever key list it is opened
// with; a text is handed out as a new handle of exactly its bytes, without a
// terminating zero, that the filter releases. The writer takes a text up to
// its first zero byte or the end of its handle.
ReadDescriptorProcs* HostReadDescriptorSuite(void);
WriteDescriptorProcs* HostWriteDescriptorSuite(void);
// Version 1: new, dispose, get size, set size over the toolbox's handles.
HandleProcs* HostHandleSuite(void);

// An action: the descriptor to replay or the one recorded, and whether the
// filter shows its dialog on replay.
struct HostAction {
  bool dialog = false;
  std::vector<HostDescriptorItem> descriptor;
};

// Fills the scripting parameter block of one run: version 0, the suites above,
// recordInfo 0. With a replay, its descriptor and playInfo 1 when it asks for
// the dialog, 0 otherwise; without one, no descriptor and playInfo 1, as for a
// filter chosen by the user. False when the descriptor's memory is refused.
// One run's scripting at a time.
bool HostBeginScripting(PIDescriptorParameters* parameters, const HostAction* replay);
// After the run: true, with recorded filled (dialog false), when the filter
// recorded a descriptor during this run. Either way the descriptor the block
// still holds is released and the block keeps none.
bool HostEndScripting(PIDescriptorParameters* parameters, HostAction* recorded);

// Mac Roman, the text encoding of descriptors, and UTF-8, that of action
// files. The first fails with a one-line message for invalid UTF-8 or for a
// character that Mac Roman cannot hold, naming it.
bool HostUtf8ToMacRoman(const std::string& utf8, std::string* macRoman, std::string* error);
std::string HostMacRomanToUtf8(const std::string& macRoman);

// Action files, the same form for replay and record:
//   {"dialog": false,
//    "descriptor": [{"key": "Ctr1", "type": "integer", "value": 64},
//                   {"key": "Scal", "type": "float", "value": 0.5},
//                   {"key": "Invt", "type": "boolean", "value": true},
//                   {"key": "Path", "type": "text", "value": "Café"},
//                   {"key": "unCd", "type": "enumerated", "enum": "UnTi", "value": 6}]}
// Both members are required; the items are in descriptor order. A key and an
// enumeration type are exactly four characters of Mac Roman. "integer" takes
// a whole number in the signed 32-bit range; "float" any number, or one of
// the strings "nan", "inf", "-inf" (JSON itself has no form for them);
// "enumerated" takes the value as a whole number from 0 to 4294967295. Other
// members of an item are ignored. On failure the message is one line, without
// the program's name; the file routines begin it with the file's path.
bool HostParseAction(const std::string& json, HostAction* action, std::string* error);
std::string HostFormatAction(const HostAction& action);
bool HostReadActionFile(const std::string& path, HostAction* action, std::string* error);
// Replaces the file at path as a whole (a temporary file beside it, then a
// rename), so a failed write leaves no half-written action.
bool HostWriteActionFile(const std::string& path, const HostAction& action, std::string* error);
