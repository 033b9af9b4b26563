// The basic types and result codes of the system services that the plug-in
// code is written against. Sizes are those of this platform: a Handle and a
// Ptr are full pointers and `long` (file positions, byte counts) is 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t Boolean;
typedef int16_t OSErr;
typedef int32_t OSStatus;
typedef uint32_t OSType;
typedef char* Ptr;
typedef Ptr* Handle;
typedef long Size;
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStr255Param;

// Four-character code packed big-endian: FourCC('T','c','n','t') == 'Tcnt'.
constexpr OSType FourCC(char a, char b, char c, char d) {
  return (OSType(uint8_t(a)) << 24) | (OSType(uint8_t(b)) << 16) | (OSType(uint8_t(c)) << 8) | OSType(uint8_t(d));
}

enum : OSErr {
  noErr = 0,
  dirFulErr = -33,
  dskFulErr = -34,
  nsvErr = -35,
  ioErr = -36,
  bdNamErr = -37,
  fnOpnErr = -38,
  eofErr = -39,
  posErr = -40,
  tmfoErr = -42,
  fnfErr = -43,
  wPrErr = -44,
  fLckdErr = -45,
  fBsyErr = -47,
  dupFNErr = -48,
  opWrErr = -49,
  paramErr = -50,
  rfNumErr = -51,
  permErr = -54,
  wrPermErr = -61,
  dirNFErr = -120,
  memFullErr = -108,
  nilHandleErr = -109,
  memWZErr = -111,
  memLockedErr = -117,
  userCanceledErr = -128,
  resNotFound = -192,
  notAFileErr = -1302,  // a folder (or a device) stands where a file was expected
};

struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

struct Point {
  int16_t v;
  int16_t h;
};

// A file named by volume, folder and name. The name is the file's own name
// with its length byte; this platform's names run to 255 bytes.
struct FSSpec {
  int16_t vRefNum;
  long parID;
  Str255 name;
};
