// The threshold dialog when memory is short: every allocation of a run with
// the dialog refused in turn. The run never crashes or leaks, ends with OK,
// Cancel or memory full, and when only the preview's world is refused the
// dialog still works to OK, its preview item saying there is no preview.
#include "tests/contour/dialog/DialogRig.h"
#include "toolbox/core/FaultInjection.h"

namespace {

class DialogMemoryTest : public dialogtest::DialogRunTest {};

TEST_F(DialogMemoryTest, EachRefusedAllocationEndsTheRunCleanlyAndAMissingPreviewStillLetsTheDialogWork) {
  contourtest::Picture8 picture(8, 8, 1, 200);
  picture.At(4, 4) = 20;
  const int16_t levels[4] = {100, 0, 0, 0};
  SetLevels(levels);
  Load(picture);
  const contourtest::Picture8 expected = contourtest::ReferenceMarking(picture, levels);
  const long live = TBLiveBlockCount();
  int withoutPreview = 0, cleanRuns = 0;
  bool lastClean = false;
  for (long n = 1; n <= 150; n++) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    for (int32_t r = 0; r < picture.rows; r++) PutLine(image_, 0, r, picture.cols, picture.Row(r));
    std::remove(File("s.png").c_str());
    Script("snapshot $DIR/s.png\nkey return\n");
    TBFailAllocationAfter(n);
    int32_t result = ProcessImage(image_, info_.get(), nullptr, settings_, 0);
    TBFailAllocationAfter(0);
    screen_.reset();
    EXPECT_TRUE(result == noErr || result == userCanceledErr || result == memFullErr) << result;
    EXPECT_EQ(TBLiveBlockCount(), live) << "a block was left behind";
    lastClean = result == noErr;
    if (result != noErr) {
      EXPECT_EQ(Stored(picture), picture) << "the image stays as it was";
      continue;
    }
    EXPECT_EQ(Stored(picture), expected);
    testsupport::Picture shot;
    ASSERT_TRUE(testsupport::ReadPng(File("s.png"), &shot));
    if (PreviewAt(shot, preview_, 4, 4) == testsupport::RGB{0x7F, 0x7F, 0x7F}) {
      withoutPreview++;
      // The message is drawn across the middle of the grey.
      int dark = 0;
      const int midY = (preview_.bottom - preview_.top) / 2;
      for (int x = 0; x < preview_.right - preview_.left; x++) dark += PreviewAt(shot, preview_, x, midY).r < 0x40;
      EXPECT_GT(dark, 0);
    } else {
      EXPECT_TRUE(Tinted(PreviewAt(shot, preview_, 4, 4)));
      cleanRuns++;
    }
  }
  EXPECT_EQ(withoutPreview, 1) << "one refusal is the preview's world";
  EXPECT_GT(cleanRuns, 0);
  EXPECT_TRUE(lastClean) << "the sweep went past the run's last allocation";
}

}  // namespace
