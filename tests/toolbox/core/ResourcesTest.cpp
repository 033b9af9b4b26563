// The Resource Manager: resource sets opened as resource files, the search of
// the current file and of the files opened before it, loaded handles that
// stay the same until released, and the closing of a file.
#include "toolbox/core/Resources.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/core/Memory.h"
#include "toolbox/core/FaultInjection.h"

namespace {

constexpr OSType kText = FourCC('T', 'E', 'X', 'T');
constexpr OSType kDialog = FourCC('D', 'L', 'O', 'G');

const uint8_t kHello[] = {'h', 'e', 'l', 'l', 'o'};
const uint8_t kOther[] = {'o', 't', 'h', 'e', 'r', '!'};

std::string Bytes(Handle h) { return std::string(*h, size_t(GetHandleSize(h))); }

// Each test opens its own files and closes them, whatever else is open in
// the test program, and finds the current file as it was.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { before = CurResFile(); }
  void TearDown() override {
    for (int16_t refNum : opened) CloseResFile(refNum);
    TBFailAllocationAfter(0);
    EXPECT_EQ(CurResFile(), before);
  }
  int16_t Open(const TBResourceEntry* entries, size_t count) {
    int16_t refNum = TBOpenResourceSet(entries, count);
    EXPECT_GT(refNum, 0);
    opened.insert(opened.begin(), refNum);
    return refNum;
  }
  void Close(int16_t refNum) {
    CloseResFile(refNum);
    opened.erase(std::find(opened.begin(), opened.end(), refNum));
  }

  int16_t before = -1;
  std::vector<int16_t> opened;
};

TEST_F(ResourcesTest, AnOpenedSetIsCurrentAndServesItsResourcesOnce) {
  const TBResourceEntry entries[] = {{kText, 128, "greeting", kHello, sizeof kHello},
                                     {kText, 129, nullptr, kOther, sizeof kOther}};
  int16_t file = Open(entries, 2);
  EXPECT_EQ(CurResFile(), file);

  Handle h = Get1Resource(kText, 128);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_EQ(Bytes(h), "hello");
  EXPECT_EQ(GetResourceSizeOnDisk(h), 5);
  EXPECT_EQ(GetResource(kText, 128), h);
  EXPECT_EQ(Bytes(GetResource(kText, 129)), "other!");
}

TEST_F(ResourcesTest, AMissingTypeOrIDGivesNullAndResNotFound) {
  const TBResourceEntry entries[] = {{kText, 128, nullptr, kHello, sizeof kHello}};
  Open(entries, 1);
  EXPECT_EQ(Get1Resource(kText, 127), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  EXPECT_EQ(GetResource(kDialog, 128), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
}

TEST_F(ResourcesTest, TheSetKeepsItsOwnCopyOfTheBytes) {
  uint8_t bytes[] = {'a', 'b', 'c'};
  const TBResourceEntry entries[] = {{kText, 1, nullptr, bytes, sizeof bytes}};
  Open(entries, 1);
  bytes[0] = 'z';
  EXPECT_EQ(Bytes(Get1Resource(kText, 1)), "abc");
}

TEST_F(ResourcesTest, AReleasedResourceLoadsAfreshWithItsStoredBytes) {
  const TBResourceEntry entries[] = {{kText, 1, nullptr, kHello, sizeof kHello}};
  Open(entries, 1);
  long liveBefore = TBLiveBlockCount();
  Handle h = Get1Resource(kText, 1);
  ASSERT_NE(h, nullptr);
  (*h)[0] = 'J';
  ReleaseResource(h);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_EQ(TBLiveBlockCount(), liveBefore);
  EXPECT_EQ(Bytes(Get1Resource(kText, 1)), "hello");
}

TEST_F(ResourcesTest, ADetachedHandleBelongsToTheCaller) {
  const TBResourceEntry entries[] = {{kText, 1, nullptr, kHello, sizeof kHello}};
  int16_t file = Open(entries, 1);
  Handle mine = Get1Resource(kText, 1);
  DetachResource(mine);
  EXPECT_EQ(GetResourceSizeOnDisk(mine), -1);
  Handle fresh = Get1Resource(kText, 1);
  ASSERT_NE(fresh, nullptr);
  Close(file);
  // Closing disposed of the loaded copy only; the detached one is still ours.
  EXPECT_EQ(Bytes(mine), "hello");
  DisposeHandle(mine);
}

TEST_F(ResourcesTest, GetResourceSearchesEarlierFilesAndGet1ResourceDoesNot) {
  const TBResourceEntry lower[] = {{kDialog, 1020, nullptr, kOther, sizeof kOther},
                                   {kText, 1, nullptr, kOther, sizeof kOther}};
  const TBResourceEntry upper[] = {{kText, 1, nullptr, kHello, sizeof kHello}};
  int16_t first = Open(lower, 2);
  int16_t second = Open(upper, 1);
  EXPECT_EQ(CurResFile(), second);

  EXPECT_EQ(Bytes(GetResource(kText, 1)), "hello");  // the current file comes first
  EXPECT_EQ(Bytes(GetResource(kDialog, 1020)), "other!");
  EXPECT_EQ(Get1Resource(kDialog, 1020), nullptr);

  UseResFile(first);
  EXPECT_EQ(Bytes(Get1Resource(kText, 1)), "other!");
  // Files opened after the current one are not searched.
  UseResFile(first);
  const TBResourceEntry onlyUpper[] = {{kText, 77, nullptr, kHello, sizeof kHello}};
  Open(onlyUpper, 1);
  UseResFile(first);
  EXPECT_EQ(GetResource(kText, 77), nullptr);
}

TEST_F(ResourcesTest, ClosingTheCurrentFileMakesThePreviousOneCurrentAndFreesItsHandles) {
  const TBResourceEntry entries[] = {{kText, 1, nullptr, kHello, sizeof kHello}};
  int16_t first = Open(entries, 1);
  long liveBefore = TBLiveBlockCount();
  int16_t second = Open(entries, 1);
  ASSERT_NE(Get1Resource(kText, 1), nullptr);
  EXPECT_EQ(TBLiveBlockCount(), liveBefore + 1);
  Close(second);
  EXPECT_EQ(TBLiveBlockCount(), liveBefore);
  EXPECT_EQ(CurResFile(), first);
}

TEST_F(ResourcesTest, UnknownFileNumbersAreRefusedAndChangeNothing) {
  const TBResourceEntry entries[] = {{kText, 1, nullptr, kHello, sizeof kHello}};
  int16_t file = Open(entries, 1);
  UseResFile(int16_t(file + 100));
  EXPECT_EQ(ResError(), resFNotFound);
  EXPECT_EQ(CurResFile(), file);
  CloseResFile(int16_t(file + 100));
  EXPECT_EQ(ResError(), resFNotFound);
  EXPECT_EQ(TBOpenResourceSet(nullptr, 1), -1);
  EXPECT_EQ(ResError(), paramErr);
}

TEST_F(ResourcesTest, AnEmptyResourceAndAnEmptySetWork) {
  const TBResourceEntry entries[] = {{kText, 5, nullptr, nullptr, 0}};
  Open(entries, 1);
  Handle h = Get1Resource(kText, 5);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 0);
  Open(nullptr, 0);
  EXPECT_EQ(Get1Resource(kText, 5), nullptr);
}

TEST_F(ResourcesTest, AResourceThatCannotBeLoadedGivesMemFullAndLoadsLater) {
  const TBResourceEntry entries[] = {{kText, 1, nullptr, kHello, sizeof kHello}};
  Open(entries, 1);
  TBFailAllocationAfter(1);
  EXPECT_EQ(Get1Resource(kText, 1), nullptr);
  EXPECT_EQ(ResError(), memFullErr);
  Handle h = Get1Resource(kText, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Bytes(h), "hello");
}

// The filter module opens its own resources as it is loaded, so that its
// code finds them in the current resource file at every call.
TEST_F(ResourcesTest, TheModuleOpensItsResourcesWhenItIsLoaded) {
  void* module = dlopen(TESSIVAR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  int16_t moduleFile = CurResFile();
  EXPECT_NE(moduleFile, before);
  Handle table = Get1Resource(kText, 9999);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(GetHandleSize(table) % 64, 0);
  EXPECT_EQ(std::string(*table + 64, 4), "Ctr1");
  // Whether the module really goes at dlclose is the loader's choice; its
  // file is closed here so that the test leaves the chain as it found it.
  CloseResFile(moduleFile);
  dlclose(module);
}

}  // namespace
