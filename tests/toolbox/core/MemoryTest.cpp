// The Memory Manager: blocks and handles, their sizes and contents, the
// temporary-memory cap and the hook that refuses the nth allocation.
#include "toolbox/core/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

// Holds each test to the block count it began with. The cap and the refusal hook belong to the
// whole process, so TearDown puts both back, -1 for no cap and 0 for no pending refusal, before it
// compares the counts. A test must therefore dispose of everything it was granted, empty blocks
// included. The count is compared with the starting one, not with zero, because other code may
// hold blocks already.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { liveAtStart_ = TBLiveBlockCount(); }
  void TearDown() override {
    TBSetTempMemoryLimit(-1);
    TBFailAllocationAfter(0);
    EXPECT_EQ(TBLiveBlockCount(), liveAtStart_) << "a block was left behind";
  }

 private:
  long liveAtStart_ = 0;
};

// Writes i * 7 + 1 cut to a char: 1, 8, 15 and so on. As 7 is odd, the pattern repeats only after
// 256 bytes, so contents shifted by less than that do not match.
void Fill(Ptr p, Size n) {
  for (Size i = 0; i < n; ++i) p[i] = char(i * 7 + 1);
}

// Callers pass the smaller of the old and new sizes after a resize, since bytes past it hold
// nothing known. A length of 0 gives true.
bool HoldsFill(const char* p, Size n) {
  for (Size i = 0; i < n; ++i)
    if (p[i] != char(i * 7 + 1)) return false;
  return true;
}

bool AllZero(const char* p, Size n) {
  for (Size i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST_F(MemoryTest, PlainBlocksKnowTheirSizeAndClearBlocksStartAtZero) {
  Ptr plain = NewPtr(37);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetPtrSize(plain), 37);
  Ptr clear = NewPtrClear(4096);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(GetPtrSize(clear), 4096);
  EXPECT_TRUE(AllZero(clear, 4096));
  // A request for 0 bytes is granted: it gives a real pointer, distinct from the null of a
  // refusal, and it has to be disposed of like the others.
  Ptr empty = NewPtr(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GetPtrSize(empty), 0);
  DisposePtr(plain);
  DisposePtr(clear);
  DisposePtr(empty);
}

TEST_F(MemoryTest, LargeTemporaryHandlesStartAtZeroAndGrowKeepingTheirContents) {
  // Below and above the size at which a handle gets a mapping of its own.
  for (Size size : {Size(4096), Size(3) << 20}) {
    SCOPED_TRACE(size);
    TBSetTempMemoryLimit(Size(64) << 20);
    // Starts as an error so that the noErr below can only have been written by the call.
    OSErr err = paramErr;
    Handle h = TempNewHandleClear(size, &err);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(err, noErr);
    // The requested bytes are what counts, with no rounding or header added.
    EXPECT_EQ(TBTempMemoryInUse(), size);
    EXPECT_TRUE(AllZero(*h, size));
    Fill(*h, size);
    // Goes from 4096 to 16384 bytes and from 3 MB to 12 MB, both well under the 64 MB cap, so a
    // refusal here would not be the cap's doing.
    SetHandleSize(h, size * 4);
    ASSERT_EQ(MemError(), noErr);
    EXPECT_TRUE(HoldsFill(*h, size));
    // Writes to all of the added three quarters, which shows that the room can be used and is not
    // merely reported.
    memset(*h + size, 0x5A, size_t(size * 3));
    DisposeHandle(h);
    EXPECT_EQ(TBTempMemoryInUse(), 0);
  }
}

TEST_F(MemoryTest, AHandleLeadsToItsDataThroughTheMasterPointer) {
  Handle h = NewHandle(16);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(*h, nullptr);
  Fill(*h, 16);
  EXPECT_EQ(GetHandleSize(h), 16);
  EXPECT_TRUE(HoldsFill(*h, 16));

  Handle clear = NewHandleClear(300);
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(AllZero(*clear, 300));

  Handle empty = NewHandle(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(*empty, nullptr);
  EXPECT_EQ(GetHandleSize(empty), 0);
  DisposeHandle(h);
  DisposeHandle(clear);
  DisposeHandle(empty);
}

TEST_F(MemoryTest, SetHandleSizeKeepsTheContentsUpToTheSmallerSize) {
  Handle h = NewHandle(64);
  ASSERT_NE(h, nullptr);
  Fill(*h, 64);

  SetHandleSize(h, 1 << 20);  // far enough to move the block
  ASSERT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 1 << 20);
  EXPECT_TRUE(HoldsFill(*h, 64));
  memset(*h + 64, 0x5A, (1 << 20) - 64);  // the new room is really there

  SetHandleSize(h, 10);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 10);
  EXPECT_TRUE(HoldsFill(*h, 10));

  SetHandleSize(h, 0);
  EXPECT_EQ(GetHandleSize(h), 0);
  // A handle shrunk to nothing is still a handle and can grow again. Its contents are not looked
  // at, because none were kept.
  SetHandleSize(h, 5);
  EXPECT_EQ(GetHandleSize(h), 5);
  DisposeHandle(h);
}

TEST_F(MemoryTest, ALockedHandleNeverMoves) {
  Handle h = NewHandle(128);
  ASSERT_NE(h, nullptr);
  Fill(*h, 128);
  HLock(h);
  // Copies the master pointer's value; comparing *h with it later tells whether the block has
  // moved.
  Ptr where = *h;

  SetHandleSize(h, 32);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(*h, where);
  SetHandleSize(h, 128);  // back within the block it has
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(*h, where);

  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), memLockedErr);
  EXPECT_EQ(*h, where);
  EXPECT_EQ(GetHandleSize(h), 128);
  // Looks at 32 bytes, not 128: the shrink to 32 gave up the rest, and growing back does not
  // promise to restore it.
  EXPECT_TRUE(HoldsFill(*h, 32));

  HUnlock(h);
  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_TRUE(HoldsFill(*h, 32));
  DisposeHandle(h);
}

TEST_F(MemoryTest, NullBlocksAndHandlesAreIgnored) {
  DisposePtr(nullptr);
  EXPECT_EQ(MemError(), noErr);
  DisposeHandle(nullptr);
  EXPECT_EQ(MemError(), noErr);
  // The size of a null handle reads as 0, just like an empty one, so MemError is what tells the
  // two apart.
  EXPECT_EQ(GetHandleSize(nullptr), 0);
  EXPECT_EQ(MemError(), nilHandleErr);
  SetHandleSize(nullptr, 10);
  EXPECT_EQ(MemError(), nilHandleErr);
  HLock(nullptr);
  HUnlock(nullptr);
}

TEST_F(MemoryTest, NegativeAndAbsurdSizesAreRefusedWithoutEndingTheProcess) {
  // 2 to the power 50 bytes, a positive size far beyond what a machine can grant, beside -1 for
  // the negative case.
  const Size kAbsurd = Size(1) << 50;
  for (Size size : {Size(-1), kAbsurd}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(NewPtr(size), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(NewPtrClear(size), nullptr);
    EXPECT_EQ(NewHandle(size), nullptr);
    EXPECT_EQ(NewHandleClear(size), nullptr);
    OSErr err = noErr;
    EXPECT_EQ(TempNewHandle(size, &err), nullptr);
    EXPECT_EQ(err, memFullErr);

    Handle h = NewHandle(8);
    ASSERT_NE(h, nullptr);
    SetHandleSize(h, size);
    // A refused resize must leave the handle as it was, still 8 bytes and still the caller's to
    // dispose of.
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetHandleSize(h), 8);
    DisposeHandle(h);
  }
}

TEST_F(MemoryTest, TemporaryMemoryIsRefusedPastTheCap) {
  TBSetTempMemoryLimit(100);
  OSErr err = noErr;
  Handle first = TempNewHandle(60, &err);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(err, noErr);
  EXPECT_EQ(TBTempMemoryInUse(), 60);

  // 60 + 41 = 101 is one past the cap. The refused request must not be counted, or the 40 that
  // follows would not fit.
  EXPECT_EQ(TempNewHandle(41, &err), nullptr);
  EXPECT_EQ(err, memFullErr);
  Handle second = TempNewHandle(40, &err);  // exactly up to the cap
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(TBTempMemoryInUse(), 100);

  // Growing a temporary handle counts against the cap too.
  SetHandleSize(second, 41);
  // Growing from 40 to 41 would again make 101. The resize has no err argument, so the refusal
  // shows in MemError.
  EXPECT_EQ(MemError(), memFullErr);
  SetHandleSize(second, 10);
  // Shrinking gives back its share at once: 60 + 10 = 70.
  EXPECT_EQ(TBTempMemoryInUse(), 70);

  // Ordinary handles are not temporary memory.
  Handle ordinary = NewHandle(1000);
  // 1000 bytes on top of the 70 in use would be far past the cap if they were counted.
  EXPECT_NE(ordinary, nullptr);

  DisposeHandle(first);
  EXPECT_EQ(TBTempMemoryInUse(), 10);
  // 10 + 90 comes to exactly 100, so this works only if disposing of the first handle returned its
  // full 60 bytes.
  Handle third = TempNewHandle(90, &err);
  EXPECT_NE(third, nullptr);
  DisposeHandle(second);
  DisposeHandle(third);
  DisposeHandle(ordinary);
  EXPECT_EQ(TBTempMemoryInUse(), 0);
}

TEST_F(MemoryTest, ACapOfZeroRefusesEveryTemporaryBlock) {
  TBSetTempMemoryLimit(0);
  // The empty request matters here: 0 bytes would not exceed a cap of 0, yet it is to be refused
  // as well.
  for (Size size : {Size(0), Size(1), Size(1) << 20}) {
    SCOPED_TRACE(size);
    OSErr err = noErr;
    EXPECT_EQ(TempNewHandle(size, &err), nullptr);
    EXPECT_EQ(err, memFullErr);
  }
  TBSetTempMemoryLimit(-1);
  OSErr err = noErr;
  Handle h = TempNewHandle(1 << 20, &err);
  EXPECT_NE(h, nullptr);
  DisposeHandle(h);
}

// Each case makes two allocations that must succeed, then the one the hook
// refuses, then checks that the hook fired only once.
TEST_F(MemoryTest, TheHookRefusesTheNthAllocationOfAnyKindOnce) {
  struct Case {
    const char* what;
    std::function<bool(Handle growMe)> allocate;  // true when granted
  };
  // Granted blocks are kept until the loops at the end, so that TearDown finds the count
  // unchanged.
  std::vector<void*> ptrs;
  std::vector<Handle> handles;
  auto keepPtr = [&](Ptr p) {
    if (p) ptrs.push_back(p);
    return p != nullptr;
  };
  auto keepHandle = [&](Handle h) {
    if (h) handles.push_back(h);
    return h != nullptr;
  };
  const Case cases[] = {
      {"NewPtr", [&](Handle) { return keepPtr(NewPtr(8)); }},
      {"NewPtrClear", [&](Handle) { return keepPtr(NewPtrClear(8)); }},
      {"NewHandle", [&](Handle) { return keepHandle(NewHandle(8)); }},
      {"NewHandleClear", [&](Handle) { return keepHandle(NewHandleClear(8)); }},
      {"TempNewHandle",
       [&](Handle) {
         OSErr e;
         return keepHandle(TempNewHandle(8, &e));
       }},
      {"SetHandleSize growing",
       [&](Handle h) {
         // Adds to the present size, so that each call is a growth: 4 to 4100, then 8196, then the
         // refusal, then 12292.
         SetHandleSize(h, GetHandleSize(h) + 4096);
         return MemError() == noErr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made before the hook is set, otherwise it would use up one of the three counted allocations.
    Handle growMe = NewHandle(4);
    ASSERT_NE(growMe, nullptr);
    TBFailAllocationAfter(3);
    EXPECT_TRUE(c.allocate(growMe));
    EXPECT_TRUE(c.allocate(growMe));
    EXPECT_FALSE(c.allocate(growMe));
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_TRUE(c.allocate(growMe));
    DisposeHandle(growMe);
  }
  for (void* p : ptrs) DisposePtr(static_cast<Ptr>(p));
  for (Handle h : handles) DisposeHandle(h);
}

TEST_F(MemoryTest, ShrinkingIsNoAllocation) {
  Handle h = NewHandle(100);
  ASSERT_NE(h, nullptr);
  // Set to refuse the very next allocation. If shrinking counted as one, SetHandleSize would take
  // the refusal and NewPtr below would succeed.
  TBFailAllocationAfter(1);
  SetHandleSize(h, 50);
  EXPECT_EQ(MemError(), noErr);
  Ptr p = NewPtr(1);  // the hook is still waiting
  EXPECT_EQ(p, nullptr);
  DisposeHandle(h);
}

TEST_F(MemoryTest, LiveBlockCountFollowsBlocksAndHandles) {
  long before = TBLiveBlockCount();
  Ptr p = NewPtr(1);
  Handle h = NewHandle(1);
  OSErr err;
  Handle t = TempNewHandle(1, &err);
  // A handle counts as one block, although it has both a master pointer and data.
  EXPECT_EQ(TBLiveBlockCount(), before + 3);
  DisposePtr(p);
  DisposeHandle(h);
  DisposeHandle(t);
  EXPECT_EQ(TBLiveBlockCount(), before);
}

TEST_F(MemoryTest, BlockMoveDataCopiesOverlappingRangesLikeMemmove) {
  char bytes[] = "abcdefghij";
  // The source comes first and the destination second, the reverse of memmove. Bytes 0 to 5 go to
  // 3 to 8; a plain forward copy would read bytes it had already overwritten and give
  // "abcabcabcj".
  BlockMoveData(bytes, bytes + 3, 6);
  EXPECT_EQ(std::string(bytes), "abcabcdefj");
  BlockMoveData(bytes + 3, bytes, 6);
  EXPECT_EQ(std::string(bytes), "abcdefdefj");
  BlockMoveData(bytes, bytes + 1, 0);
  EXPECT_EQ(std::string(bytes), "abcdefdefj");
}

}  // namespace
