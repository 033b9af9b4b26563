// Private to the toolbox: how a volume, folder ID and length-prefixed name
// become a POSIX path, and how POSIX errors become File Manager codes.
#pragma once

#include <sys/types.h>

#include <string>

#include "toolbox/core/MacTypes.h"

namespace toolbox {

// The folder that vRefNum and dirID name: the one volume (kTBRootVRefNum,
// kOnSystemDisk or 0), and a folder ID from the registry, or 0 for the
// process's working folder (the default folder). nsvErr or dirNFErr otherwise.
OSErr ResolveFolder(int16_t vRefNum, long dirID, std::string* folder);

// The POSIX path of a file named within a folder. The name may not be empty,
// "." or "..", and may not hold ':' or a zero byte (bdNamErr), so it never
// leaves its folder; a '/' in it is ':' in the POSIX name.
OSErr ResolveFile(int16_t vRefNum, long dirID, ConstStr255Param name, std::string* path);

// A POSIX error as a File Manager code: a missing file, or a missing folder
// on its way, is fnfErr.
OSErr FileErrorFromErrno(int err);

// Others may write the folder (group or world write permission, or an owner
// other than us and the superuser), so a file in it may be swapped for a link
// at any moment. sticky: only a file's owner may remove or rename it there.
struct FolderSharing {
  bool shared;
  bool sticky;
};
FolderSharing SharingOfFolderOf(const std::string& path);

// True when the file's permission bits let this process write it. The
// superuser is held to the bits too: a file without write permission is a
// locked file, which the File Manager neither writes nor deletes.
bool MayWriteByMode(uid_t owner, gid_t group, mode_t mode);

// Opens path as the File Manager's open does. In a shared folder no link is
// followed, and a file opened for writing must be our own in a sticky folder.
// A file opened for writing must be writable by its permission bits. Returns
// the descriptor, or -1 with *err set (permErr, notAFileErr, the errno's code).
int OpenGuarded(const std::string& path, int flags, OSErr* err);

// Waits, up to the lock wait, for an advisory lock on fd: exclusive for a
// writer, shared for a reader. False when another holds it past the wait.
bool LockWithinWait(int fd, bool exclusive);

}  // namespace toolbox
