// Fresh anonymous mappings for large blocks (FreshBlocks.h).
#include "toolbox/core/FreshBlocks.h"

#include "toolbox/core/FreshBlocksFaultIn.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

size_t PageSize() {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

extern "C" {

void* TBNewFreshBlock(size_t bytes, size_t* mapped) {
  *mapped = 0;
  if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
  if (bytes < kHugePage) {
    size_t length = RoundUp(bytes, PageSize());
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    *mapped = length;
    return p;
  }
  // Map a huge page more than asked and trim both ends, so the block starts
  // on a huge-page boundary.
  size_t length = RoundUp(bytes, kHugePage);
  size_t span = length + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = RoundUp(uintptr_t(raw), kHugePage);
  size_t head = start - uintptr_t(raw);
  if (head) munmap(raw, head);
  size_t tail = span - head - length;
  if (tail) munmap(reinterpret_cast<void*>(start + length), tail);
  void* block = reinterpret_cast<void*>(start);
  // Refused where huge pages are off; the block is as good without them.
  madvise(block, length, MADV_HUGEPAGE);
  *mapped = length;
  return block;
}

void TBFreeFreshBlock(void* block, size_t mapped) {
  if (!block || !mapped) return;
  tb::StopFaultingIn(block, mapped);
  munmap(block, mapped);
}

}  // extern "C"
