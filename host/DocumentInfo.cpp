// The document's file reference for the plug-in's logs, made by the toolbox
// from the input image's POSIX path.
#include "host/DocumentInfo.h"

#include "toolbox/core/FSSpecs.h"

bool HostSetDocumentFile(const char* posixPath, FSSpec* fileRef, ReadImageDocumentDesc* info) {
  info->fileSpec = nullptr;
  if (!posixPath || !posixPath[0] || TBFSSpecForPOSIXPath(posixPath, fileRef) != noErr) return false;
  info->fileSpec = fileRef;
  return true;
}
