// The Memory Manager: plain blocks, relocatable and temporary handles, block
// moves. The host and the module share these through one library, so a handle
// made by either side may be released by the other.
#pragma once

#include "toolbox/core/MacTypes.h"

extern "C" {

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
// Temporary (system) memory: refused past the cap that TBSetTempMemoryLimit sets.
Handle TempNewHandle(Size byteCount, OSErr* resultCode);
// The same, its block zero-filled. A large block comes fresh from the system,
// so its pages cost nothing until they are written.
Handle TempNewHandleClear(Size byteCount, OSErr* resultCode);
void HLock(Handle h);
void HUnlock(Handle h);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
// Keeps the contents up to the smaller of the two sizes; MemError() tells
// whether the change was refused.
void SetHandleSize(Handle h, Size newSize);

void BlockMoveData(const void* srcPtr, void* destPtr, Size byteCount);

// The result of the last Memory Manager call: noErr or memFullErr.
OSErr MemError(void);

}  // extern "C"
