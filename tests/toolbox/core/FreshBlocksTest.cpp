// Fresh blocks faulted in ahead of their first use: the helpers leave the
// bytes alone, their pages do become resident, a block freed while they run
// is not touched after, and a forked child, which has none of them, frees
// its copy without waiting for them.
#include "toolbox/core/FreshBlocks.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr size_t kBlock = size_t(64) << 20;

bool KernelFaultsInOnRequest() {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* p = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  const bool ok = madvise(p, page, MADV_POPULATE_WRITE) == 0;
  munmap(p, page);
  return ok;
}

size_t ResidentPages(void* block, size_t length) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((length + page - 1) / page);
  if (mincore(block, length, in.data()) != 0) return 0;
  size_t n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

TEST(FreshBlocks, FaultingInKeepsWhatTheOwnerWritesMeanwhileAndMakesEveryPageResident) {
  if (!KernelFaultsInOnRequest()) GTEST_SKIP() << "this kernel does not fault pages in on request";
  size_t mapped = 0;
  auto* block = static_cast<uint8_t*>(TBNewFreshBlock(kBlock, &mapped));
  ASSERT_NE(block, nullptr);
  TBFaultInFreshBlock(block, mapped);
  for (size_t i = 0; i < kBlock / 2; i++) block[i] = uint8_t(i * 7 + 1);
  const size_t pages = mapped / size_t(sysconf(_SC_PAGESIZE));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ResidentPages(block, mapped) < pages && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ResidentPages(block, mapped), pages);
  size_t wrong = 0;
  for (size_t i = 0; i < kBlock / 2; i++) wrong += block[i] != uint8_t(i * 7 + 1);
  for (size_t i = kBlock / 2; i < mapped; i++) wrong += block[i] != 0;
  EXPECT_EQ(wrong, 0u);
  TBFreeFreshBlock(block, mapped);
}

// A block mapped after the free often lands where the freed one was: helpers
// still at work there would fault its pages in.
TEST(FreshBlocks, ABlockFreedWhileItsHelpersRunIsNotTouchedAfterwards) {
  const size_t big = size_t(256) << 20;
  for (int round = 0; round < 8; round++) {
    size_t mapped = 0;
    void* block = TBNewFreshBlock(big, &mapped);
    ASSERT_NE(block, nullptr);
    TBFaultInFreshBlock(block, mapped);
    TBFreeFreshBlock(block, mapped);
    size_t again = 0;
    void* next = TBNewFreshBlock(big, &again);
    ASSERT_NE(next, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ResidentPages(next, again), 0u) << "round " << round;
    TBFreeFreshBlock(next, again);
  }
}

TEST(FreshBlocks, SmallBlocksAreLeftToTheirFirstWrites) {
  size_t mapped = 0;
  void* block = TBNewFreshBlock(size_t(4) << 20, &mapped);
  ASSERT_NE(block, nullptr);
  TBFaultInFreshBlock(block, mapped);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ResidentPages(block, mapped), 0u);
  TBFreeFreshBlock(block, mapped);
}

// The block's helpers are left to finish first: a child forked while another
// thread allocates may find the sanitizers' allocator locked.
TEST(FreshBlocks, AForkedChildFreesItsCopyOfABlockWithoutWaitingForHelpers) {
  size_t mapped = 0;
  void* block = TBNewFreshBlock(kBlock, &mapped);
  ASSERT_NE(block, nullptr);
  TBFaultInFreshBlock(block, mapped);
  const size_t pages = mapped / size_t(sysconf(_SC_PAGESIZE));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (KernelFaultsInOnRequest() && ResidentPages(block, mapped) < pages &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(20);  // a child left waiting for threads it does not have ends here
    TBFreeFreshBlock(block, mapped);
    size_t other = 0;
    void* more = TBNewFreshBlock(kBlock, &other);
    TBFaultInFreshBlock(more, other);
    TBFreeFreshBlock(more, other);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  TBFreeFreshBlock(block, mapped);
}

}  // namespace
