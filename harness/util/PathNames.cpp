// Full path strings from file references: the walk up the folder tree by
// catalogue requests, then down again writing each folder's name.
#include <cstring>

#include "toolbox/core/FSSpecs.h"
#include "harness/util/Paths.h"

namespace {

constexpr int kMostFolderRequests = 63;
constexpr long kRootDirID = 2;
constexpr uint8_t kEllipsis = 0xC9;  // the ellipsis of the Mac Roman character set

OSErr _GetFolderInfo(long dirID, int16_t vRefNum, StringPtr name, long* parentID) {
  CInfoPBRec pb = {};
  pb.ioNamePtr = name;
  pb.ioVRefNum = vRefNum;
  pb.ioFDirIndex = -1;
  pb.ioDrDirID = dirID;
  OSErr err = PBGetCatInfoSync(&pb);
  if (parentID) *parentID = pb.ioDrParID;
  return err;
}

}  // namespace

void PathFromDirID(int32_t dirID, int16_t vRefNum, char* path, int32_t size) {
  if (size < 1) return;
  path[0] = 0;
  long chain[kMostFolderRequests];
  int count = 0;
  long id = dirID;
  while (count < kMostFolderRequests) {
    long parentID = 0;
    if (_GetFolderInfo(id, vRefNum, nullptr, &parentID) != noErr) break;
    chain[count++] = id;
    if (id == kRootDirID) break;
    id = parentID;
  }

  size_t length = 0;
  for (int i = count - 1; i >= 0; --i) {
    Str255 name;
    if (_GetFolderInfo(chain[i], vRefNum, name, nullptr) != noErr) break;
    if (length + name[0] + 2 > size_t(size)) break;
    std::memcpy(path + length, name + 1, name[0]);
    length += name[0];
    path[length++] = ':';
    path[length] = 0;
  }
}

void FSSpecToCString(const FSSpec* fileRef, char* path, int32_t size) {
  if (size < 1) return;
  PathFromDirID(int32_t(fileRef->parID), fileRef->vRefNum, path, size);
  int32_t p = int32_t(std::strlen(path));
  int32_t n = fileRef->name[0];
  if (p + n < size) {
    std::memcpy(path + p, fileRef->name + 1, size_t(n));
    path[p + n] = 0;
    return;
  }
  // The cut name and the ellipsis fill the buffer exactly.
  int32_t kept = size - p - 2;
  if (kept < 0) {
    path[p] = 0;  // no room for the ellipsis either: the folders alone
    return;
  }
  std::memcpy(path + p, fileRef->name + 1, size_t(kept));
  path[p + kept] = char(kEllipsis);
  path[p + kept + 1] = 0;
}
