// Whole runs of the real module through the host library, watched from the
// host's side: the progress bar across the three stages, a cancel while rows
// are marked, and what every run leaves in the shared preferences and the
// recorded levels, also when nothing is marked or the run is cancelled.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "tests/support/ExpectedMarking.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/PrefsFile.h"
#include "tests/support/Scripting.h"
#include "toolbox/core/Folders.h"

namespace {

using testsupport::PrefsSlotBits;
using testsupport::PrefsSlotFloat;
using testsupport::ReadFileBytes;
using testsupport::RunSilently;

const std::vector<int32_t> kEarlierLevels = {10, 20, 30, 40};
const std::vector<int32_t> kReplayedLevels = {50, 60, 70, 80};

HostDocument MakeGrey(int32_t width, int32_t height) {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, width, height, 1, plugInModeGrayScale, 8));
  for (size_t i = 0; i < doc.samples.size(); i++) doc.samples[i] = uint8_t(i * 53 + 7);
  return doc;
}

std::vector<int32_t> PrefsLevels(const std::string& file) {
  std::vector<int32_t> levels;
  for (int i = 0; i < 4; i++) {
    float level = PrefsSlotFloat(file, testsupport::kPrefsLevelSlot + i);
    EXPECT_EQ(level, float(int32_t(level))) << "level " << i + 1 << " is stored as a whole number";
    levels.push_back(int32_t(level));
  }
  return levels;
}

class EndToEndRun : public testsupport::LoadedModuleTest {
 protected:
  // A run with kEarlierLevels, so that the preferences hold them.
  void RunEarlier() {
    HostDocument doc = MakeGrey(5, 5);
    ASSERT_EQ(RunSilently(module_, &doc, HostRunOptions{}, nullptr, kEarlierLevels), noErr);
  }
};

}  // namespace

TEST_F(EndToEndRun, TheBarFillsByAcquisitionMarkingAndWriteBackInTurn) {
  testsupport::PrefsFolder prefs;
  for (int32_t h : {2, 9, 100}) {
    SCOPED_TRACE(h);
    std::vector<std::pair<int32_t, int32_t>> calls;
    HostRunHooks hooks;
    hooks.onProgress = [&](int32_t done, int32_t total) { calls.emplace_back(done, total); };
    HostRunOptions options;
    options.hooks = &hooks;
    HostDocument doc = MakeGrey(3, h);
    ASSERT_EQ(RunSilently(module_, &doc, options, nullptr, kEarlierLevels), noErr);

    // Rows in over the first sixth; rows 1 to h - 1 marked over the middle,
    // reported as r + h of 2h and mapped to 4(r + h) + 2h of 12h; rows out
    // over the last sixth.
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t r = 0; r < h; r++) expected.emplace_back(r, 6 * h);
    for (int32_t r = 1; r < h; r++) expected.emplace_back(4 * (r + h) + 2 * h, 12 * h);
    for (int32_t r = 0; r < h; r++) expected.emplace_back(5 * h + r, 6 * h);
    EXPECT_EQ(calls, expected);
  }
  // A 100-row image: marking starts at 604 of 1200 and ends at 996 of 1200.
  HostDocument doc = MakeGrey(3, 100);
  std::vector<std::pair<int32_t, int32_t>> marking;
  HostRunHooks hooks;
  hooks.onProgress = [&](int32_t done, int32_t total) {
    if (total == 1200) marking.emplace_back(done, total);
  };
  HostRunOptions options;
  options.hooks = &hooks;
  ASSERT_EQ(RunSilently(module_, &doc, options, nullptr), noErr);
  ASSERT_EQ(marking.size(), 99u);
  EXPECT_EQ(marking.front(), std::make_pair(604, 1200));
  EXPECT_EQ(marking.back(), std::make_pair(996, 1200));
}

TEST_F(EndToEndRun, ACancelWhileMarkingReturnsNoRowsYetRecordsAndSavesTheLevels) {
  const int32_t h = 100;
  struct Case {
    const char* what;
    int32_t cancelAtRow;  // the abort poll before this row answers true
    bool earlierRun;      // a preferences file from an earlier run, or none
    std::vector<int32_t> replay;
  } cases[] = {
      {"pending before row 1, the last run's levels", 1, true, {}},
      {"at row 2, the last run's levels", 2, true, {}},
      {"half way, replayed levels", h / 2, true, kReplayedLevels},
      {"before the last row, no preferences yet, replayed levels", h - 1, false, kReplayedLevels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::PrefsFolder prefs;
    if (c.earlierRun) RunEarlier();
    const std::vector<int32_t> used = c.replay.empty() ? kEarlierLevels : c.replay;

    HostDocument doc = MakeGrey(7, h);
    const std::vector<uint8_t> original = doc.samples;
    std::vector<std::pair<int32_t, int32_t>> calls;
    HostRunHooks hooks;
    hooks.abortFromCall = c.cancelAtRow;
    hooks.onProgress = [&](int32_t done, int32_t total) { calls.emplace_back(done, total); };
    HostRunOptions options;
    options.hooks = &hooks;
    HostRunCounts counts;
    std::vector<int32_t> recorded;
    EXPECT_EQ(RunSilently(module_, &doc, options, &counts, c.replay, &recorded), userCanceledErr);

    EXPECT_EQ(doc.samples, original) << "no row may come back from a cancelled run";
    EXPECT_EQ(counts.abortCalls, c.cancelAtRow) << "one poll a row, none after the cancel";
    // Every row was acquired; rows 1 to r reported their marking (progress
    // comes before the poll); nothing was written back.
    ASSERT_EQ(calls.size(), size_t(h + c.cancelAtRow));
    EXPECT_EQ(calls.back(), std::make_pair(4 * (c.cancelAtRow + h) + 2 * h, 12 * h));

    EXPECT_EQ(recorded, used);
    const std::string file = ReadFileBytes(prefs.file("ZEPKpref"));
    ASSERT_EQ(file.size(), testsupport::kWholePrefsFileSize);
    EXPECT_EQ(PrefsLevels(file), used);
    EXPECT_EQ(PrefsSlotFloat(file, 2), 6.0f);
    EXPECT_EQ(PrefsSlotBits(file, 3), 0x3C638E39u);
  }
}

TEST_F(EndToEndRun, AHostWithoutScriptingGetsTheDialogWhichThisBuildCancels) {
  testsupport::PrefsFolder prefs;
  RunEarlier();
  // With the calibration slots cleared the run sets them again, which shows
  // that it saved the file.
  std::string before = ReadFileBytes(prefs.file("ZEPKpref"));
  testsupport::SetPrefsSlotFloat(&before, 2, 0.0f);
  testsupport::SetPrefsSlotFloat(&before, 3, 0.0f);
  testsupport::WriteFileBytes(prefs.file("ZEPKpref"), before);

  HostDocument doc = MakeGrey(6, 6);
  const std::vector<uint8_t> original = doc.samples;
  HostRunOptions options;  // no scripting block: the run is not silent
  HostRunCounts counts;
  EXPECT_EQ(HostRunFilter(module_, &doc, &options, &counts), userCanceledErr);
  EXPECT_EQ(doc.samples, original);
  EXPECT_EQ(counts.abortCalls, 0) << "marking never began";
  // The preferences are saved all the same, with the levels as they were.
  const std::string after = ReadFileBytes(prefs.file("ZEPKpref"));
  EXPECT_EQ(PrefsLevels(after), kEarlierLevels);
  EXPECT_EQ(PrefsSlotFloat(after, 2), 6.0f);
  EXPECT_EQ(PrefsSlotBits(after, 3), 0x3C638E39u);
}

TEST_F(EndToEndRun, UnmarkedModesStillReplayRecordAndSaveButKeepTheStoredLevels) {
  testsupport::PrefsFolder prefs;
  RunEarlier();

  HostDocument multichannel;
  ASSERT_TRUE(HostInitDocument(&multichannel, 5, 4, 2, plugInModeMultichannel, 8));
  for (size_t i = 0; i < multichannel.samples.size(); i++) multichannel.samples[i] = uint8_t(i * 31 + 5);
  HostDocument floats;
  ASSERT_TRUE(HostInitDocument(&floats, 5, 4, 1, plugInModeGray32, 32));
  std::vector<float> values;
  for (int i = 0; i < 20; i++) values.push_back(float(i) / 19.0f);
  std::memcpy(floats.samples.data(), values.data(), values.size() * sizeof(float));

  for (HostDocument* doc : {&multichannel, &floats}) {
    SCOPED_TRACE(doc->depth == 32 ? "32-bit grey" : "multichannel");
    const HostDocument original = *doc;
    std::vector<int32_t> recorded;
    ASSERT_EQ(RunSilently(module_, doc, HostRunOptions{}, nullptr, kReplayedLevels, &recorded), noErr);
    if (doc->depth == 32) {
      std::vector<float> back(values.size());
      std::memcpy(back.data(), doc->samples.data(), back.size() * sizeof(float));
      for (size_t i = 0; i < back.size(); i++) EXPECT_NEAR(back[i], values[i], 1e-6) << "sample " << i;
    } else {
      EXPECT_EQ(doc->samples, original.samples);
    }
    // The replayed levels are the settings of the run and are recorded, but
    // only the marking stores levels for the next run.
    EXPECT_EQ(recorded, kReplayedLevels);
    EXPECT_EQ(PrefsLevels(ReadFileBytes(prefs.file("ZEPKpref"))), kEarlierLevels);
  }
}
