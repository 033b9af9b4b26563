// The File Manager's guards on POSIX: folders that others may write (where a
// file can be swapped for a link), locked files (no write permission, which
// binds the superuser too), and the advisory locks that give a file opened
// for writing to one process at a time, as the original system's exclusive
// write permission does.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "toolbox/core/Files.h"
#include "toolbox/core/PosixPathsPrivate.h"

namespace {

constexpr long kDefaultLockWaitMs = 10000;
constexpr long kLockPollMs = 10;
long gLockWaitMs = -1;  // -1: not yet read from the environment

bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  count = getgroups(count, groups.data());
  for (int i = 0; i < count; i++)
    if (groups[size_t(i)] == group) return true;
  return false;
}

long LockWaitMs() {
  if (gLockWaitMs < 0) {
    gLockWaitMs = kDefaultLockWaitMs;
    if (const char* text = getenv("TESSIVAR_LOCK_WAIT")) {
      char* end = nullptr;
      double seconds = strtod(text, &end);
      if (end != text && *end == 0 && seconds >= 0 && seconds < 86400) gLockWaitMs = long(seconds * 1000);
    }
  }
  return gLockWaitMs;
}

void SleepMs(long ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace

namespace toolbox {

FolderSharing SharingOfFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return FolderSharing{false, false};
  const uid_t me = geteuid();
  bool shared = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (info.st_uid != me && info.st_uid != 0);
  return FolderSharing{shared, (info.st_mode & S_ISVTX) != 0};
}

bool MayWriteByMode(uid_t owner, gid_t group, mode_t mode) {
  if (owner == geteuid()) return (mode & S_IWUSR) != 0;
  if (InGroup(group)) return (mode & S_IWGRP) != 0;
  return (mode & S_IWOTH) != 0;
}

int OpenGuarded(const std::string& path, int flags, OSErr* err) {
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  const FolderSharing sharing = SharingOfFolderOf(path);
  if (sharing.shared) flags |= O_NOFOLLOW;
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    // A link in a shared folder is refused, not followed.
    *err = errno == ELOOP && sharing.shared ? OSErr(permErr)
           : errno == EISDIR                ? OSErr(notAFileErr)
                                            : FileErrorFromErrno(errno);
    return -1;
  }
  struct stat info;
  OSErr refused = noErr;
  if (fstat(fd, &info) != 0) refused = ioErr;
  else if (!S_ISREG(info.st_mode)) refused = notAFileErr;
  else if (writing && !MayWriteByMode(info.st_uid, info.st_gid, info.st_mode)) refused = permErr;
  else if (writing && sharing.shared && (info.st_uid != geteuid() || !sharing.sticky)) refused = permErr;
  if (refused != noErr) {
    close(fd);
    *err = refused;
    return -1;
  }
  return fd;
}

bool LockWithinWait(int fd, bool exclusive) {
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (long waited = 0;; waited += kLockPollMs) {
    if (flock(fd, operation) == 0) return true;
    // A file system without locks gives the file as it is.
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    if (waited >= LockWaitMs()) return false;
    SleepMs(kLockPollMs);
  }
}

}  // namespace toolbox

extern "C" void TBSetLockWait(long milliseconds) { gLockWaitMs = milliseconds < 0 ? -1 : milliseconds; }
