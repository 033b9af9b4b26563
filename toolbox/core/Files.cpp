// The File Manager over POSIX: files by volume, folder ID and name, and open
// files by reference number, each number with a descriptor (and so a file
// mark) of its own. Also the failing-write hook of FaultInjection.h.
#include "toolbox/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include "toolbox/core/PosixPathsPrivate.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/FaultInjectionPrivate.h"

namespace {

// Type then creator, both big-endian, where the file system keeps extended
// attributes; a file without it simply has neither.
constexpr const char* kFinderInfoAttribute = "user.tessivar.finderinfo";
constexpr size_t kFinderInfoSize = 8;
constexpr int16_t kLargestRefNum = 32767;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

// The mark is kept here and every transfer names its position (pread,
// pwrite), so that positioning costs no system call. The end of the file is
// remembered as far as this process knows it: a mark up to there needs no
// fstat. Only SetEOF shrinks a file, and it forgets every remembered end.
struct OpenFile {
  int fd;
  bool canRead;
  bool canWrite;
  off_t mark;
  off_t knownEOF;  // the file is at least this long; -1 when unknown
  dev_t device;
  ino_t inode;
};

std::map<int16_t, OpenFile>& OpenFiles() {
  static std::map<int16_t, OpenFile> files;
  return files;
}

int16_t gLastRefNum = 0;

OpenFile* FindOpenFile(int16_t refNum) {
  auto found = OpenFiles().find(refNum);
  return found == OpenFiles().end() ? nullptr : &found->second;
}

bool OpenInThisProcess(const struct stat& info) {
  for (const auto& entry : OpenFiles())
    if (entry.second.device == info.st_dev && entry.second.inode == info.st_ino) return true;
  return false;
}

// Numbers keep rising (and wrap past the largest), so a number closed a
// moment ago does not come back at once to a caller that still holds it.
int16_t NextFreeRefNum() {
  for (int tries = 0; tries < kLargestRefNum; ++tries) {
    gLastRefNum = gLastRefNum >= kLargestRefNum ? 1 : int16_t(gLastRefNum + 1);
    if (!FindOpenFile(gLastRefNum)) return gLastRefNum;
  }
  return 0;
}

OSErr IoErrorFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dskFulErr;
    default:
      return ioErr;
  }
}

void PutBigEndian(uint8_t* bytes, OSType value) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (24 - 8 * i));
}

OSType GetBigEndian(const uint8_t* bytes) {
  return (OSType(bytes[0]) << 24) | (OSType(bytes[1]) << 16) | (OSType(bytes[2]) << 8) | OSType(bytes[3]);
}

int OpenFlags(int8_t permission) {
  switch (permission) {
    case fsRdPerm:
      return O_RDONLY;
    case fsWrPerm:
      return O_WRONLY;
    case fsCurPerm:
    case fsRdWrPerm:
    case fsRdWrShPerm:
      return O_RDWR;
    default:
      return -1;
  }
}

}  // namespace

extern "C" {

OSErr HCreate(int16_t vRefNum, long dirID, ConstStr255Param fileName, OSType creator, OSType fileType) {
  std::string path;
  OSErr err = toolbox::ResolveFile(vRefNum, dirID, fileName, &path);
  if (err != noErr) return err;
  int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return toolbox::FileErrorFromErrno(errno);
  uint8_t info[kFinderInfoSize];
  PutBigEndian(info, fileType);
  PutBigEndian(info + 4, creator);
  (void)fsetxattr(fd, kFinderInfoAttribute, info, sizeof info, 0);
  close(fd);
  return noErr;
}

OSErr HOpen(int16_t vRefNum, long dirID, ConstStr255Param fileName, int8_t permission, int16_t* refNum) {
  if (!refNum) return paramErr;
  *refNum = 0;
  int flags = OpenFlags(permission);
  if (flags < 0) return paramErr;
  std::string path;
  OSErr err = toolbox::ResolveFile(vRefNum, dirID, fileName, &path);
  if (err != noErr) return err;
  int fd = toolbox::OpenGuarded(path, flags, &err);
  if (fd < 0 && permission == fsCurPerm && (err == permErr || err == wPrErr)) {
    flags = O_RDONLY;
    fd = toolbox::OpenGuarded(path, flags, &err);
  }
  if (fd < 0) return err;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    close(fd);
    return ioErr;
  }
  // Write permission is exclusive between processes, read permission shared
  // with other readers; within this process a file opened twice shares one
  // lock, as the original system shares one access path.
  if (permission != fsRdWrShPerm && !OpenInThisProcess(info) &&
      !toolbox::LockWithinWait(fd, flags != O_RDONLY)) {
    close(fd);
    return opWrErr;
  }
  int16_t number = NextFreeRefNum();
  if (number == 0) {
    close(fd);
    return tmfoErr;
  }
  OpenFiles()[number] =
      OpenFile{fd, flags != O_WRONLY, flags != O_RDONLY, 0, off_t(info.st_size), info.st_dev, info.st_ino};
  *refNum = number;
  return noErr;
}

// Files have one fork here, so the data fork is the file.
OSErr HOpenDF(int16_t vRefNum, long dirID, ConstStr255Param fileName, int8_t permission, int16_t* refNum) {
  return HOpen(vRefNum, dirID, fileName, permission, refNum);
}

OSErr HDelete(int16_t vRefNum, long dirID, ConstStr255Param fileName) {
  std::string path;
  OSErr err = toolbox::ResolveFile(vRefNum, dirID, fileName, &path);
  if (err != noErr) return err;
  // A locked file (one this process may not write) is never deleted.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      !toolbox::MayWriteByMode(info.st_uid, info.st_gid, info.st_mode))
    return fLckdErr;
  if (unlink(path.c_str()) == 0) return noErr;
  // Deleting by name also takes an empty folder.
  if (errno == EISDIR && rmdir(path.c_str()) == 0) return noErr;
  return toolbox::FileErrorFromErrno(errno);
}

// Never replaces a file: a name that is taken gives dupFNErr, so a file
// written under a temporary name appears under its own name whole or not at
// all.
OSErr HRename(int16_t vRefNum, long dirID, ConstStr255Param oldName, ConstStr255Param newName) {
  std::string from, to;
  OSErr err = toolbox::ResolveFile(vRefNum, dirID, oldName, &from);
  if (err == noErr) err = toolbox::ResolveFile(vRefNum, dirID, newName, &to);
  if (err != noErr) return err;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return noErr;
  if (errno != EINVAL && errno != ENOSYS) return toolbox::FileErrorFromErrno(errno);
  // A file system without the no-replace rename: a new link cannot replace
  // either.
  if (link(from.c_str(), to.c_str()) != 0) return toolbox::FileErrorFromErrno(errno);
  (void)unlink(from.c_str());
  return noErr;
}

OSErr FSRead(int16_t refNum, long* count, void* buffPtr) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  if (!count) return paramErr;
  long wanted = *count;
  *count = 0;
  if (wanted < 0 || (wanted > 0 && !buffPtr)) return paramErr;
  if (!file->canRead) return permErr;
  if (toolbox::FaultFires(toolbox::kFaultRead)) return ioErr;
  char* at = static_cast<char*>(buffPtr);
  while (*count < wanted) {
    ssize_t got = pread(file->fd, at + *count, size_t(wanted - *count), file->mark);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ioErr;
    if (got == 0) return eofErr;
    *count += got;
    file->mark += got;
  }
  return noErr;
}

OSErr FSWrite(int16_t refNum, long* count, const void* buffPtr) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  if (!count) return paramErr;
  long wanted = *count;
  *count = 0;
  if (wanted < 0 || (wanted > 0 && !buffPtr)) return paramErr;
  if (!file->canWrite) return wrPermErr;
  if (toolbox::FaultFires(toolbox::kFaultWrite)) return dskFulErr;
  const char* from = static_cast<const char*>(buffPtr);
  while (*count < wanted) {
    ssize_t put = pwrite(file->fd, from + *count, size_t(wanted - *count), file->mark);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return IoErrorFromErrno(errno);
    *count += put;
    file->mark += put;
    if (file->knownEOF >= 0 && file->mark > file->knownEOF) file->knownEOF = file->mark;
  }
  return noErr;
}

// As on the original system, the mark never goes past the end of the file:
// asking for that leaves it at the end and answers eofErr.
OSErr SetFPos(int16_t refNum, int16_t posMode, long posOff) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  long mark = long(file->mark);
  long base;
  switch (posMode) {
    case fsAtMark:
      return noErr;
    case fsFromStart:
      base = 0;
      break;
    case fsFromLEOF:
      base = -1;  // the end itself, asked of the system below
      break;
    case fsFromMark:
      base = mark;
      break;
    default:
      return paramErr;
  }
  // A mark within the end this process knows of is the common case: a row
  // of a scratch file. Anything else asks the system for the end.
  long eof = long(file->knownEOF);
  if (base < 0 || eof < 0 || posOff < 0 || base > eof || posOff > eof - base) {
    struct stat info;
    if (fstat(file->fd, &info) != 0) return ioErr;
    eof = long(info.st_size);
    file->knownEOF = info.st_size;
    if (base < 0) base = eof;
  }
  long target;
  if (__builtin_add_overflow(base, posOff, &target)) return posOff < 0 ? posErr : eofErr;
  if (target < 0) return posErr;
  OSErr result = noErr;
  if (target > eof) {
    target = eof;
    result = eofErr;
  }
  file->mark = off_t(target);
  return result;
}

OSErr GetFPos(int16_t refNum, long* filePos) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  if (!filePos) return paramErr;
  *filePos = long(file->mark);
  return noErr;
}

OSErr GetEOF(int16_t refNum, long* logEOF) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  if (!logEOF) return paramErr;
  struct stat info;
  if (fstat(file->fd, &info) != 0) return ioErr;
  *logEOF = long(info.st_size);
  return noErr;
}

OSErr SetEOF(int16_t refNum, long logEOF) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  if (logEOF < 0) return paramErr;
  if (!file->canWrite) return wrPermErr;
  if (ftruncate(file->fd, off_t(logEOF)) != 0) return IoErrorFromErrno(errno);
  if (file->mark > off_t(logEOF)) file->mark = off_t(logEOF);
  // Another reference to the same file may remember the longer end.
  for (auto& open : OpenFiles()) open.second.knownEOF = -1;
  file->knownEOF = off_t(logEOF);
  return noErr;
}

// The space is reserved past the logical end without moving it. A file system
// that cannot reserve gives nothing (count 0) and no error.
OSErr AllocContig(int16_t refNum, long* count) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  if (!count) return paramErr;
  if (!file->canWrite) return wrPermErr;
  if (*count <= 0) {
    *count = 0;
    return noErr;
  }
  struct stat info;
  if (fstat(file->fd, &info) != 0) return ioErr;
  if (fallocate(file->fd, FALLOC_FL_KEEP_SIZE, info.st_size, off_t(*count)) == 0) return noErr;
  int err = errno;
  *count = 0;
  if (err == EOPNOTSUPP || err == ENOSYS) return noErr;
  return IoErrorFromErrno(err);
}

OSErr FSFlushFork(int16_t refNum) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  if (fsync(file->fd) == 0 || errno == EINVAL || errno == EROFS) return noErr;
  return IoErrorFromErrno(errno);
}

OSErr FSClose(int16_t refNum) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  int fd = file->fd;
  OpenFiles().erase(refNum);
  // A late write error shows here; the descriptor is gone either way.
  return close(fd) == 0 || errno == EINTR ? noErr : ioErr;
}

OSErr HGetFileTypeCreator(int16_t vRefNum, long dirID, ConstStr255Param fileName, OSType* fileType, OSType* creator) {
  if (!fileType || !creator) return paramErr;
  *fileType = *creator = 0;
  std::string path;
  OSErr err = toolbox::ResolveFile(vRefNum, dirID, fileName, &path);
  if (err != noErr) return err;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return toolbox::FileErrorFromErrno(errno);
  uint8_t bytes[kFinderInfoSize];
  if (getxattr(path.c_str(), kFinderInfoAttribute, bytes, sizeof bytes) == ssize_t(sizeof bytes)) {
    *fileType = GetBigEndian(bytes);
    *creator = GetBigEndian(bytes + 4);
  }
  return noErr;
}


}  // extern "C"
