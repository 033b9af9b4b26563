// Faulting a large fresh block in on helper threads (FreshBlocks.h). The first
// write to a fresh page costs the kernel a zero-fill, and in a virtual machine
// that hands freed memory back to its hypervisor, a fault into the hypervisor
// as well: for an image-sized block that is most of a run. The helpers ask
// the kernel to fault the pages in (MADV_POPULATE_WRITE, which leaves the
// bytes alone) from the block's end downwards, while the owner writes it from
// its start, so the two meet somewhere inside instead of contending for the
// same pages. The helpers never read or write the block themselves, and
// TBFreeFreshBlock joins them before the block goes.
#include "toolbox/core/FreshBlocksFaultIn.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "toolbox/core/FreshBlocks.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// Below this a block is faulted in by its first writes alone: a thread would
// cost more than it saves.
constexpr size_t kFaultInThreshold = size_t(8) << 20;
// One huge page per request, so that a stop waits for one at most.
constexpr size_t kStep = size_t(2) << 20;
constexpr int kMostHelpers = 3;

struct FaultIn {
  char* block = nullptr;
  size_t length = 0;
  size_t steps = 0;
  std::atomic<size_t> taken{0};  // steps handed out, counted from the block's end
  std::atomic<bool> stop{false};
  pthread_t threads[kMostHelpers] = {};
  int running = 0;
  FaultIn* next = nullptr;
};

std::mutex gMutex;
FaultIn* gActive = nullptr;  // guarded by gMutex

void* Work(void* arg) {
  auto* f = static_cast<FaultIn*>(arg);
  while (!f->stop.load(std::memory_order_relaxed)) {
    const size_t i = f->taken.fetch_add(1, std::memory_order_relaxed);
    if (i >= f->steps) break;
    const size_t end = f->length - i * kStep;
    const size_t start = end > kStep ? end - kStep : 0;
    // Refused by kernels before 5.14, or when memory runs short: the owner's
    // own writes fault the pages in as they would have anyway.
    if (madvise(f->block + start, end - start, MADV_POPULATE_WRITE) != 0) {
      f->stop.store(true, std::memory_order_relaxed);
      break;
    }
  }
  return nullptr;
}

// A block is faulted in ahead only while it fits easily into the memory the
// system has free: pages its owner might never reach (a damaged file's
// claimed size) must not push the system into reclaiming memory.
bool FitsFreeMemory(size_t bytes) {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return false;
  const unsigned long long free = (unsigned long long)info.freeram * info.mem_unit;
  return bytes <= free / 2;
}

// The CPUs this process may run on, less the one its owner works on.
int HelpersToStart() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return std::max(1, std::min(kMostHelpers, CPU_COUNT(&cpus) - 1));
}

// A forked child has only the thread that forked: its copies of the blocks
// have no helpers to join.
void ForgetHelpersInChild() {
  for (FaultIn* f = gActive; f; f = f->next) f->running = 0;
  gMutex.unlock();
}

void LockBeforeFork() { gMutex.lock(); }
void UnlockAfterFork() { gMutex.unlock(); }

void WatchForks() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(LockBeforeFork, UnlockAfterFork, ForgetHelpersInChild); });
}

}  // namespace

namespace tb {

void StopFaultingIn(void* block, size_t mapped) {
  if (!block || mapped < kFaultInThreshold) return;
  FaultIn* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    for (FaultIn** link = &gActive; *link; link = &(*link)->next) {
      if ((*link)->block == block) {
        found = *link;
        *link = found->next;
        break;
      }
    }
  }
  if (!found) return;
  found->stop.store(true, std::memory_order_relaxed);
  for (int i = 0; i < found->running; i++) pthread_join(found->threads[i], nullptr);
  delete found;
}

}  // namespace tb

extern "C" {

void TBFaultInFreshBlock(void* block, size_t mapped) {
  if (!block || mapped < kFaultInThreshold || !FitsFreeMemory(mapped)) return;
  WatchForks();
  auto* f = new (std::nothrow) FaultIn;
  if (!f) return;
  f->block = static_cast<char*>(block);
  f->length = mapped;
  f->steps = (mapped + kStep - 1) / kStep;
  std::lock_guard<std::mutex> lock(gMutex);
  for (FaultIn* other = gActive; other; other = other->next)
    if (other->block == f->block) {
      delete f;
      return;
    }
  // Signals stay with the owner's threads: the helpers block every one.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const int wanted = HelpersToStart();
  for (int i = 0; i < wanted; i++) {
    if (pthread_create(&f->threads[f->running], nullptr, Work, f) != 0) break;
    f->running++;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (f->running == 0) {
    delete f;
    return;
  }
  f->next = gActive;
  gActive = f;
}

}  // extern "C"
