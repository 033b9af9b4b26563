// Whole runs through the host library with the real filter module loaded:
// both ways of driving a run, failures and cancels that must leave the
// document as it was, and the memory a run and a module release. The runs
// are silent and scripted, as the command line makes them.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "host/Host.h"
#include "tests/support/ExpectedMarking.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/Scripting.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

using testsupport::RunSilently;

// The same four levels in two types: the vector is what the run is given, the array what the
// expected image is computed from. They must stay equal, or the comparisons below fail.
const std::vector<int32_t> kLevels = {40, 90, 150, 220};
const testsupport::Levels kLevelArray = {40, 90, 150, 220};

// Samples that differ from pixel to pixel, so a misplaced or unmarked sample
// shows. Multichannel documents pass through the filter unmarked, so every
// sample must come back where it was.
HostDocument MakeDocument(int32_t width, int32_t height, int16_t planes, int16_t mode, int32_t depth) {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, width, height, planes, mode, depth));
  // The bytes go 3, 32, 61 and so on, modulo 256. As 29 is odd, the pattern repeats only after 256
  // bytes, so a sample moved by a few places does not meet its own value.
  for (size_t i = 0; i < doc.samples.size(); i++) doc.samples[i] = uint8_t(i * 29 + 3);
  if (depth == 16)
    for (size_t i = 1; i < doc.samples.size(); i += 2) doc.samples[i] &= 0x7F;  // within 0..32768
  return doc;
}

// A dark image with a bright square: the contour filter changes it.
HostDocument MakeSquare(int32_t size) {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, size, size, 1, plugInModeGrayScale, 8));
  // For size 12 this fills rows and columns 3 to 8. The value 230 lies above 220, the highest of
  // kLevels.
  for (int32_t y = size / 4; y < 3 * size / 4; y++)
    for (int32_t x = size / 4; x < 3 * size / 4; x++) doc.samples[size_t(y) * size + x] = 230;
  return doc;
}

class HostRun : public testsupport::LoadedModuleTest {
 protected:
  // The preferences folder is redirected before the module is loaded and given back after it is
  // unloaded, so nothing the module does in between reaches the folder of whoever runs the tests.
  void SetUp() override {
    TBSetPreferencesFolder(prefs_.path().c_str());
    LoadedModuleTest::SetUp();
  }
  void TearDown() override {
    LoadedModuleTest::TearDown();
    TBSetPreferencesFolder(nullptr);
  }

  testsupport::TempDir prefs_;
};

}  // namespace

TEST_F(HostRun, PassesMultichannelThroughAndMarksGreyAndRgbInBothDrivingModes) {
  // A memoryLimit of 0 sends the buffers to scratch files and -1 sets no limit, so the table mixes
  // depth, way of driving and kind of storage.
  struct Case {
    const char* what;
    int16_t planes, mode;
    int32_t depth;
    bool advance;
    long memoryLimit;
  } cases[] = {
      {"8-bit multichannel, advanceState", 2, plugInModeMultichannel, 8, true, -1},
      {"8-bit multichannel, continue calls", 2, plugInModeMultichannel, 8, false, -1},
      {"16-bit multichannel, advanceState", 3, plugInModeDeepMultichannel, 16, true, -1},
      {"16-bit multichannel, continue calls, scratch files", 3, plugInModeDeepMultichannel, 16, false, 0},
      {"8-bit multichannel, advanceState, scratch files", 2, plugInModeMultichannel, 8, true, 0},
      {"8-bit grey, continue calls, scratch files", 1, plugInModeGrayScale, 8, false, 0},
      {"8-bit RGB, advanceState", 3, plugInModeRGBColor, 8, true, -1},
      {"16-bit grey, advanceState, scratch files", 1, plugInModeGray16, 16, true, 0},
      {"16-bit RGB, continue calls", 3, plugInModeRGB48, 16, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBSetTempMemoryLimit(c.memoryLimit);
    // Seven rows make 2 * 7 + 1 = 15 calls, whichever way the run is driven.
    const int32_t height = 7;
    HostDocument doc = MakeDocument(9, height, c.planes, c.mode, c.depth);
    const bool multichannel = c.mode == plugInModeMultichannel || c.mode == plugInModeDeepMultichannel;
    // The expected image has to be made before the run, which overwrites doc. For multichannel it
    // is a plain copy.
    const HostDocument expected = multichannel ? doc : testsupport::ExpectedMarking(doc, kLevelArray);
    HostRunOptions options;
    options.useAdvanceState = c.advance;
    HostRunCounts counts;
    ASSERT_EQ(RunSilently(module_, &doc, options, &counts, kLevels), noErr);
    EXPECT_EQ(testsupport::FirstDifference(doc, expected), "");
    // h rows in, one processing call, h rows out.
    EXPECT_EQ(c.advance ? counts.advanceCalls : counts.continueCalls, 2 * height + 1);
    // The other counter must stay at zero, which proves that the option really chose the way of
    // driving and that the two are not mixed within a run.
    EXPECT_EQ(c.advance ? counts.continueCalls : counts.advanceCalls, 0);
  }
}

TEST_F(HostRun, AnAreaOutsideTheFilterRectangleIsLeftAlone) {
  HostDocument doc = MakeSquare(16);
  const std::vector<uint8_t> original = doc.samples;
  HostRunOptions options;
  options.hasFilterRect = true;
  // A Rect lists top, left, bottom, right, with the last two exclusive: rows 2 to 9 and columns 3
  // to 11. The bright square covers rows 4 to 11, so the area's lower edge cuts through it.
  options.filterRect = Rect{2, 3, 10, 12};
  // Only the area is marked, judged by its own pixels alone.
  const HostDocument expected = testsupport::ExpectedMarking(doc, kLevelArray, &options.filterRect);
  HostRunCounts counts;
  ASSERT_EQ(RunSilently(module_, &doc, options, &counts, kLevels), noErr);
  // The eight rows of the area are exchanged, not the sixteen of the document, which gives 17
  // calls.
  EXPECT_EQ(counts.advanceCalls, 2 * 8 + 1);
  for (int32_t y = 0; y < 16; y++)
    for (int32_t x = 0; x < 16; x++) {
      bool inside = y >= 2 && y < 10 && x >= 3 && x < 12;
      if (!inside) {
        ASSERT_EQ(doc.samples[size_t(y) * 16 + x], original[size_t(y) * 16 + x]) << x << "," << y;
      }
    }
  EXPECT_EQ(testsupport::FirstDifference(doc, expected), "");
}

TEST_F(HostRun, ACodeFromAdvanceStateEndsTheRunAndLeavesTheDocument) {
  const int32_t size = 12;
  // With size 12 these are calls 1, 5, 13, 15 and 25: the first row, the middle of the reading,
  // the exchange just before processing, the write-back, and the very last call of the run.
  for (int32_t failAt : {1, 5, size + 1, size + 3, 2 * size + 1}) {
    SCOPED_TRACE(failAt);
    HostDocument doc = MakeSquare(size);
    const std::vector<uint8_t> original = doc.samples;
    HostRunHooks hooks;
    hooks.failAdvanceAtCall = failAt;
    hooks.failAdvanceCode = userCanceledErr;
    HostRunOptions options;
    options.hooks = &hooks;
    HostRunCounts counts;
    std::vector<int32_t> recorded;
    EXPECT_EQ(RunSilently(module_, &doc, options, &counts, kLevels, &recorded), userCanceledErr);
    EXPECT_EQ(counts.advanceCalls, failAt);
    // This holds even for call 25, when the other rows have been handed over, so a result may
    // reach the document only once the whole run has succeeded.
    EXPECT_EQ(doc.samples, original);
    // The processing call follows the exchange after the last row (call
    // size + 1): a run stopped in the write-back has recorded its levels, one
    // stopped before has not.
    EXPECT_EQ(recorded, failAt > size + 1 ? kLevels : std::vector<int32_t>{});
  }
}

TEST_F(HostRun, CtrlCDuringTheRunCancelsItAndRestoresTheHandler) {
  HostDocument doc = MakeSquare(12);
  const std::vector<uint8_t> original = doc.samples;
  HostRunHooks hooks;
  int progressCalls = 0;
  hooks.onProgress = [&](int32_t, int32_t) {
    // The signal is raised in the running thread, so its handler has finished before raise
    // returns. Under the default action it would end the test process, so the host's handler must
    // be in place by now.
    if (++progressCalls == 3) raise(SIGINT);
  };
  HostRunOptions options;
  options.hooks = &hooks;
  HostRunCounts counts;
  EXPECT_EQ(RunSilently(module_, &doc, options, &counts, kLevels), userCanceledErr);
  // The request was seen at the next exchange.
  EXPECT_EQ(counts.advanceCalls, 4);
  EXPECT_EQ(doc.samples, original);
  struct sigaction now;
  // Passing a null new action reads the current one without changing it.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);

  // Without advanceState the host sees it before its next continue call.
  progressCalls = 0;
  options.useAdvanceState = false;
  EXPECT_EQ(RunSilently(module_, &doc, options, &counts, kLevels), userCanceledErr);
  EXPECT_EQ(counts.continueCalls, 3);
  EXPECT_EQ(doc.samples, original);
}

TEST_F(HostRun, EveryRefusedAllocationEndsInACodeOrASoundResultAndLeaksNothing) {
  HostDocument reference = MakeSquare(10);
  HostRunOptions options;
  options.callParameters = true;
  ASSERT_EQ(RunSilently(module_, &reference, options, nullptr, kLevels), noErr);
  // If the filter left the square unchanged, the loop below could not tell a completed run from
  // one that did nothing.
  ASSERT_NE(reference.samples, MakeSquare(10).samples);

  // How many allocations a whole run makes: the hook is set far ahead, and
  // what is left of the distance after the run is counted off.
  constexpr long kFarAhead = 100000;
  long allocations = 0;
  {
    HostDocument doc = MakeSquare(10);
    testsupport::SilentScripting scripting(kLevels);
    scripting.Offer(&options);
    // The hook is set after the scripting is prepared, so the allocations of that preparation are
    // not counted.
    TBFailAllocationAfter(kFarAhead);
    ASSERT_EQ(HostRunFilter(module_, &doc, &options, nullptr), noErr);
    // Blocks are taken until the hook refuses one. If the run made 60 allocations, 99939 more
    // succeed and the 100000th is refused, so 100000 - 1 - 99939 gives 60 back.
    std::vector<Ptr> rest;
    while (Ptr p = NewPtr(1)) rest.push_back(p);
    TBFailAllocationAfter(0);
    for (Ptr p : rest) DisposePtr(p);
    allocations = kFarAhead - 1 - long(rest.size());
  }
  // A count near zero would let the loop below pass while testing next to nothing.
  ASSERT_GT(allocations, 10);

  for (long n = 1; n <= allocations; n++) {
    SCOPED_TRACE(n);
    HostDocument doc = MakeSquare(10);
    const HostSamples original = doc.samples;
    // The count is taken before the scripting object exists and compared after its scope has
    // closed, so its own blocks are not mistaken for a leak of the run.
    long live = TBLiveBlockCount();
    OSErr code;
    {
      testsupport::SilentScripting scripting(kLevels);
      scripting.Offer(&options);
      // Set at the same point as in the counting run, so n stands for the same allocation in both.
      TBFailAllocationAfter(n);
      code = HostRunFilter(module_, &doc, &options, nullptr);
      TBFailAllocationAfter(0);
    }
    // A refusal may be survived, so noErr is allowed, but then the result must be complete. With
    // any other code the document must be as it was; a partly marked image fails both ways.
    EXPECT_EQ(doc.samples, code == noErr ? reference.samples : original) << HostResultText(code);
    EXPECT_EQ(TBLiveBlockCount(), live);
  }
}

TEST_F(HostRun, TheFirstRefusedBlockIsReportedAsMemoryFull) {
  HostDocument doc = MakeSquare(8);
  const std::vector<uint8_t> original = doc.samples;
  HostRunOptions options;
  // The argument counts from one, so the very next allocation is refused. No scripting is set up
  // here, which leaves the run itself to make it.
  TBFailAllocationAfter(1);
  EXPECT_EQ(HostRunFilter(module_, &doc, &options, nullptr), memFullErr);
  EXPECT_EQ(doc.samples, original);
}

TEST_F(HostRun, ScratchFilesAreGoneOnceTheRunIsOver) {
  TBSetTempMemoryLimit(0);
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "completed");
    HostDocument doc = MakeSquare(12);
    HostRunHooks hooks;
    bool sawScratch = false;
    // The folder has to be looked at while the run is under way, since the files are gone
    // afterwards. Once seen, sawScratch stays true.
    hooks.onProgress = [&](int32_t, int32_t) {
      std::string folder = TBScratchFolderPath();
      sawScratch = sawScratch || (!folder.empty() && !std::filesystem::is_empty(folder));
    };
    // The failure code is left at its default, which ends the run as a cancel.
    if (cancel) hooks.failAdvanceAtCall = 6;
    HostRunOptions options;
    options.hooks = &hooks;
    EXPECT_EQ(RunSilently(module_, &doc, options, nullptr, kLevels), cancel ? userCanceledErr : noErr);
    // Without this, the check for an empty folder would also pass for a run that never used
    // scratch files.
    EXPECT_TRUE(sawScratch);
    std::string folder = TBScratchFolderPath();
    if (!folder.empty()) {
      EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
    }
  }
  TBRemoveScratchFolder();
  EXPECT_EQ(std::string(TBScratchFolderPath()), "");
}

TEST(HostModuleLoading, NamesWhatWentWrong) {
  std::string error;
  testsupport::TempDir dir;
  EXPECT_EQ(HostLoadModule(dir.file("absent.so").c_str(), &error), nullptr);
  EXPECT_NE(error.find(dir.file("absent.so") + ": cannot open shared object file"), std::string::npos) << error;
  // The toolbox is a real shared library, so it gets past opening and is refused at the next step,
  // the search for the entry point.
  std::string toolbox = std::filesystem::path(TESSIVAR_MODULE_PATH).parent_path() / "libtessivar-toolbox.so";
  EXPECT_EQ(HostLoadModule(toolbox.c_str(), &error), nullptr);
  EXPECT_NE(error.find("undefined symbol: PluginMain"), std::string::npos) << error;
}

TEST_F(HostRun, ARunInTheDocumentsOwnSamplesMarksAsACopiedRunDoes) {
  struct Case {
    const char* what;
    int16_t planes, mode;
    int32_t depth;
    long memoryLimit;
    bool selection;
  } cases[] = {
      {"8-bit grey", 1, plugInModeGrayScale, 8, -1, false},
      {"16-bit RGB, scratch files", 3, plugInModeRGB48, 16, 0, false},
      {"8-bit RGB with a selection, which needs the original", 3, plugInModeRGBColor, 8, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBSetTempMemoryLimit(c.memoryLimit);
    HostDocument copied = MakeDocument(11, 9, c.planes, c.mode, c.depth);
    if (c.selection) {
      std::vector<uint8_t> selection(11 * 9);
      // The values cycle through 0, 127 and 254, so unselected, half selected and almost fully
      // selected pixels lie side by side.
      for (size_t i = 0; i < selection.size(); i++) selection[i] = uint8_t(i % 3 * 127);
      copied.selection = selection;
    }
    // The copy is taken before the first run changes the samples and after the selection is set,
    // so both runs start from the same document.
    HostDocument inPlace = copied;
    HostRunOptions options;
    HostRunCounts counts;
    ASSERT_EQ(RunSilently(module_, &copied, options, &counts, kLevels), noErr);
    options.resultInPlace = true;
    ASSERT_EQ(RunSilently(module_, &inPlace, options, &counts, kLevels), noErr);
    EXPECT_EQ(testsupport::FirstDifference(inPlace, copied), "");
  }
  // The limit holds for the whole process, so it is lifted again for the tests that follow.
  TBSetTempMemoryLimit(-1);
}

TEST_F(HostRun, AFailedRunInTheDocumentsOwnSamplesHandsThemBack) {
  const int32_t size = 12;
  // Call size + 1 takes the last row in; the write-back is under way by
  // call size + 4, and its last row has not come back yet.
  HostDocument doc = MakeSquare(size);
  const HostSamples original = doc.samples;
  HostRunHooks hooks;
  hooks.failAdvanceAtCall = size + 4;
  HostRunOptions options;
  options.hooks = &hooks;
  options.resultInPlace = true;
  HostRunCounts counts;
  EXPECT_EQ(RunSilently(module_, &doc, options, &counts, kLevels), userCanceledErr);
  // The samples were lent to the run, so their return is checked first. The iterator arithmetic
  // below also relies on this size.
  ASSERT_EQ(doc.samples.size(), original.size());
  // For size 12 the last row starts at 11 * 12 = 132. Earlier rows are not compared, because
  // without a separate copy the write-back may already have changed them.
  const size_t lastRow = size_t(size - 1) * size_t(size);
  EXPECT_TRUE(std::equal(doc.samples.begin() + lastRow, doc.samples.end(), original.begin() + lastRow));
}
