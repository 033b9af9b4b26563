// The Folder Manager: the Preferences folder (found by setting, environment
// or home folder, and made when missing) and the scratch folder, a private
// folder of this process that goes away with it.
#include "toolbox/core/Folders.h"

#include <limits.h>
#include <pwd.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "toolbox/core/Files.h"

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr const char* kScratchTemplate = "tessivar-XXXXXX";
constexpr const char* kDefaultTempRoot = "/tmp";

// Plain buffers rather than strings: the exit handler may run after static
// objects are gone.
char gPrefsOverride[PATH_MAX];
char gScratchPath[PATH_MAX];
pid_t gScratchOwner = 0;
int gScratchLock = -1;
constexpr size_t kScratchRandomLength = 6;
bool gExitHandlerSet = false;

const char* NonEmptyEnv(const char* name) {
  const char* value = getenv(name);
  return value && value[0] ? value : nullptr;
}

std::string PreferencesFolderPath() {
  if (gPrefsOverride[0]) return gPrefsOverride;
  if (const char* prefs = NonEmptyEnv("TESSIVAR_PREFS")) return prefs;
  // A relative XDG_CONFIG_HOME is to be ignored.
  const char* config = NonEmptyEnv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/tessivar";
  const char* home = NonEmptyEnv("HOME");
  if (!home) {
    const passwd* user = getpwuid(getuid());
    home = user && user->pw_dir && user->pw_dir[0] ? user->pw_dir : nullptr;
  }
  return home ? std::string(home) + "/.config/tessivar" : std::string();
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p with private folders; a folder that exists keeps its mode.
bool MakeFolderWithParents(const std::string& path) {
  if (path.empty()) return false;
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return IsFolder(path);
}

void RemoveScratchFolderOfThisProcess() {
  // A forked child inherits the name but not the folder: only its maker
  // removes it.
  if (!gScratchPath[0] || gScratchOwner != getpid()) return;
  std::error_code ignored;
  std::filesystem::remove_all(gScratchPath, ignored);
  gScratchPath[0] = 0;
  if (gScratchLock >= 0) close(gScratchLock);
  gScratchLock = -1;
}

std::string ScratchRoot() {
  const char* root = NonEmptyEnv("TMPDIR");
  return root ? root : kDefaultTempRoot;
}

// "tessivar-" and the six letters or digits mkdtemp put in the X's.
bool IsScratchFolderName(const char* name) {
  const size_t prefix = strlen(kScratchTemplate) - kScratchRandomLength;
  if (strlen(name) != strlen(kScratchTemplate) || strncmp(name, kScratchTemplate, prefix) != 0) return false;
  for (const char* c = name + prefix; *c; c++)
    if (!isalnum(static_cast<unsigned char>(*c))) return false;
  return true;
}

bool EnsureScratchFolder() {
  if (gScratchPath[0] && gScratchOwner == getpid() && IsFolder(gScratchPath)) return true;
  std::string pattern = ScratchRoot() + "/" + kScratchTemplate;
  if (pattern.size() >= sizeof gScratchPath) return false;
  // mkdtemp makes the folder with mode 0700 under a name no one else holds.
  if (!mkdtemp(pattern.data())) return false;
  memcpy(gScratchPath, pattern.c_str(), pattern.size() + 1);
  gScratchOwner = getpid();
  // Held for the life of the process (and of any child that keeps the
  // descriptor), so that another run can tell a live run's folder from one
  // whose run is gone.
  if (gScratchLock >= 0) close(gScratchLock);
  gScratchLock = open(gScratchPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (gScratchLock >= 0) (void)flock(gScratchLock, LOCK_SH);
  if (!gExitHandlerSet) gExitHandlerSet = atexit(RemoveScratchFolderOfThisProcess) == 0;
  return true;
}

}  // namespace

extern "C" {

// On the original system both folders always exist, so both are made when
// missing whatever createFolder says.
OSErr FindFolder(int16_t vRefNum, OSType folderType, Boolean createFolder, int16_t* foundVRefNum, long* foundDirID) {
  (void)createFolder;
  if (!foundVRefNum || !foundDirID) return paramErr;
  if (vRefNum != kOnSystemDisk && vRefNum != kTBRootVRefNum && vRefNum != 0) return nsvErr;
  std::string folder;
  if (folderType == kPreferencesFolderType) {
    folder = PreferencesFolderPath();
    if (!IsFolder(folder) && !MakeFolderWithParents(folder)) return fnfErr;
  } else if (folderType == kTemporaryFolderType) {
    if (!EnsureScratchFolder()) return fnfErr;
    folder = gScratchPath;
  } else {
    return fnfErr;
  }
  *foundVRefNum = kTBRootVRefNum;
  *foundDirID = TBDirIDForPath(folder.c_str());
  return noErr;
}

void TBSetPreferencesFolder(const char* posixFolder) {
  gPrefsOverride[0] = 0;
  if (posixFolder && strlen(posixFolder) < sizeof gPrefsOverride) strcpy(gPrefsOverride, posixFolder);
}

bool TBPreferencesFolderPath(char* buffer, size_t bufferSize) {
  std::string folder = PreferencesFolderPath();
  if (folder.empty() || !buffer || folder.size() + 1 > bufferSize) return false;
  memcpy(buffer, folder.c_str(), folder.size() + 1);
  return true;
}

void TBRemoveDeadScratchFolders(void) {
  const std::string root = ScratchRoot();
  DIR* folder = opendir(root.c_str());
  if (!folder) return;
  const int rootFd = dirfd(folder);
  const uid_t me = geteuid();
  while (const dirent* entry = readdir(folder)) {
    if (!IsScratchFolderName(entry->d_name)) continue;
    std::string path = root + "/" + entry->d_name;
    if (path == gScratchPath) continue;
    // Our own private folder, no link, and nobody holding it: its run is gone.
    struct stat info;
    if (fstatat(rootFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != me || (info.st_mode & 07777) != kPrivateFolderMode)
      continue;
    int fd = openat(rootFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened;
    bool dead = fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino && opened.st_dev == info.st_dev &&
                flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (dead) {
      // remove_all removes a link found inside as a link, never what it
      // points to.
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    close(fd);
  }
  closedir(folder);
}

void TBRemoveScratchFolder(void) { RemoveScratchFolderOfThisProcess(); }

const char* TBScratchFolderPath(void) { return gScratchOwner == getpid() ? gScratchPath : ""; }

}  // extern "C"
