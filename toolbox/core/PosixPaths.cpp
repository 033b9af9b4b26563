// Folder IDs and names on the one volume: the registry that gives POSIX
// folders stable IDs, the mapping of a length-prefixed name into its folder,
// and the translation of POSIX errors into File Manager codes.
#include "toolbox/core/PosixPathsPrivate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "toolbox/core/Files.h"
#include "toolbox/core/Folders.h"

namespace {

constexpr long kDefaultFolderID = 0;

struct FolderRegistry {
  std::map<std::string, long> idOfPath{{"/", fsRtDirID}};
  std::map<long, std::string> pathOfID{{fsRtDirID, "/"}};
  long nextID = fsRtDirID + 1;
};

// Made on first use, so a caller in another library's static initialiser
// still finds it.
FolderRegistry& Registry() {
  static FolderRegistry registry;
  return registry;
}

std::string WorkingFolder() {
  std::vector<char> buffer(256);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// An absolute path with "." and ".." worked out by the text alone (symbolic
// links are not followed), no doubled and no trailing '/'.
std::string NormalFolderPath(const char* posixFolder) {
  std::string whole = posixFolder[0] == '/' ? std::string(posixFolder) : WorkingFolder() + "/" + posixFolder;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

}  // namespace

namespace toolbox {

OSErr ResolveFolder(int16_t vRefNum, long dirID, std::string* folder) {
  if (vRefNum != kTBRootVRefNum && vRefNum != kOnSystemDisk && vRefNum != 0) return nsvErr;
  if (dirID == kDefaultFolderID) {
    *folder = WorkingFolder();
    return noErr;
  }
  const auto& paths = Registry().pathOfID;
  auto found = paths.find(dirID);
  if (found == paths.end()) return dirNFErr;
  *folder = found->second;
  return noErr;
}

OSErr ResolveFile(int16_t vRefNum, long dirID, ConstStr255Param name, std::string* path) {
  if (!name || name[0] == 0) return bdNamErr;
  std::string posixName(reinterpret_cast<const char*>(name + 1), name[0]);
  if (posixName == "." || posixName == ".." || posixName.find(':') != std::string::npos ||
      posixName.find('\0') != std::string::npos)
    return bdNamErr;
  for (char& c : posixName)
    if (c == '/') c = ':';
  std::string folder;
  OSErr err = ResolveFolder(vRefNum, dirID, &folder);
  if (err != noErr) return err;
  *path = folder == "/" ? "/" + posixName : folder + "/" + posixName;
  return noErr;
}

OSErr FileErrorFromErrno(int err) {
  switch (err) {
    // A missing file and a missing folder on its way are both not found;
    // -120 is kept for a directory ID that names no folder.
    case ENOENT:
    case ENOTDIR:
      return fnfErr;
    case EISDIR:
      return fnfErr;  // a folder stands there, not a file
    case EEXIST:
      return dupFNErr;
    case EACCES:
    case EPERM:
      return permErr;
    case EROFS:
      return wPrErr;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dskFulErr;
    case EMFILE:
    case ENFILE:
      return tmfoErr;
    case ENAMETOOLONG:
      return bdNamErr;
    case ENOTEMPTY:
    case EBUSY:
      return fBsyErr;
    default:
      return ioErr;
  }
}

}  // namespace toolbox

extern "C" {

long TBDirIDForPath(const char* posixFolder) {
  if (!posixFolder || !posixFolder[0]) return 0;
  std::string path = NormalFolderPath(posixFolder);
  FolderRegistry& registry = Registry();
  auto found = registry.idOfPath.find(path);
  if (found != registry.idOfPath.end()) return found->second;
  long id = registry.nextID++;
  registry.idOfPath.emplace(path, id);
  registry.pathOfID.emplace(id, path);
  return id;
}

bool TBPathForDirID(long dirID, char* buffer, size_t bufferSize) {
  const auto& paths = Registry().pathOfID;
  auto found = paths.find(dirID);
  if (found == paths.end() || !buffer || found->second.size() + 1 > bufferSize) return false;
  memcpy(buffer, found->second.c_str(), found->second.size() + 1);
  return true;
}

}  // extern "C"
