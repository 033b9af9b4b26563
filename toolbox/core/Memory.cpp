// The Memory Manager: plain blocks that carry their size in a small header,
// and handles as a master-pointer record, all from malloc (or, for a large
// handle, a fresh mapping) so that a refused request comes back as null
// instead of ending the process. The allocation hooks (FaultInjection.h) and
// the temporary-memory cap (MemoryLimit.h) live here too.
#include "toolbox/core/Memory.h"

#include <cstdlib>
#include <cstring>

#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/FaultInjectionPrivate.h"
#include "toolbox/core/FreshBlocks.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

// Requests above this are refused outright: no block of the system comes near
// it, and the sanitizer runtimes would end the process instead of returning
// null for a request past their own limit.
constexpr Size kLargestBlock = Size(1) << 40;
constexpr long kNoTempLimit = -1;

struct alignas(std::max_align_t) PtrHeader {
  Size size;
};

// The master pointer comes first, so the record's address is the Handle and
// *h is the data.
struct HandleRecord {
  Ptr master;
  Size size;      // the size the caller sees
  Size capacity;  // what the data block can hold
  size_t mapped;  // the fresh mapping's length; 0 for a block from malloc
  bool temporary;
  bool locked;
};
static_assert(offsetof(HandleRecord, master) == 0, "a Handle points at its master pointer");

OSErr gMemError = noErr;
long gLiveBlocks = 0;
long gTempLimit = kNoTempLimit;
long gTempInUse = 0;
long gTempRequests = 0;

HandleRecord* RecordOf(Handle h) { return reinterpret_cast<HandleRecord*>(h); }

// Every allocating call asks here first, so the hook can refuse the nth of
// them whatever kind it is.
bool MayAllocate(Size byteCount) {
  if (toolbox::FaultFires(toolbox::kFaultAllocation)) return false;
  return byteCount >= 0 && byteCount <= kLargestBlock;
}

// A cap of 0 refuses even an empty block.
bool TempRoomFor(Size byteCount) {
  return gTempLimit == kNoTempLimit || (gTempLimit > 0 && byteCount <= gTempLimit - gTempInUse);
}

Ptr AllocatePtr(Size byteCount, bool clear) {
  if (!MayAllocate(byteCount)) {
    gMemError = memFullErr;
    return nullptr;
  }
  size_t total = sizeof(PtrHeader) + size_t(byteCount);
  void* raw = clear ? calloc(1, total) : malloc(total);
  if (!raw) {
    gMemError = memFullErr;
    return nullptr;
  }
  auto* header = static_cast<PtrHeader*>(raw);
  header->size = byteCount;
  ++gLiveBlocks;
  gMemError = noErr;
  return reinterpret_cast<Ptr>(header + 1);
}

Handle AllocateHandle(Size byteCount, bool clear, bool temporary) {
  if (!MayAllocate(byteCount) || (temporary && !TempRoomFor(byteCount))) {
    gMemError = memFullErr;
    return nullptr;
  }
  auto* record = static_cast<HandleRecord*>(malloc(sizeof(HandleRecord)));
  // An empty handle still gets a data block, so *h is never null.
  size_t dataSize = byteCount > 0 ? size_t(byteCount) : 1;
  size_t mapped = 0;
  void* data = nullptr;
  if (record) {
    if (dataSize >= kFreshBlockThreshold) data = TBNewFreshBlock(dataSize, &mapped);
    else data = clear ? calloc(1, dataSize) : malloc(dataSize);
  }
  if (!record || !data) {
    free(record);
    free(data);
    gMemError = memFullErr;
    return nullptr;
  }
  *record = HandleRecord{static_cast<Ptr>(data), byteCount, Size(dataSize), mapped, temporary, false};
  // Temporary memory is asked for to work in at once.
  if (temporary && mapped) TBFaultInFreshBlock(data, mapped);
  if (temporary) gTempInUse += byteCount;
  ++gLiveBlocks;
  gMemError = noErr;
  return &record->master;
}

}  // namespace

extern "C" {

Ptr NewPtr(Size byteCount) { return AllocatePtr(byteCount, false); }

Ptr NewPtrClear(Size byteCount) { return AllocatePtr(byteCount, true); }

void DisposePtr(Ptr p) {
  gMemError = noErr;
  if (!p) return;
  free(reinterpret_cast<PtrHeader*>(p) - 1);
  --gLiveBlocks;
}

Size GetPtrSize(Ptr p) {
  if (!p) {
    gMemError = nilHandleErr;
    return 0;
  }
  gMemError = noErr;
  return (reinterpret_cast<PtrHeader*>(p) - 1)->size;
}

Handle NewHandle(Size byteCount) { return AllocateHandle(byteCount, false, false); }

Handle NewHandleClear(Size byteCount) { return AllocateHandle(byteCount, true, false); }

Handle TempNewHandle(Size byteCount, OSErr* resultCode) {
  ++gTempRequests;
  Handle h = AllocateHandle(byteCount, false, true);
  if (resultCode) *resultCode = gMemError;
  return h;
}

Handle TempNewHandleClear(Size byteCount, OSErr* resultCode) {
  ++gTempRequests;
  Handle h = AllocateHandle(byteCount, true, true);
  if (resultCode) *resultCode = gMemError;
  return h;
}

void HLock(Handle h) {
  gMemError = h ? noErr : nilHandleErr;
  if (h) RecordOf(h)->locked = true;
}

void HUnlock(Handle h) {
  gMemError = h ? noErr : nilHandleErr;
  if (h) RecordOf(h)->locked = false;
}

void DisposeHandle(Handle h) {
  gMemError = noErr;
  if (!h) return;
  HandleRecord* record = RecordOf(h);
  if (record->temporary) gTempInUse -= record->size;
  if (record->mapped) TBFreeFreshBlock(record->master, record->mapped);
  else free(record->master);
  free(record);
  --gLiveBlocks;
}

Size GetHandleSize(Handle h) {
  if (!h) {
    gMemError = nilHandleErr;
    return 0;
  }
  gMemError = noErr;
  return RecordOf(h)->size;
}

void SetHandleSize(Handle h, Size newSize) {
  if (!h) {
    gMemError = nilHandleErr;
    return;
  }
  HandleRecord* record = RecordOf(h);
  if (newSize > record->size) {
    if (!MayAllocate(newSize) || (record->temporary && !TempRoomFor(newSize - record->size))) {
      gMemError = memFullErr;
      return;
    }
    if (newSize > record->capacity) {
      // A locked block must stay where it is, and realloc may move it.
      if (record->locked) {
        gMemError = memLockedErr;
        return;
      }
      size_t mapped = 0;
      void* grown = nullptr;
      if (size_t(newSize) >= kFreshBlockThreshold) {
        grown = TBNewFreshBlock(size_t(newSize), &mapped);
        if (grown) {
          memcpy(grown, record->master, size_t(record->size));
          if (record->mapped) TBFreeFreshBlock(record->master, record->mapped);
          else free(record->master);
        }
      } else {
        grown = realloc(record->master, size_t(newSize));
      }
      if (!grown) {
        gMemError = memFullErr;
        return;
      }
      record->master = static_cast<Ptr>(grown);
      record->capacity = mapped ? Size(mapped) : newSize;
      record->mapped = mapped;
    }
  } else if (newSize < 0) {
    gMemError = memFullErr;
    return;
  }
  // Shrinking keeps the block, so pointers into a locked handle stay good.
  if (record->temporary) gTempInUse += newSize - record->size;
  record->size = newSize;
  gMemError = noErr;
}

void BlockMoveData(const void* srcPtr, void* destPtr, Size byteCount) {
  gMemError = noErr;
  if (byteCount > 0 && srcPtr && destPtr) memmove(destPtr, srcPtr, size_t(byteCount));
}

OSErr MemError(void) { return gMemError; }

void TBSetTempMemoryLimit(long bytes) { gTempLimit = bytes < 0 ? kNoTempLimit : bytes; }

long TBTempMemoryInUse(void) { return gTempInUse; }

long TBTempMemoryRequests(void) { return gTempRequests; }


long TBLiveBlockCount(void) { return gLiveBlocks; }

}  // extern "C"
