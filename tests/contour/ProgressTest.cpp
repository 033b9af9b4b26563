// Progress and cancel: the mapping onto the middle of the host's bar, and the
// abort poll handed through unchanged.
#include <gtest/gtest.h>

#include <memory>

#include "contour/Contour.h"
#include "tests/contour/ContourRig.h"

namespace {

using contourtest::Log;

// Gives each test an empty host log and an image info wired to recording callbacks. The log is
// shared between tests, so it has to be cleared here. The record is declared before the info that
// points to it and is therefore destroyed after it.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log() = contourtest::HostLog{};
    record_.progressProc = contourtest::RecordProgress;
    record_.abortProc = contourtest::RecordAbort;
    info_->filterRecord = &record_;
  }
  FilterRecord record_{};
  std::unique_ptr<ImageInfo> info_{new ImageInfo{}};
};

TEST_F(ProgressTest, DoProgressMapsTheStageOntoTheMiddleTwoThirdsOfTheBar) {
  struct Case {
    int32_t done, total, reported, outOf;
  };
  // The report is total + 4 x done out of 6 x total: the stage begins at one sixth of the bar and
  // ends at five sixths. For 0 of 7 that is 7 of 42, for 7 of 7 it is 35.
  const Case cases[] = {{0, 7, 7, 42}, {7, 7, 35, 42}, {101, 200, 604, 1200}, {199, 200, 996, 1200}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.done << " of " << k.total);
    Log().progress.clear();
    DoProgress(info_.get(), k.done, k.total);
    ASSERT_EQ(Log().progress.size(), 1u);
    EXPECT_EQ(Log().progress[0], std::make_pair(k.reported, k.outOf));
  }
}

TEST_F(ProgressTest, CommandPeriodReturnsTheHostsAnswerToEachPoll) {
  Log().cancelFromCall = 3;
  EXPECT_FALSE(CommandPeriod(info_.get()));
  EXPECT_FALSE(CommandPeriod(info_.get()));
  EXPECT_TRUE(CommandPeriod(info_.get()));
  EXPECT_EQ(Log().abortCalls, 3);
}

TEST_F(ProgressTest, AHostWithoutCallbacksIsNeverCancelled) {
  record_.progressProc = nullptr;
  record_.abortProc = nullptr;
  DoProgress(info_.get(), 1, 2);
  EXPECT_FALSE(CommandPeriod(info_.get()));
  // The record itself is now missing, not just its callbacks; both calls must cope with either.
  info_->filterRecord = nullptr;
  DoProgress(info_.get(), 1, 2);
  EXPECT_FALSE(CommandPeriod(info_.get()));
}

}  // namespace
