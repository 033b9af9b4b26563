// File references and colon paths over POSIX: colon paths are worked out by
// their text against a starting folder, folders get their IDs from the
// registry of Files.h, and files are then reached through the calls by
// folder ID and name.
#include "toolbox/core/FSSpecs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/core/Files.h"
#include "toolbox/core/PosixPathsPrivate.h"

namespace {

constexpr size_t kLongestName = 255;
constexpr const char* kVolumeVariable = "TESSIVAR_VOLUME";
constexpr mode_t kNewFolderMode = 0777;  // narrowed by the umask
// What a reference holds when its path could not be resolved, so that the
// call made with it still answers why: no such volume, no such folder.
constexpr int16_t kNoSuchVolume = 0x7FFF;
constexpr long kNoSuchFolder = -1;

std::string& VolumeOverride() {
  static std::string name;
  return name;
}

bool AcceptableVolumeName(const char* name) {
  return name && name[0] && std::strlen(name) <= kLongestName && !std::strchr(name, ':');
}

const char* VolumeName() {
  if (!VolumeOverride().empty()) return VolumeOverride().c_str();
  const char* fromEnvironment = std::getenv(kVolumeVariable);
  return AcceptableVolumeName(fromEnvironment) ? fromEnvironment : kTBDefaultVolumeName;
}

// Volume names, as on the original system, ignore case.
bool IsVolumeName(const std::string& name) {
  const char* volume = VolumeName();
  if (name.size() != std::strlen(volume)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char a = name[i], b = volume[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// A name as the plug-in sees it and as POSIX stores it: ':' and '/' swap.
std::string Swapped(std::string name, char from, char to) {
  for (char& c : name)
    if (c == from) c = to;
  return name;
}
std::string MacName(const std::string& posixName) { return Swapped(posixName, ':', '/'); }
std::string PosixName(const std::string& macName) { return Swapped(macName, '/', ':'); }

std::string ParentOf(const std::string& folder) {
  size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}
std::string LastName(const std::string& folder) { return folder.substr(folder.rfind('/') + 1); }
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void PutName(const std::string& name, StringPtr out) {
  size_t length = name.size() > kLongestName ? kLongestName : name.size();
  out[0] = uint8_t(length);
  std::memcpy(out + 1, name.data(), length);
}

std::string WorkingFolder() {
  std::string folder;
  toolbox::ResolveFolder(kTBRootVRefNum, 0, &folder);
  return folder;
}

// An absolute POSIX path as its names, "." and ".." worked out by the text.
std::vector<std::string> PosixNames(const std::string& posixPath) {
  std::string whole = !posixPath.empty() && posixPath[0] == '/' ? posixPath : WorkingFolder() + "/" + posixPath;
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    std::string name = whole.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  return names;
}

// What a colon path names: the root, or a name (POSIX form) in a folder.
struct Target {
  bool isRoot = false;
  std::string folder;
  std::string name;
  bool namesFolder = false;      // the path ended in ':' or went up
  bool throughMissing = false;   // a folder on the way does not exist (only when checked)
};

OSErr ParseColonPath(int16_t vRefNum, long dirID, const std::string& path, bool check, Target* target) {
  if (path.find('\0') != std::string::npos) return bdNamErr;
  std::string folder;
  size_t colon = path.find(':');
  size_t rest;
  if (colon != std::string::npos && colon > 0) {
    if (!IsVolumeName(path.substr(0, colon))) return nsvErr;
    folder = "/";
    rest = colon + 1;
  } else {
    OSErr err = toolbox::ResolveFolder(vRefNum, dirID, &folder);
    if (err != noErr) return err;
    rest = colon == 0 ? 1 : 0;
  }

  std::vector<std::string> parts;
  if (rest < path.size()) {
    size_t start = rest;
    for (;;) {
      size_t end = path.find(':', start);
      if (end == std::string::npos) {
        parts.push_back(path.substr(start));
        break;
      }
      parts.push_back(path.substr(start, end - start));
      start = end + 1;
    }
    if (parts.size() > 1 && parts.back().empty()) {
      parts.pop_back();
      target->namesFolder = true;
    }
  }

  // Every name but the last is a folder to go into; an empty name goes up.
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty()) {
      if (folder == "/") return dirNFErr;
      folder = ParentOf(folder);
      continue;
    }
    if (part.size() > kLongestName || part == "." || part == "..") return bdNamErr;
    if (last) {
      target->folder = folder;
      target->name = PosixName(part);
      return noErr;
    }
    folder = Join(folder, PosixName(part));
    if (check && !IsFolder(folder)) target->throughMissing = true;
  }

  // No name at the end (an empty path, or one ending in going up): the path
  // names the folder reached.
  target->namesFolder = true;
  if (folder == "/") {
    target->isRoot = true;
  } else {
    target->folder = ParentOf(folder);
    target->name = LastName(folder);
  }
  return noErr;
}

// The last name of a colon path that could not be resolved, kept in the
// reference so that it is no empty (and so refused) name.
std::string LastColonName(std::string path) {
  while (!path.empty() && path.back() == ':') path.pop_back();
  return path.substr(path.rfind(':') == std::string::npos ? 0 : path.rfind(':') + 1);
}

bool PutCString(const std::string& text, char* out, size_t size) {
  if (!out || text.size() + 1 > size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

extern "C" {

OSErr FSMakeFSSpec(int16_t vRefNum, long dirID, ConstStr255Param fileName, FSSpec* fileRef) {
  if (!fileRef || !fileName) return paramErr;
  fileRef->vRefNum = kTBRootVRefNum;
  fileRef->parID = 0;
  fileRef->name[0] = 0;
  Target target;
  OSErr err = ParseColonPath(vRefNum, dirID, std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]),
                             true, &target);
  if (err == nsvErr || err == dirNFErr) {
    if (err == nsvErr) fileRef->vRefNum = kNoSuchVolume;
    if (err == dirNFErr) fileRef->parID = kNoSuchFolder;
    PutName(LastColonName(std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0])), fileRef->name);
  }
  if (err != noErr) return err;
  if (target.isRoot) {
    fileRef->parID = fsRtParID;
    PutName(VolumeName(), fileRef->name);
    return noErr;
  }
  fileRef->parID = TBDirIDForPath(target.folder.c_str());
  PutName(MacName(target.name), fileRef->name);
  if (target.throughMissing || !IsFolder(target.folder)) return fnfErr;
  struct stat info;
  if (lstat(Join(target.folder, target.name).c_str(), &info) == 0) return noErr;
  return toolbox::FileErrorFromErrno(errno);
}

OSErr FSpOpenDF(const FSSpec* fileRef, int8_t permission, int16_t* refNum) {
  if (!fileRef) return paramErr;
  if (fileRef->parID == fsRtParID) {
    if (refNum) *refNum = 0;
    return fnfErr;  // the volume is a folder, not a file
  }
  return HOpenDF(fileRef->vRefNum, fileRef->parID, fileRef->name, permission, refNum);
}

OSErr FSpCreate(const FSSpec* fileRef, OSType creator, OSType fileType, int16_t) {
  if (!fileRef) return paramErr;
  if (fileRef->parID == fsRtParID) return dupFNErr;
  return HCreate(fileRef->vRefNum, fileRef->parID, fileRef->name, creator, fileType);
}

OSErr FSpDelete(const FSSpec* fileRef) {
  if (!fileRef) return paramErr;
  if (fileRef->parID == fsRtParID) return permErr;
  return HDelete(fileRef->vRefNum, fileRef->parID, fileRef->name);
}

OSErr FSpDirCreate(const FSSpec* fileRef, int16_t, long* createdDirID) {
  if (!fileRef) return paramErr;
  if (fileRef->parID == fsRtParID) return dupFNErr;
  std::string path;
  OSErr err = toolbox::ResolveFile(fileRef->vRefNum, fileRef->parID, fileRef->name, &path);
  if (err != noErr) return err;
  if (mkdir(path.c_str(), kNewFolderMode) != 0) return toolbox::FileErrorFromErrno(errno);
  if (createdDirID) *createdDirID = TBDirIDForPath(path.c_str());
  return noErr;
}

OSErr PBGetCatInfoSync(CInfoPBRec* pb) {
  if (!pb) return paramErr;
  if (pb->ioFDirIndex >= 0) return pb->ioResult = paramErr;
  std::string folder;
  OSErr err = toolbox::ResolveFolder(pb->ioVRefNum, pb->ioDrDirID, &folder);
  if (err != noErr) return pb->ioResult = err;
  if (!IsFolder(folder)) return pb->ioResult = fnfErr;
  bool isRoot = folder == "/";
  if (pb->ioNamePtr) PutName(isRoot ? std::string(VolumeName()) : MacName(LastName(folder)), pb->ioNamePtr);
  pb->ioFlAttrib = kioFlAttribDirMask;
  pb->ioDrDirID = TBDirIDForPath(folder.c_str());
  pb->ioDrParID = isRoot ? fsRtParID : TBDirIDForPath(ParentOf(folder).c_str());
  return pb->ioResult = noErr;
}

bool TBSetRootVolumeName(const char* name) {
  if (!name) {
    VolumeOverride().clear();
    return true;
  }
  if (!AcceptableVolumeName(name)) return false;
  VolumeOverride() = name;
  return true;
}

const char* TBRootVolumeName(void) { return VolumeName(); }

bool TBColonPathFromPOSIX(const char* posixPath, char* colonPath, size_t size) {
  if (!posixPath) return false;
  std::string text = VolumeName();
  std::vector<std::string> names = PosixNames(posixPath);
  for (size_t i = 0; i < names.size(); ++i) text += ":" + MacName(names[i]);
  size_t length = std::strlen(posixPath);
  if (names.empty() || (length > 0 && posixPath[length - 1] == '/')) text += ":";
  return PutCString(text, colonPath, size);
}

bool TBPOSIXPathFromColon(const char* colonPath, char* posixPath, size_t size) {
  if (!colonPath) return false;
  Target target;
  if (ParseColonPath(kTBRootVRefNum, 0, colonPath, false, &target) != noErr) return false;
  if (target.isRoot) return PutCString("/", posixPath, size);
  std::string text = Join(target.folder, target.name);
  if (target.namesFolder) text += "/";
  return PutCString(text, posixPath, size);
}

OSErr TBFSSpecForPOSIXPath(const char* posixPath, FSSpec* fileRef) {
  if (!posixPath || !fileRef) return paramErr;
  std::vector<std::string> names = PosixNames(posixPath);
  if (names.empty() || names.back().size() > kLongestName) return bdNamErr;
  std::string folder;
  for (size_t i = 0; i + 1 < names.size(); ++i) folder += "/" + names[i];
  if (folder.empty()) folder = "/";
  fileRef->vRefNum = kTBRootVRefNum;
  fileRef->parID = TBDirIDForPath(folder.c_str());
  PutName(MacName(names.back()), fileRef->name);
  struct stat info;
  if (lstat(Join(folder, names.back()).c_str(), &info) == 0) return noErr;
  return toolbox::FileErrorFromErrno(errno);
}

}  // extern "C"
