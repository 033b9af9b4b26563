// The Resource Manager: the resources a module carries, embedded in it at
// build time and opened as one resource file per module. Resources are found
// by type and ID and handed out as relocatable handles that the Resource
// Manager owns.
#pragma once

#include <cstddef>

#include "toolbox/core/MacTypes.h"

enum : OSErr {
  resFNotFound = -193,
};

// One embedded resource. The bytes are copied when the set is opened, so the
// entries need not outlive the call.
struct TBResourceEntry {
  OSType type;
  int16_t id;
  const char* name;  // may be null
  const uint8_t* data;
  size_t size;
};

extern "C" {

// Opens a set of resources as a resource file, as OpenResFile opens one from
// disk: it goes on top of the chain and becomes the current resource file.
// Returns its reference number (positive), or -1 with ResError() telling why
// (memFullErr, or paramErr for a null entry list with a count).
int16_t TBOpenResourceSet(const TBResourceEntry* entries, size_t count);

// Closes the file and disposes of every handle it still has loaded; when it
// was current, the file opened most recently before it becomes current.
void CloseResFile(int16_t refNum);
// The current resource file, or -1 when none is open.
int16_t CurResFile(void);
// resFNotFound (and no change) for a number that names no open file.
void UseResFile(int16_t refNum);

// noErr, resNotFound, resFNotFound or memFullErr from the last call here.
OSErr ResError(void);

// The current file first, then the files opened before it. A resource is
// loaded once: later calls return the same handle until it is released.
// Null with resNotFound when no file has it.
Handle GetResource(OSType theType, int16_t theID);
// The current file only.
Handle Get1Resource(OSType theType, int16_t theID);
// Disposes of a loaded resource; the next GetResource loads it afresh.
void ReleaseResource(Handle theResource);
// Hands a loaded resource over to the caller, who disposes of it.
void DetachResource(Handle theResource);
// The resource's size as stored, or -1 for a handle that is no resource.
Size GetResourceSizeOnDisk(Handle theResource);

// Resource handles are never purged here, so both only keep the calls'
// shapes.
void HNoPurge(Handle h);
void HPurge(Handle h);

}  // extern "C"
