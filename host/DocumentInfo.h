// The document's file as the plug-in sees it through the FilterRecord's
// documentInfo: a file reference for the POSIX path of the input image.
#pragma once

#include "pluginapi/PIFilter.h"

// Fills fileRef with the reference of the file at posixPath (a relative path is
// taken from the working folder) and points info at it. False, with
// info->fileSpec null (an unsaved document), when the path names no file the
// plug-in could name: the root, a missing file, a name over 255 bytes.
bool HostSetDocumentFile(const char* posixPath, FSSpec* fileRef, ReadImageDocumentDesc* info);
