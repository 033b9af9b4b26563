// A host that applies the selection itself (GIMP merges through its own):
// the filter still gets the selection as its mask, and the result comes back
// as the filter made it, not blended by the host library.
#include <gtest/gtest.h>

#include <vector>

#include "host/Host.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/Scripting.h"

namespace {

using testsupport::RunSilently;

const std::vector<int32_t> kLevels = {60, 120, 180, 240};

// Rings of brightness, with a selection that is full on the left, empty on
// the right and half in the middle column.
HostDocument MakeSelectedPicture() {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, 12, 9, 1, plugInModeGrayScale, 8));
  doc.selection.resize(12 * 9);
  for (int32_t y = 0; y < 9; y++)
    for (int32_t x = 0; x < 12; x++) {
      doc.samples[size_t(y) * 12 + size_t(x)] = uint8_t(((x - 5) * (x - 5) + (y - 4) * (y - 4)) * 9);
      doc.selection[size_t(y) * 12 + size_t(x)] = x < 5 ? 255 : x == 5 ? 128 : 0;
    }
  return doc;
}

class CallerBlendsSelection : public testsupport::LoadedModuleTest {};

TEST_F(CallerBlendsSelection, TheFilterSeesTheMaskAndTheResultComesBackUnblended) {
  testsupport::PrefsFolder prefs;
  HostDocument unselected = MakeSelectedPicture();
  unselected.selection.clear();
  ASSERT_EQ(RunSilently(module_, &unselected, HostRunOptions{}, nullptr, kLevels), noErr);

  HostDocument blended = MakeSelectedPicture();
  ASSERT_EQ(RunSilently(module_, &blended, HostRunOptions{}, nullptr, kLevels), noErr);

  HostDocument taken = MakeSelectedPicture();
  HostRunOptions options;
  options.callerBlendsSelection = true;
  OSErr opened = noErr;
  HostSession* session = HostOpenSession(module_, &taken, &options, &opened);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(HostSessionRecord(session)->haveMask);
  HostCloseSession(session);
  ASSERT_EQ(RunSilently(module_, &taken, options, nullptr, kLevels), noErr);

  EXPECT_TRUE(taken.samples == unselected.samples);
  EXPECT_FALSE(blended.samples == unselected.samples);
}

}  // namespace
