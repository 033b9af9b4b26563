// The file operations by path: each makes the file reference and hands the
// File Manager's answer for it back unchanged.
#include <cstring>

#include "toolbox/core/FSSpecs.h"
#include "toolbox/core/Files.h"
#include "toolbox/core/Memory.h"
#include "harness/util/Paths.h"

namespace {

constexpr int16_t kNullPathVRefNum = -1;
constexpr long kNullPathParID = 2;
constexpr int16_t smCurrentScript = -2;
constexpr Size kAppendReadSize = 32768;
constexpr char kLineEnd = 13;

int32_t _CountLineEnds(const char* bytes, long count) {
  int32_t lines = 0;
  for (long i = 0; i < count; ++i)
    if (bytes[i] == kLineEnd) ++lines;
  return lines;
}

}  // namespace

int32_t CStringToFSSpec(const char* path, FSSpec* fileRef) {
  if (!path) {
    fileRef->vRefNum = kNullPathVRefNum;
    fileRef->parID = kNullPathParID;
    fileRef->name[0] = 0;
    return noErr;
  }
  size_t length = std::strlen(path);
  if (length > size_t(kLongestPath)) {
    // An empty name in the root: refused by every call that takes it.
    fileRef->vRefNum = kNullPathVRefNum;
    fileRef->parID = kNullPathParID;
    fileRef->name[0] = 0;
    return bdNamErr;
  }
  Str255 name;
  name[0] = uint8_t(length);
  std::memcpy(name + 1, path, length);
  return FSMakeFSSpec(0, 0, name, fileRef);
}

int32_t FSOpenPath(const char* path, int16_t* refNum) {
  FSSpec fileRef;
  CStringToFSSpec(path, &fileRef);
  return FSpOpenDF(&fileRef, fsCurPerm, refNum);
}

int32_t FSCreatePath(const char* path, OSType creator, OSType fileType) {
  FSSpec fileRef;
  CStringToFSSpec(path, &fileRef);
  return FSpCreate(&fileRef, creator, fileType, smCurrentScript);
}

int32_t FSDeletePath(const char* path) {
  FSSpec fileRef;
  CStringToFSSpec(path, &fileRef);
  return FSpDelete(&fileRef);
}

int32_t FSOpenAndAppendPath(const char* path, int16_t* refNum, int32_t* lineCount) {
  *lineCount = 0;
  FSSpec fileRef;
  CStringToFSSpec(path, &fileRef);
  OSErr err = FSpOpenDF(&fileRef, fsRdWrPerm, refNum);
  if (err != noErr) return err;

  char* buffer = NewPtrClear(kAppendReadSize);
  if (!buffer) {
    // Without the buffer the end cannot be found by reading, and a file left
    // open at its start would be written over.
    FSClose(*refNum);
    *refNum = 0;
    return memFullErr;
  }
  int32_t lines = 0;
  for (;;) {
    long count = kAppendReadSize;
    err = FSRead(*refNum, &count, buffer);
    if (count == 0) break;
    if (err == noErr || err == eofErr) lines += _CountLineEnds(buffer, count);
  }
  DisposePtr(buffer);
  // A read that failed part way would leave the mark inside the file; the
  // next write must still land at the end.
  SetFPos(*refNum, fsFromLEOF, 0);
  *lineCount = lines;
  return noErr;
}
