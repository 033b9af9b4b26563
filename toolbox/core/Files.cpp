// The File Manager over POSIX: files by volume, folder ID and name, and open
// files by reference number, each number with a descriptor (and so a file
// mark) of its own. Also the failing-write hook of FaultInjection.h.
#include "toolbox/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "toolbox/core/PosixPathsPrivate.h"
#include "toolbox/core/FaultInjection.h"

namespace {

// Type then creator, both big-endian, where the file system keeps extended
// attributes; a file without it simply has neither.
constexpr const char* kFinderInfoAttribute = "user.tessivar.finderinfo";
constexpr size_t kFinderInfoSize = 8;
constexpr int16_t kLargestRefNum = 32767;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

struct OpenFile {
  int fd;
  bool canRead;
  bool canWrite;
};

std::map<int16_t, OpenFile>& OpenFiles() {
  static std::map<int16_t, OpenFile> files;
  return files;
}

int16_t gLastRefNum = 0;
long gWriteFailCountdown = 0;

OpenFile* FindOpenFile(int16_t refNum) {
  auto found = OpenFiles().find(refNum);
  return found == OpenFiles().end() ? nullptr : &found->second;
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
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0 && permission == fsCurPerm && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    flags = O_RDONLY;
    fd = open(path.c_str(), flags | O_CLOEXEC);
  }
  if (fd < 0) return toolbox::FileErrorFromErrno(errno);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return fnfErr;  // a folder or a device is no file to open
  }
  int16_t number = NextFreeRefNum();
  if (number == 0) {
    close(fd);
    return tmfoErr;
  }
  OpenFiles()[number] = OpenFile{fd, flags != O_WRONLY, flags != O_RDONLY};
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
  if (unlink(path.c_str()) == 0) return noErr;
  // Deleting by name also takes an empty folder.
  if (errno == EISDIR && rmdir(path.c_str()) == 0) return noErr;
  return toolbox::FileErrorFromErrno(errno);
}

OSErr FSRead(int16_t refNum, long* count, void* buffPtr) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  if (!count) return paramErr;
  long wanted = *count;
  *count = 0;
  if (wanted < 0 || (wanted > 0 && !buffPtr)) return paramErr;
  if (!file->canRead) return permErr;
  char* at = static_cast<char*>(buffPtr);
  while (*count < wanted) {
    ssize_t got = read(file->fd, at + *count, size_t(wanted - *count));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ioErr;
    if (got == 0) return eofErr;
    *count += got;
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
  if (gWriteFailCountdown > 0 && --gWriteFailCountdown == 0) return dskFulErr;
  const char* from = static_cast<const char*>(buffPtr);
  while (*count < wanted) {
    ssize_t put = write(file->fd, from + *count, size_t(wanted - *count));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return IoErrorFromErrno(errno);
    *count += put;
  }
  return noErr;
}

// As on the original system, the mark never goes past the end of the file:
// asking for that leaves it at the end and answers eofErr.
OSErr SetFPos(int16_t refNum, int16_t posMode, long posOff) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  struct stat info;
  if (fstat(file->fd, &info) != 0) return ioErr;
  long eof = long(info.st_size);
  long mark = long(lseek(file->fd, 0, SEEK_CUR));
  if (mark < 0) return ioErr;
  long base;
  switch (posMode) {
    case fsAtMark:
      return noErr;
    case fsFromStart:
      base = 0;
      break;
    case fsFromLEOF:
      base = eof;
      break;
    case fsFromMark:
      base = mark;
      break;
    default:
      return paramErr;
  }
  long target;
  if (__builtin_add_overflow(base, posOff, &target)) return posOff < 0 ? posErr : eofErr;
  if (target < 0) return posErr;
  OSErr result = noErr;
  if (target > eof) {
    target = eof;
    result = eofErr;
  }
  if (lseek(file->fd, off_t(target), SEEK_SET) < 0) return ioErr;
  return result;
}

OSErr GetFPos(int16_t refNum, long* filePos) {
  OpenFile* file = FindOpenFile(refNum);
  if (!file) return rfNumErr;
  if (!filePos) return paramErr;
  off_t mark = lseek(file->fd, 0, SEEK_CUR);
  if (mark < 0) return ioErr;
  *filePos = long(mark);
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
  off_t mark = lseek(file->fd, 0, SEEK_CUR);
  if (mark > off_t(logEOF)) lseek(file->fd, off_t(logEOF), SEEK_SET);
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

void TBFailWriteAfter(long n) { gWriteFailCountdown = n > 0 ? n : 0; }

}  // extern "C"
