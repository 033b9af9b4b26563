// Every failure path of whole filter runs, tried one by one: each allocation
// refused, each write failing with a full disk and each read failing (the
// image store in scratch files), and a cancel at every row. Every run must end
// with a code the host reports, or succeed where the failure is passed over,
// and leave no block, no scratch file and, on failure, the document as it
// was; a cancel records the levels and saves the preferences exactly when the
// processing call was reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "host/DialogBackend.h"
#include "host/Host.h"
#include "tests/support/CliWorld.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/PrefsFile.h"
#include "tests/support/Scripting.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

using testsupport::ReadFileBytes;

const std::vector<int32_t> kLevels = {40, 90, 150, 220};

HostDocument Fill(int32_t width, int32_t height, int16_t planes, int16_t mode, int32_t depth) {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, width, height, planes, mode, depth));
  for (size_t i = 0; i < doc.samples.size(); i++) doc.samples[i] = uint8_t(i * 37 + 11);
  if (depth == 16)
    for (size_t i = 1; i < doc.samples.size(); i += 2) doc.samples[i] &= 0x7F;
  return doc;
}

struct SweepCase {
  const char* what;
  HostDocument doc;
  bool replay;         // false: a silent run with the last run's levels
  std::string events;  // not empty: the dialog, headless, run from this script
  std::vector<int32_t> dialogLevels;  // the levels the script sets with OK
};

std::vector<SweepCase> Cases() {
  std::vector<SweepCase> cases;
  HostDocument rgba = Fill(12, 9, 4, plugInModeRGBColor, 8);
  rgba.extraKinds = {kHostExtraAlpha};
  for (size_t p = 0; p < 12 * 9; p += 5) rgba.samples[p * 4 + 3] = 0;  // transparent pixels
  rgba.selection.resize(12 * 9);
  for (size_t p = 0; p < rgba.selection.size(); p++) rgba.selection.data()[p] = uint8_t(p * 23);
  cases.push_back({"8-bit RGB with alpha and a selection", std::move(rgba), true, "", {}});
  cases.push_back({"16-bit grey", Fill(10, 8, 1, plugInModeGray16, 16), true, "", {}});
  cases.push_back({"8-bit CMYK", Fill(9, 7, 4, plugInModeCMYKColor, 8), true, "", {}});
  cases.push_back({"silent 8-bit grey", Fill(11, 6, 1, plugInModeGrayScale, 8), false, "", {}});
  cases.push_back({"scripted dialog, 8-bit grey", Fill(10, 6, 1, plugInModeGrayScale, 8), true,
                   "type 77\nkey tab\ntype 140\nkey return\n", {77, 140, 150, 220}});
  return cases;
}

bool SameSamples(const HostDocument& a, const HostDocument& b) {
  return a.samples.size() == b.samples.size() && std::equal(a.samples.data(), a.samples.data() + a.samples.size(), b.samples.data());
}

class FaultSweep : public testsupport::LoadedModuleTest {
 protected:
  void SetUp() override {
    TBSetPreferencesFolder(prefs_.path().c_str());
    LoadedModuleTest::SetUp();
  }
  void TearDown() override {
    TBSetFaultsRepeat(false);
    TBFailWriteAfter(0);
    TBFailReadAfter(0);
    LoadedModuleTest::TearDown();
    TBSetPreferencesFolder(nullptr);
  }

  // One run of the case; stderr (warnings of preferences not saved) is kept
  // out of the test's output.
  // The fault is armed (arm(n)) for the filter run alone, not for the
  // scripting the host sets up around it; *callsMade receives the calls of
  // that kind the run made.
  OSErr Run(const SweepCase& c, HostDocument* doc, HostRunHooks* hooks = nullptr, HostRunCounts* counts = nullptr,
            std::vector<int32_t>* recorded = nullptr, void (*arm)(long) = nullptr, long n = 0,
            long (*calls)(void) = nullptr, long* callsMade = nullptr) {
    HostRunOptions options;
    options.hooks = hooks;
    std::unique_ptr<testsupport::SilentScripting> scripting;
    if (c.replay) {
      HostAction replay = testsupport::LevelsReplay(kLevels);
      replay.dialog = !c.events.empty();
      if (replay.dialog) ChooseScript(c.events);
      scripting.reset(new testsupport::SilentScripting(replay));
    } else {
      scripting.reset(new testsupport::SilentScripting());
    }
    scripting->Offer(&options);
    testing::internal::CaptureStderr();
    const long before = calls ? calls() : 0;
    if (arm) arm(n);
    OSErr code = HostRunFilter(module_, doc, &options, counts);
    if (arm) arm(0);
    if (callsMade) *callsMade = calls() - before;
    (void)testing::internal::GetCapturedStderr();
    std::vector<int32_t> levels = scripting->EndWithLevels();
    if (recorded) *recorded = levels;
    return code;
  }

  // A fresh headless display running the script from its start.
  void ChooseScript(const std::string& events) {
    testsupport::WriteFileBytes(prefs_.file("run.events"), events);
    HostDialogDisplay display;
    std::string error;
    ASSERT_TRUE(HostChooseDialogDisplay(prefs_.file("run.events"), &display, &error)) << error;
  }

  bool ScratchIsEmpty() const {
    const std::string folder = TBScratchFolderPath();
    return folder.empty() || !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
  }

  // Runs every case once for each point of one kind, counted by calls():
  // arm(n) makes the nth fail; prints how many were tried and ended clean.
  void Sweep(const char* kind, long (*calls)(void), void (*arm)(long)) {
    long tried = 0, clean = 0;
    for (const SweepCase& c : Cases()) {
      SCOPED_TRACE(std::string(c.what) + ", " + kind);
      HostDocument warm = c.doc;
      ASSERT_EQ(Run(c, &warm), noErr) << "the run without faults";
      const long blocks = TBLiveBlockCount();
      long points = 0;
      {
        HostDocument plain = c.doc;
        OSErr code = Run(c, &plain, nullptr, nullptr, nullptr, nullptr, 0, calls, &points);
        ASSERT_EQ(code, noErr);
      }
      for (long n = 1; n <= points; n++) {
        SCOPED_TRACE(n);
        HostDocument doc = c.doc;
        OSErr code = Run(c, &doc, nullptr, nullptr, nullptr, arm, n);
        tried++;
        bool ok = TBLiveBlockCount() == blocks && ScratchIsEmpty() &&
                  (code == noErr ? doc.samples.size() == c.doc.samples.size() : SameSamples(doc, c.doc)) &&
                  code != userCanceledErr && !HostResultText(code).empty();
        EXPECT_EQ(TBLiveBlockCount(), blocks) << "code " << code;
        EXPECT_TRUE(ScratchIsEmpty()) << "code " << code;
        EXPECT_NE(code, userCanceledErr) << "a failure reported as a cancel";
        if (code != noErr) {
          EXPECT_TRUE(SameSamples(doc, c.doc)) << "a failed run changed the document";
        }
        clean += ok;
      }
    }
    std::printf("fault sweep, %s: %ld points tried, %ld ended clean\n", kind, tried, clean);
    EXPECT_EQ(tried, clean);
    EXPECT_GT(tried, 0);
  }

  testsupport::TempDir prefs_;
};

}  // namespace

TEST_F(FaultSweep, EveryAllocationRefusedEndsCleanly) { Sweep("allocations", TBAllocationCalls, TBFailAllocationAfter); }

TEST_F(FaultSweep, EveryWriteFailingInScratchFileModeEndsCleanly) {
  TBSetTempMemoryLimit(0);
  Sweep("writes (-34, scratch files)", TBWriteCalls, TBFailWriteAfter);
}

TEST_F(FaultSweep, EveryReadFailingInScratchFileModeEndsCleanly) {
  TBSetTempMemoryLimit(0);
  Sweep("reads (scratch files)", TBReadCalls, TBFailReadAfter);
}

// A full disk or exhausted memory stays so: from the nth call on, every one
// fails.
TEST_F(FaultSweep, FaultsThatRepeatFromEveryPointOnEndCleanly) {
  TBSetFaultsRepeat(true);
  Sweep("allocations, repeating", TBAllocationCalls, TBFailAllocationAfter);
  TBSetTempMemoryLimit(0);
  Sweep("writes, repeating (scratch files)", TBWriteCalls, TBFailWriteAfter);
}

// A cancel through abortProc at every poll, and through advanceState at every
// row exchange (acquisition, write-back).
TEST_F(FaultSweep, ACancelAtEveryRowEndsCleanlyAndSavesWhatTheRulesSay) {
  long tried = 0, clean = 0;
  for (long scratch : {-1L, 0L}) {
    TBSetTempMemoryLimit(scratch);
    for (const SweepCase& c : Cases()) {
      if (!c.replay) continue;
      SCOPED_TRACE(std::string(c.what) + (scratch == 0 ? ", scratch files" : ""));
      HostDocument warm = c.doc;
      HostRunCounts counts;
      ASSERT_EQ(Run(c, &warm, nullptr, &counts), noErr);
      const long blocks = TBLiveBlockCount();
      for (int way = 0; way < 2; way++) {
        const int32_t calls = way == 0 ? counts.abortCalls : counts.advanceCalls;
        for (int32_t n = 1; n <= calls; n++) {
          SCOPED_TRACE(std::string(way == 0 ? "abortProc " : "advanceState ") + std::to_string(n));
          std::filesystem::remove(prefs_.file("ZEPKpref"));
          HostRunHooks hooks;
          if (way == 0) hooks.abortFromCall = n;
          else hooks.failAdvanceAtCall = n;
          HostDocument doc = c.doc;
          std::vector<int32_t> recorded;
          OSErr code = Run(c, &doc, &hooks, nullptr, &recorded);
          tried++;
          const std::string prefs =
              std::filesystem::exists(prefs_.file("ZEPKpref")) ? ReadFileBytes(prefs_.file("ZEPKpref")) : "";
          std::vector<int32_t> stored;
          for (int i = 0; i < 4 && !prefs.empty(); i++)
            stored.push_back(int32_t(testsupport::PrefsSlotFloat(prefs, testsupport::kPrefsLevelSlot + i)));
          // The levels are recorded and saved together: the replay's, or the
          // dialog's after its OK.
          const bool saved = !prefs.empty();
          bool ok = (code == userCanceledErr || code == noErr) && TBLiveBlockCount() == blocks && ScratchIsEmpty() &&
                    (code == noErr || SameSamples(doc, c.doc)) && saved == !recorded.empty() &&
                    (!saved || ((stored == kLevels || stored == c.dialogLevels) && recorded == stored &&
                                prefs.size() == 53248));
          EXPECT_TRUE(ok) << "code " << code << ", saved " << saved << ", recorded " << recorded.size();
          clean += ok;
        }
      }
    }
  }
  std::printf("cancel sweep: %ld cancel points tried, %ld ended clean\n", tried, clean);
  EXPECT_EQ(tried, clean);
}
