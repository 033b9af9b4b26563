// String buffers from the Memory Manager: zero-filled when made, and marked
// as deleted when released, so that a stale pointer reads "<deleted>" rather
// than a plausible old path.
#include <cstring>

#include "toolbox/core/Memory.h"
#include "harness/util/Strings.h"

namespace {

// Written with its terminating zero, so it needs a block of 10 bytes.
constexpr char kDeletedMark[] = "<deleted>";

}  // namespace

char* AllocateCString(int32_t size) { return NewPtrClear(size); }

void _ScrubCString(char* buffer, Size blockSize) {
  if (!buffer) return;
  if (blockSize >= Size(sizeof kDeletedMark))
    std::memcpy(buffer, kDeletedMark, sizeof kDeletedMark);
  else if (blockSize > 0)  // an empty block has no first byte to clear
    buffer[0] = 0;
}

void DisposeCString(char* buffer) {
  if (!buffer) return;
  _ScrubCString(buffer, GetPtrSize(buffer));
  DisposePtr(buffer);
}
