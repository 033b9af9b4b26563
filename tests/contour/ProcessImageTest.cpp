// The 8-bit marking run: what it marks, the levels it hands back, the dialog
// and cancel paths, progress, and the release of its buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/contour/ContourRig.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

using contourtest::ContourRunTest;
using contourtest::Log;
using contourtest::Picture8;

// Collects positions row by row, left to right. An expected list must be in the same order,
// because the vectors are compared element by element.
std::vector<std::pair<int, int>> BlackPixels(const Picture8& picture) {
  std::vector<std::pair<int, int>> black;
  for (int r = 0; r < picture.rows; r++) {
    for (int c = 0; c < picture.cols; c++) {
      if (picture.At(r, c) == kContourBlack8) black.emplace_back(r, c);
    }
  }
  return black;
}

bool AllWhite(const Picture8& picture) {
  return std::all_of(picture.samples.begin(), picture.samples.end(),
                     [](uint8_t s) { return s == kContourWhite8; });
}

using ProcessImageTest = ContourRunTest;

// Pixels look only left, up and to the upper left, so a bright spot marks itself and the three
// pixels that see it from the right, from below and from the lower right. With 200 on 50 and level
// 128, the pixels above and to the left of (2, 3) find no difference and stay white.
TEST_F(ProcessImageTest, MarksRightAndBelowAnIsolatedBrightPixel) {
  Picture8 picture(6, 5, 1, 50);
  picture.At(2, 3) = 200;
  SetLevels(128, 0, 0, 0);
  Picture8 marked = Mark(picture);
  EXPECT_EQ(result_, 0);
  std::vector<std::pair<int, int>> expected = {{2, 3}, {2, 4}, {3, 3}, {3, 4}};
  EXPECT_EQ(BlackPixels(marked), expected);
}

// At level 255 only brightness 255 is not below the threshold, so 254 and 255 fall on different
// sides. Each marked case varies either the pixel or just one neighbour, which shows that any
// single difference is enough.
TEST_F(ProcessImageTest, JudgesEachPixelByItsLeftUpAndUpperLeftNeighboursAtLevel255) {
  struct Case {
    const char* what;
    uint8_t pixel, left, up, upLeft;
    bool marked;
  };
  const Case cases[] = {
      {"255 beside 254", 255, 254, 255, 255, true},  {"254 beside 255", 254, 255, 254, 254, true},
      {"255 below 254", 255, 255, 254, 255, true},   {"255 below-right of 254", 255, 255, 255, 254, true},
      {"255 among 255s", 255, 255, 255, 255, false}, {"254 among 254s", 254, 254, 254, 254, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A 2 x 2 image: the judged pixel is (1, 1). The up-right neighbour does
    // not exist, so a third column tests that it is never consulted.
    Picture8 picture(3, 2, 1, 0);
    picture.At(0, 0) = k.upLeft;
    picture.At(0, 1) = k.up;
    // The up-right pixel is put on the other side of level 255 from the judged one. If it were
    // consulted, the two cases of equal neighbours would be marked: 255 would meet 0, and 254
    // would meet 255.
    picture.At(0, 2) = uint8_t(k.pixel == 255 ? 0 : 255);
    picture.At(1, 0) = k.left;
    picture.At(1, 1) = k.pixel;
    picture.At(1, 2) = k.pixel;
    SetLevels(255, 255, 255, 255);
    Picture8 marked = Mark(picture);
    EXPECT_EQ(marked.At(1, 1) == kContourBlack8, k.marked);
    EXPECT_EQ(marked.At(1, 0), kContourWhite8) << "column 0 is never marked";
  }
}

TEST_F(ProcessImageTest, LevelsThatNoBrightnessCrossesLeaveTheImageWhite) {
  std::mt19937 random(11);
  const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, 40, 30, 1, 0, 255);
  // No 8-bit brightness is below a level of 0 or less, and every one is below 256 or more, so two
  // neighbours can't be separated. The last row takes the levels to both ends of 16 bits.
  const int16_t cases[][4] = {{0, 0, 0, 0}, {-1, -200, 256, 300}, {-32768, 32767, 0, 256}};
  for (const auto& levels : cases) {
    SCOPED_TRACE(testing::Message() << levels[0] << ", " << levels[1] << ", " << levels[2] << ", " << levels[3]);
    SetLevels(levels);
    EXPECT_TRUE(AllWhite(Mark(picture)));
    EXPECT_EQ(result_, 0);
  }
}

TEST_F(ProcessImageTest, EqualLevelsMarkWhatOneOfThemMarks) {
  std::mt19937 random(12);
  // Brightness stays within 90 to 110, so level 100 runs through the middle of it and many
  // neighbours lie on different sides.
  const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, 50, 40, 1, 90, 110);
  SetLevels(100, 0, 0, 0);
  Picture8 once = Mark(picture);
  SetLevels(100, 100, 100, 100);
  Picture8 fourTimes = Mark(picture);
  EXPECT_EQ(once, fourTimes);
  // Guards the comparison above, which two blank results would also satisfy.
  EXPECT_FALSE(AllWhite(once));
}

TEST_F(ProcessImageTest, SingleRowIsWrittenWhiteWithoutProgressOrCancelPolls) {
  // The very first poll would cancel, so a result of 0 proves that a one-row run does not poll at
  // all.
  Log().cancelFromCall = 1;
  std::mt19937 random(13);
  const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, 25, 1, 3, 0, 255);
  SetLevels(10, 100, 200, 250);
  EXPECT_TRUE(AllWhite(Mark(picture)));
  EXPECT_EQ(result_, 0);
  EXPECT_TRUE(Log().progress.empty());
  EXPECT_EQ(Log().abortCalls, 0);
}

TEST_F(ProcessImageTest, SingleColumnIsAllWhite) {
  Picture8 picture(1, 8, 1, 0);
  // Rows alternate between 0 and 255 across level 128, yet nothing may be marked: column 0 has no
  // left neighbour and is always written white.
  for (int r = 0; r < 8; r++) picture.At(r, 0) = uint8_t(r % 2 ? 255 : 0);
  SetLevels(128, 0, 0, 0);
  EXPECT_TRUE(AllWhite(Mark(picture)));
}

TEST_F(ProcessImageTest, ColourPixelsOfEqualMeanAreNotSeparated) {
  // (0, 0, 255) and (255, 0, 0) both have brightness 85.
  Picture8 picture(8, 6, 3, 0);
  for (int r = 0; r < 6; r++) {
    for (int c = 0; c < 8; c++) picture.At(r, c, (r + c) % 2 ? 2 : 0) = 255;
  }
  // Levels 85 and 86 sit tightly around the shared brightness: 85 is not below 85 but is below 86,
  // and in both cases all pixels fall on the same side.
  SetLevels(50, 85, 86, 128);
  EXPECT_TRUE(AllWhite(Mark(picture)));
}

TEST_F(ProcessImageTest, ColourBrightnessDropsTheRemainder) {
  // (255, 255, 254) has brightness 254, below 255; (255, 255, 255) is 255.
  Picture8 picture(3, 2, 3, 255);
  // The sum 764 divided by 3 is 254.67 and is cut to 254. That is below level 255 while its
  // neighbours are not, but it is not below 254, so the second case marks nothing. Rounding to 255
  // would leave the first case unmarked.
  picture.At(1, 1, 2) = 254;
  struct Case {
    int16_t level;
    bool marked;
  };
  for (Case k : {Case{255, true}, Case{254, false}}) {
    SCOPED_TRACE(k.level);
    SetLevels(k.level, 0, 0, 0);
    Picture8 marked = Mark(picture);
    for (int p = 0; p < 3; p++) EXPECT_EQ(marked.At(1, 1, p) == kContourBlack8, k.marked) << "sample " << p;
    // The pixel to its right sees it as its left neighbour.
    EXPECT_EQ(marked.At(1, 2, 0) == kContourBlack8, k.marked);
  }
}

TEST_F(ProcessImageTest, MarksWhatThePlainRuleMarksOnRandomImages) {
  std::mt19937 random(14);
  // Levels from -20 to 280 mix ones that can separate 8-bit values with ones beyond either end of
  // the scale.
  std::uniform_int_distribution<int> level(-20, 280);
  for (int16_t planes : {1, 3, 2, 4}) {
    for (int trial = 0; trial < 4; trial++) {
      SCOPED_TRACE(testing::Message() << planes << " planes, trial " << trial);
      const int16_t cols = int16_t(1 + random() % 700), rows = int16_t(1 + random() % 12);
      const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, cols, rows, planes, 0, 255);
      // A braced list is evaluated left to right, so the draws reach the four levels in a fixed
      // order.
      const int16_t levels[4] = {int16_t(level(random)), int16_t(level(random)), int16_t(level(random)),
                                 int16_t(level(random))};
      SetLevels(levels);
      Picture8 marked = Mark(picture);
      EXPECT_EQ(result_, 0);
      EXPECT_TRUE(marked == contourtest::ReferenceMarking(picture, levels));
    }
  }
}

TEST_F(ProcessImageTest, EveryColourPixelGetsThreeEqualSamples) {
  std::mt19937 random(15);
  const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, 300, 20, 3, 0, 255);
  SetLevels(60, 120, 180, 240);
  Picture8 marked = Mark(picture);
  int black = 0;
  for (int r = 0; r < marked.rows; r++) {
    for (int c = 0; c < marked.cols; c++) {
      const uint8_t first = marked.At(r, c, 0);
      // The ASSERT forms leave the test at the first bad pixel instead of reporting each of the
      // 6000.
      ASSERT_TRUE(first == kContourBlack8 || first == kContourWhite8);
      ASSERT_EQ(marked.At(r, c, 1), first);
      ASSERT_EQ(marked.At(r, c, 2), first);
      black += first == kContourBlack8;
    }
  }
  // An all-white result would pass every check in the loop, so at least one mark is required.
  EXPECT_GT(black, 0);
}

TEST_F(ProcessImageTest, MarksTheSameInAScratchFileAsInMemory) {
  std::mt19937 random(16);
  const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, 90, 15, 3, 0, 255);
  SetLevels(40, 90, 140, 200);
  const Picture8 inMemory = Mark(picture);
  // With no memory allowed for temporary data, the second run has to keep its image in a scratch
  // file.
  TBSetTempMemoryLimit(0);
  const Picture8 inFile = Mark(picture);
  // Without this check, a run that stayed in memory would be compared with another one in memory
  // and prove nothing.
  ASSERT_EQ(image_->onDisk, 1);
  EXPECT_TRUE(inFile == inMemory);
}

TEST_F(ProcessImageTest, SilentRunWritesTheLevelsBackAsTheBlockHeldThem) {
  SetLevels(10, 20, 30, 255);
  Picture8 picture(4, 4, 1, 0);
  Mark(picture, 1);
  EXPECT_EQ(result_, 0);
  const int32_t expected[4] = {10, 20, 30, 255};
  for (int i = 0; i < 4; i++) {
    // Each level is checked in two places: as the integer read through Level and as the float
    // slot.
    EXPECT_EQ(Level(i), expected[i]);
    EXPECT_EQ(Slot(i), float(expected[i]));
  }
}

TEST_F(ProcessImageTest, LevelsAreHeldInSixteenBits) {
  // 65664 is 0x10080: its low 16 bits are 128; 40000 becomes -25536.
  SetLevels(65664, 40000, -1, 7);
  Picture8 picture(4, 3, 1, 50);
  picture.At(1, 2) = 200;
  Picture8 marked = Mark(picture);
  const int32_t expected[4] = {128, -25536, -1, 7};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(Level(i), expected[i]);
    EXPECT_EQ(Slot(i), float(expected[i]));
  }
  // Only the 16-bit value can make this pixel black. Held in full, 65664 would lie above both 50
  // and 200, and none of the other levels separates them.
  EXPECT_EQ(marked.At(1, 2), kContourBlack8) << "level 128 marks the bright pixel";
}

TEST_F(ProcessImageTest, CancelledDialogLeavesTheImageAndStillHandsTheLevelsBack) {
  std::mt19937 random(17);
  const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, 30, 10, 3, 0, 255);
  SetLevels(1, 2, 3, 4);
  Picture8 after = Mark(picture, 0);
  EXPECT_EQ(result_, -128);
  EXPECT_TRUE(after == picture);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(Level(i), i + 1);
    EXPECT_EQ(Slot(i), float(i + 1));
  }
  EXPECT_TRUE(Log().progress.empty());
  // No poll was made, so the cancel came from the dialog itself, before marking began.
  EXPECT_EQ(Log().abortCalls, 0);
}

// Row 0 is written before the first poll, so it is already white when that poll cancels the run.
// Rows 1 to 99 must keep their original samples.
TEST_F(ProcessImageTest, CancelPendingAtTheStartLeavesRowZeroWhiteAndTheRestUntouched) {
  Log().cancelFromCall = 1;
  std::mt19937 random(18);
  const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, 20, 100, 1, 0, 255);
  SetLevels(128, 0, 0, 0);
  Picture8 after = Mark(picture);
  EXPECT_EQ(result_, -128);
  EXPECT_TRUE(std::all_of(after.Row(0), after.Row(1), [](uint8_t s) { return s == kContourWhite8; }));
  EXPECT_TRUE(std::equal(after.Row(1), after.Row(100), picture.Row(1)));
  EXPECT_EQ(Log().abortCalls, 1);
  EXPECT_EQ(Level(0), 128) << "the levels are handed back before marking starts";
}

TEST_F(ProcessImageTest, CancelDuringMarkingKeepsTheRowsAlreadyMarked) {
  Log().cancelFromCall = 5;  // polled before row 5
  std::mt19937 random(19);
  const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, 33, 12, 3, 0, 255);
  const int16_t levels[4] = {50, 100, 150, 200};
  SetLevels(levels);
  Picture8 after = Mark(picture);
  EXPECT_EQ(result_, -128);
  const Picture8 reference = contourtest::ReferenceMarking(picture, levels);
  // Four polls pass for rows 1 to 4 and the fifth cancels, so rows 0 to 4 match the finished
  // marking and row 5 onwards matches the input.
  EXPECT_TRUE(std::equal(after.Row(0), after.Row(5), reference.Row(0)));
  EXPECT_TRUE(std::equal(after.Row(5), after.Row(12), picture.Row(5)));
}

TEST_F(ProcessImageTest, ReportsProgressOncePerRowInTheMiddleOfTheBar) {
  Picture8 picture(5, 100, 1, 0);
  Mark(picture);
  ASSERT_EQ(Log().progress.size(), 99u);
  EXPECT_EQ(Log().abortCalls, 99);
  // Marking is the second half of a count to twice the rows. For 100 rows, row 1 is step 101 of
  // 200, reported as 200 + 4 x 101 = 604 of 1200, and row 99 is step 199, reported as 996. Row 0
  // has no report, hence 99 in all.
  EXPECT_EQ(Log().progress.front(), std::make_pair(604, 1200));
  EXPECT_EQ(Log().progress.back(), std::make_pair(996, 1200));
  for (size_t i = 1; i < Log().progress.size(); i++) {
    EXPECT_EQ(Log().progress[i].first - Log().progress[i - 1].first, 4);
  }
}

TEST_F(ProcessImageTest, RefusedRowBufferEndsTheRunBeforeAnythingChanges) {
  std::mt19937 random(20);
  const Picture8 picture = contourtest::RandomPicture<uint8_t>(random, 16, 6, 3, 0, 255);
  SetLevels(100, 0, 0, 0);
  for (long n = 1; n <= 5; n++) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    Load(picture);
    // A marker that differs from level 100: a run that handed its levels back before failing would
    // overwrite it.
    info_->values[kSlotLevel1].f = -1.0f;
    TBFailAllocationAfter(n);
    result_ = ProcessImage(image_, info_.get(), nullptr, settings_, 1);
    // The fault is reset before the checks, so reading the picture back is not part of the test.
    TBFailAllocationAfter(0);
    EXPECT_EQ(result_, -108);
    EXPECT_TRUE(Stored(picture) == picture);
    EXPECT_EQ(Slot(0), -1.0f) << "nothing is handed back";
    EXPECT_TRUE(Log().progress.empty());
  }
}

}  // namespace
