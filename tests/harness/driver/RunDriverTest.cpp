// The entry point and run driver of the real module, driven selector by
// selector through the host library: call counts, progress, the small
// selectors, the parameters handle, restarts, and a cancel during a run.
// Runs that reach the processing call are scripted to be silent.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "host/Host.h"
#include "harness/record/RunGlobals.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/Scripting.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

HostDocument MakeGrey(int32_t width, int32_t height) {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, width, height, 1, plugInModeGrayScale, 8));
  // The samples rise by 7 and wrap at 256, so sample 36 is 252 and sample 37 is 3. Neighbouring
  // samples therefore differ.
  for (size_t i = 0; i < doc.samples.size(); i++) doc.samples[i] = uint8_t(i * 7);
  return doc;
}

// This is stricter than having no area: the four sides must be exactly 0, which is how the driver
// tells the host that it wants nothing more.
bool IsEmpty(const Rect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

// The row counts from the top of filterRect, and the rectangle must span its full width and be one
// row high.
bool IsRow(const Rect& r, const Rect& filterRect, int32_t row) {
  return r.top == filterRect.top + row && r.bottom == r.top + 1 && r.left == filterRect.left &&
         r.right == filterRect.right;
}

// The fixture opens sessions by hand so that tests can look at the record and the plug-in's state
// between calls. The session is closed before its scripting goes and before the module is
// unloaded, and the preferences folder is set before the load and reset last.
class RunDriver : public testsupport::LoadedModuleTest {
 protected:
  void SetUp() override {
    TBSetPreferencesFolder(prefs_.path().c_str());
    LoadedModuleTest::SetUp();
  }
  void TearDown() override {
    HostCloseSession(session_);
    scripting_.reset();
    LoadedModuleTest::TearDown();
    TBSetPreferencesFolder(nullptr);
  }

  FilterRecord* Open(const HostDocument& doc) {
    OSErr error = noErr;
    session_ = HostOpenSession(module_, &doc, &options_, &error);
    EXPECT_EQ(error, noErr);
    return session_ ? HostSessionRecord(session_) : nullptr;
  }
  OSErr Call(int16_t selector) { return HostCallSelector(session_, selector); }
  // The plug-in's state, as it left it in the block the data word holds.
  const RunGlobals* Globals() {
    // The data word holds a handle, so the state is two dereferences away. The pointer is fetched
    // anew on each call because the block behind a handle can move. It is null as long as the word
    // is empty.
    Handle block = reinterpret_cast<Handle>(*HostModuleDataWord(module_));
    return block ? reinterpret_cast<const RunGlobals*>(*block) : nullptr;
  }
  // One continue call as a host without advanceState makes it: the areas
  // requested so far are delivered first.
  OSErr Continue() {
    // The exchange must come first, since the continue call works on the row it delivers. If the
    // exchange fails, its error is returned and the plug-in is not called.
    OSErr exchanged = HostExchangeRows(session_);
    return exchanged != noErr ? exchanged : Call(filterSelectorContinue);
  }

  testsupport::TempDir prefs_;
  HostRunOptions options_;
  // For a session that reaches the processing call; it outlives the session.
  std::optional<testsupport::SilentScripting> scripting_;
  // TearDown closes whatever is here, so a test that closes a session itself must set this to null
  // afterwards.
  HostSession* session_ = nullptr;
};

}  // namespace

TEST_F(RunDriver, WithoutAdvanceStateARunTakesTwiceTheHeightPlusOneContinueCalls) {
  options_.useAdvanceState = false;
  for (int32_t height : {1, 2, 9}) {
    SCOPED_TRACE(height);
    HostDocument doc = MakeGrey(5, height);
    HostRunCounts counts;
    ASSERT_EQ(testsupport::RunSilently(module_, &doc, options_, &counts), noErr);
    // Each row takes one call to acquire and one to write back, with a single processing call
    // between: 2 * 9 + 1 = 19 for nine rows and 3 for one.
    EXPECT_EQ(counts.continueCalls, 2 * height + 1);
    EXPECT_EQ(counts.advanceCalls, 0);
  }
}

TEST_F(RunDriver, AOneRowImageStoresProcessesAndDeliversInThreeCalls) {
  options_.useAdvanceState = false;
  scripting_.emplace(std::vector<int32_t>{100});
  scripting_->Offer(&options_);
  HostDocument doc = MakeGrey(6, 1);
  doc.selection.assign(6, 255);
  FilterRecord* fr = Open(doc);
  ASSERT_EQ(Call(filterSelectorPrepare), noErr);
  EXPECT_EQ(fr->bufferSpace, 0);
  ASSERT_EQ(Call(filterSelectorStart), noErr);
  EXPECT_EQ(Globals()->phase, kPhaseAcquiring);
  EXPECT_TRUE(IsRow(fr->inRect, fr->filterRect, 0));
  EXPECT_TRUE(IsRow(fr->outRect, fr->filterRect, 0));
  EXPECT_TRUE(IsRow(fr->maskRect, fr->filterRect, 0));
  EXPECT_EQ(fr->inLoPlane, 0);
  EXPECT_EQ(fr->inHiPlane, 0);

  // The first call stores the row that Start asked for, the second processes, and the third hands
  // the row back. With one row, each call moves the phase on by one step.
  ASSERT_EQ(Continue(), noErr);
  EXPECT_EQ(Globals()->phase, kPhaseProcessing);
  EXPECT_TRUE(IsRow(fr->inRect, fr->filterRect, 0));
  ASSERT_EQ(Continue(), noErr);
  EXPECT_EQ(Globals()->phase, kPhaseWritingBack);
  ASSERT_EQ(Continue(), noErr);
  EXPECT_EQ(Globals()->phase, kPhaseFinished);
  EXPECT_TRUE(IsEmpty(fr->inRect));
  EXPECT_TRUE(IsEmpty(fr->outRect));
  EXPECT_TRUE(IsEmpty(fr->maskRect));
  EXPECT_EQ(Globals()->image, nullptr);
  EXPECT_EQ(Call(filterSelectorFinish), noErr);
  // The one row was marked (a first row is all white) and handed back; the
  // host takes it in at its next exchange.
  ASSERT_EQ(HostExchangeRows(session_), noErr);
  HostTakeResult(session_, &doc);
  // The samples began as 0, 7, 14 up to 35, so six values of 255 can only come from the row that
  // was written back.
  EXPECT_EQ(doc.samples, std::vector<uint8_t>(6, 255));
}

TEST_F(RunDriver, AcquisitionFillsTheFirstSixthOfTheBarAndWriteBackTheLast) {
  const int32_t height = 8;
  for (bool advance : {true, false}) {
    SCOPED_TRACE(advance ? "advanceState" : "continue calls");
    std::vector<std::pair<int32_t, int32_t>> calls;
    HostRunHooks hooks;
    hooks.onProgress = [&](int32_t done, int32_t total) { calls.emplace_back(done, total); };
    options_.hooks = &hooks;
    options_.useAdvanceState = advance;
    HostDocument doc = MakeGrey(4, height);
    ASSERT_EQ(testsupport::RunSilently(module_, &doc, options_, nullptr), noErr);
    ASSERT_GE(calls.size(), size_t(2 * height));
    for (int32_t row = 0; row < height; row++) {
      SCOPED_TRACE(row);
      // The total is 6 * 8 = 48. Acquisition reports 0 to 7, and the last eight calls report 40 to
      // 47; whatever processing reports lies between and is not checked. The size check above
      // keeps these indexes within the list.
      EXPECT_EQ(calls[size_t(row)], std::make_pair(row, 6 * height));
      EXPECT_EQ(calls[calls.size() - size_t(height) + size_t(row)], std::make_pair(5 * height + row, 6 * height));
    }
  }
}

TEST_F(RunDriver, ContinueBeforeAnyStartEmptiesTheRectanglesAndSucceeds) {
  HostDocument doc = MakeGrey(4, 4);
  FilterRecord* fr = Open(doc);
  // The rectangles start out filled so that the emptying can be seen.
  fr->inRect = Rect{0, 0, 1, 4};
  fr->outRect = Rect{1, 0, 2, 4};
  EXPECT_EQ(Call(filterSelectorContinue), noErr);
  EXPECT_TRUE(IsEmpty(fr->inRect));
  EXPECT_TRUE(IsEmpty(fr->outRect));
  EXPECT_EQ(Globals()->phase, kPhaseIdle);
}

TEST_F(RunDriver, AnUnknownSelectorIsRefusedAndChangesNothing) {
  options_.useAdvanceState = false;
  HostDocument doc = MakeGrey(4, 4);
  FilterRecord* fr = Open(doc);
  ASSERT_EQ(Call(filterSelectorStart), noErr);
  // One continue call leaves the run in mid-acquisition, with an image and a row buffer in place,
  // so that a refused selector would have something to disturb.
  ASSERT_EQ(Continue(), noErr);
  // The state is copied by value, because Globals points into the live block and would show
  // changes on both sides of the comparison.
  const RunGlobals before = *Globals();
  const Rect inBefore = fr->inRect;
  for (int16_t selector : {int16_t(6), int16_t(-1)}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(Call(selector), filterBadParameters);
    EXPECT_EQ(Globals()->phase, before.phase);
    EXPECT_EQ(Globals()->image, before.image);
    EXPECT_EQ(Globals()->rowBuffer, before.rowBuffer);
    EXPECT_EQ(std::memcmp(&fr->inRect, &inBefore, sizeof inBefore), 0);
  }
  EXPECT_EQ(Call(filterSelectorFinish), noErr);
}

TEST_F(RunDriver, TheParametersSelectorMakesAHandleOrMarksTheOneTheHostHolds) {
  HostDocument doc = MakeGrey(2, 2);
  {
    FilterRecord* fr = Open(doc);
    ASSERT_EQ(Call(filterSelectorParameters), noErr);
    ASSERT_NE(fr->parameters, nullptr);
    ASSERT_EQ(GetHandleSize(fr->parameters), 4);
    const int16_t* values = reinterpret_cast<const int16_t*>(*fr->parameters);
    EXPECT_EQ(values[0], 50);
    EXPECT_EQ(values[1], 1);
    // The session has to be closed by hand here, since the next Open overwrites session_.
    HostCloseSession(session_);
    session_ = nullptr;
  }
  FilterRecord* fr = Open(doc);
  Handle held = NewHandle(4);
  ASSERT_NE(held, nullptr);
  const int16_t mine[2] = {7, 9};
  std::memcpy(*held, mine, sizeof mine);
  fr->parameters = held;
  ASSERT_EQ(Call(filterSelectorParameters), noErr);
  EXPECT_EQ(fr->parameters, held);
  const int16_t* values = reinterpret_cast<const int16_t*>(*held);
  EXPECT_EQ(values[0], 7);
  // The first value is the caller's and stays 7, while the second changes from 9 to 1, so an
  // existing handle is marked and not refilled with the defaults 50 and 1.
  EXPECT_EQ(values[1], 1);
  // The session disposes of the handle with itself; the leak check in
  // TearDown shows that both handles went.
}

TEST_F(RunDriver, AStartAfterAFinishedRunBeginsANewRun) {
  HostDocument first = MakeGrey(3, 3);
  ASSERT_EQ(testsupport::RunSilently(module_, &first, options_, nullptr), noErr);
  ASSERT_EQ(Globals()->phase, kPhaseFinished);

  options_.useAdvanceState = false;
  HostDocument doc = MakeGrey(5, 4);
  FilterRecord* fr = Open(doc);
  ASSERT_EQ(Call(filterSelectorStart), noErr);
  EXPECT_EQ(Globals()->phase, kPhaseAcquiring);
  // The state outlives the session, so the finished phase of the 3 by 3 run is still there when
  // Start is called. The new image is made by the first continue call, not by Start, and has the
  // new document's size.
  EXPECT_EQ(Globals()->image, nullptr);
  EXPECT_TRUE(IsRow(fr->inRect, fr->filterRect, 0));
  ASSERT_EQ(Continue(), noErr);
  ASSERT_NE(Globals()->image, nullptr);
  EXPECT_EQ(Globals()->image->width, 5);
  EXPECT_EQ(Globals()->image->height, 4);
  EXPECT_EQ(Call(filterSelectorFinish), noErr);
}

TEST_F(RunDriver, ACancelFromAdvanceStateEndsStartAndFinishReleasesEverything) {
  const int32_t height = 10;
  for (bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "scratch files" : "memory");
    // A limit of 0 refuses temporary memory and sends the images to scratch files; -1 lifts the
    // limit.
    TBSetTempMemoryLimit(onDisk ? 0 : -1);
    for (int32_t row : {0, 1, 4, height - 1}) {
      SCOPED_TRACE(row);
      HostRunHooks hooks;
      // The advance that would deliver row `row`.
      hooks.failAdvanceAtCall = row + 1;
      hooks.failAdvanceCode = userCanceledErr;
      int32_t progressCalls = 0;
      hooks.onProgress = [&](int32_t, int32_t) { progressCalls++; };
      options_.hooks = &hooks;
      HostDocument doc = MakeGrey(7, height);
      Open(doc);
      ASSERT_EQ(Call(filterSelectorPrepare), noErr);
      // The count is taken after prepare, so finish has to release exactly what the run allocated
      // from Start on.
      long live = TBLiveBlockCount();

      EXPECT_EQ(Call(filterSelectorStart), userCanceledErr);
      // Advance calls count from 1. With row 4 the fifth call fails after four rows have been
      // stored and reported. With row 0 nothing was stored, so the row buffer exists but the image
      // does not.
      EXPECT_EQ(progressCalls, row);
      // What the run made stays with it until finish.
      EXPECT_NE(Globals()->rowBuffer, nullptr);
      EXPECT_EQ(Globals()->image != nullptr, row > 0);

      EXPECT_EQ(Call(filterSelectorFinish), noErr);
      EXPECT_EQ(Globals()->image, nullptr);
      EXPECT_EQ(Globals()->alphaImage, nullptr);
      EXPECT_EQ(Globals()->selectionImage, nullptr);
      EXPECT_EQ(Globals()->rowBuffer, nullptr);
      EXPECT_EQ(Globals()->runHandle, nullptr);
      EXPECT_EQ(TBLiveBlockCount(), live);
      std::string scratch = TBScratchFolderPath();
      // An empty path means there is no scratch folder to look into.
      if (!scratch.empty()) {
        EXPECT_TRUE(std::filesystem::is_empty(scratch)) << scratch;
      }
      HostCloseSession(session_);
      session_ = nullptr;
    }
  }
}
