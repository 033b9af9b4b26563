// Private to the toolbox: how a volume, folder ID and length-prefixed name
// become a POSIX path, and how POSIX errors become File Manager codes.
#pragma once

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

}  // namespace toolbox
