// The 16-bit marking run: thresholds at level x 128 on samples from 0 to
// 32768, white as 32768, levels held in 32 bits, and the shared run paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "tests/contour/ContourRig.h"
#include "toolbox/core/FaultInjection.h"

namespace {

using contourtest::ContourRunTest;
using contourtest::Log;
using contourtest::Picture16;

// Checks the samples of every plane, so a colour pixel with one sample off white fails it. An
// empty picture would pass.
bool AllWhite(const Picture16& picture) {
  return std::all_of(picture.samples.begin(), picture.samples.end(),
                     [](uint16_t s) { return s == kContourWhite16; });
}

using ProcessImage16Test = ContourRunTest;

// A pixel is marked when exactly one of it and its neighbour lies below level x 128. Level 128
// gives 16384: 16383 is below it and white is not, so that pair is marked, while 16384 itself is
// not below and leaves the pair unmarked.
TEST_F(ProcessImage16Test, ComparesBrightnessWithTheLevelTimes128) {
  struct Case {
    const char* what;
    int32_t level;
    uint16_t left, pixel;
    bool marked;
  };
  const Case cases[] = {
      {"level 255: 32767 beside white, both above 32640", 255, 32768, 32767, false},
      {"level 255: 32640 beside 32639", 255, 32639, 32640, true},
      {"level 128: 16000 beside white", 128, 32768, 16000, true},
      {"level 128: white beside 16384", 128, 16384, 32768, false},
      {"level 128: white beside 16383", 128, 16383, 32768, true},
      {"level 1: 127 beside 128", 1, 128, 127, true},
      {"level 1: 128 beside 129", 1, 129, 128, false},
      {"level 256: white beside 32767", 256, 32767, 32768, true},
      {"level 257: nothing reaches 32896", 257, 0, 32768, false},
      {"level 0: nothing is below 0", 0, 0, 32768, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Row 0 and the left neighbour's column hold the left value, so only the
    // left and judged pixels differ.
    Picture16 picture(2, 2, 1, k.left);
    picture.At(1, 1) = k.pixel;
    // The pixel above takes the judged value too, so comparing upwards finds no difference; the
    // left and upper-left neighbours both hold the left value.
    picture.At(0, 1) = k.pixel;
    // The other three levels are 0. No unsigned sample is below 0, so those slots mark nothing and
    // the result comes from the level under test alone.
    SetLevels(k.level, 0, 0, 0);
    Picture16 marked = Mark(picture);
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(marked.At(1, 1) == kContourBlack16, k.marked);
  }
}

TEST_F(ProcessImage16Test, AllWhiteColourImageStaysWhiteAndRowZeroIsWhite) {
  Picture16 picture(9, 4, 3, 32768);
  // The highest threshold here is 256 x 128 = 32768, which white reaches exactly. It is not below
  // it, so even level 256 finds no crossing in an all-white image.
  SetLevels(0, 128, 255, 256);
  EXPECT_TRUE(AllWhite(Mark(picture)));

  std::mt19937 random(21);
  picture = contourtest::RandomPicture<uint16_t>(random, 9, 4, 3, 0, 32768);
  Picture16 marked = Mark(picture);
  // Only row 0 is checked on the random picture, since later rows may rightly hold marks. Row(1)
  // serves as the end of row 0.
  EXPECT_TRUE(std::all_of(marked.Row(0), marked.Row(1), [](uint16_t s) { return s == kContourWhite16; }));
}

TEST_F(ProcessImage16Test, ColourBrightnessIsTheMeanOfThreeFullSamples) {
  // White's three samples sum to 98304, past 16 bits: cut to 16 bits, white
  // would read as 10922 and (0, white, white) as 0.
  struct Case {
    const char* what;
    uint16_t pixel[3], left[3];
    int32_t level;
    bool marked;
  };
  // The first two cases would both fail on a 16-bit sum. With 10922 and 0 in place of 32768 and
  // 21845, threshold 25600 would have both values below it and mark nothing, and 6400 would fall
  // between them and mark the pixel. The third case pins truncation: 98303 / 3 must give 32767, as
  // rounding up would give white.
  const Case cases[] = {
      {"white beside 21845, threshold 25600 between", {32768, 32768, 32768}, {0, 32768, 32768}, 200, true},
      {"white beside 21845, threshold 6400 below both", {32768, 32768, 32768}, {0, 32768, 32768}, 50, false},
      {"mean 32767.67 is 32767, below 32768", {32768, 32768, 32767}, {32768, 32768, 32768}, 256, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Row 0 repeats row 1, so the block holds only the pixel and its left.
    Picture16 picture(2, 2, 3, 0);
    for (int r = 0; r < 2; r++) {
      for (int p = 0; p < 3; p++) {
        picture.At(r, 0, p) = k.left[p];
        picture.At(r, 1, p) = k.pixel[p];
      }
    }
    SetLevels(k.level, 0, 0, 0);
    Picture16 marked = Mark(picture);
    for (int p = 0; p < 3; p++) EXPECT_EQ(marked.At(1, 1, p) == kContourBlack16, k.marked) << "sample " << p;
  }
}

TEST_F(ProcessImage16Test, LevelsFarOutsideTheScaleMarkNothing) {
  std::mt19937 random(22);
  // Samples go past white up to 65535, which makes 512 the closest level that still marks nothing:
  // 512 x 128 = 65536.
  const Picture16 picture = contourtest::RandomPicture<uint16_t>(random, 60, 20, 1, 0, 65535);
  // Several of these levels times 128 do not fit in a signed 32-bit integer: 1 << 24 already gives
  // 2^31, one more than INT32_MAX.
  const int32_t cases[][4] = {{INT32_MAX, INT32_MIN, 1 << 24, -(1 << 24)}, {512, 1 << 30, -1, 0}};
  for (const auto& levels : cases) {
    SCOPED_TRACE(testing::Message() << levels[0] << ", " << levels[1] << ", " << levels[2] << ", " << levels[3]);
    SetLevels(levels);
    EXPECT_TRUE(AllWhite(Mark(picture)));
    for (int i = 0; i < 4; i++) EXPECT_EQ(Level(i), levels[i]) << "handed back in full";
  }
}

TEST_F(ProcessImage16Test, MarksWhatThePlainRuleMarksOnRandomImages) {
  std::mt19937 random(23);
  // The range goes beyond both ends of the scale. Levels of 0 or less have nothing below them, and
  // from 257 on everything is, since 257 x 128 = 32896 exceeds white.
  std::uniform_int_distribution<int32_t> level(-10, 300);
  for (int16_t planes : {1, 3, 2}) {
    for (int trial = 0; trial < 4; trial++) {
      SCOPED_TRACE(testing::Message() << planes << " planes, trial " << trial);
      // Adding 1 keeps both sizes above zero and lets single rows and single columns occur.
      const int16_t cols = int16_t(1 + random() % 600), rows = int16_t(1 + random() % 10);
      const Picture16 picture = contourtest::RandomPicture<uint16_t>(random, cols, rows, planes, 0, 32768);
      const int32_t levels[4] = {level(random), level(random), level(random), level(random)};
      SetLevels(levels);
      Picture16 marked = Mark(picture);
      EXPECT_EQ(result_, 0);
      EXPECT_TRUE(marked == contourtest::ReferenceMarking(picture, levels));
    }
  }
}

TEST_F(ProcessImage16Test, LevelsAreHandedBackInThirtyTwoBits) {
  // 70000 needs more than 16 bits: cut to 16 it would come back as 4464.
  SetLevels(70000, -5, 128, 255);
  Picture16 picture(3, 3, 1, 0);
  Mark(picture);
  const int32_t expected[4] = {70000, -5, 128, 255};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(Level(i), expected[i]);
    EXPECT_EQ(Slot(i), float(expected[i]));
  }
}

// The second argument 0 asks for the dialog. Its cancel gives -128, userCanceledErr, with the
// samples unchanged and no progress reported, yet the level slots are still written.
TEST_F(ProcessImage16Test, CancelledDialogLeavesTheImageAndStillHandsTheLevelsBack) {
  std::mt19937 random(24);
  const Picture16 picture = contourtest::RandomPicture<uint16_t>(random, 12, 7, 3, 0, 32768);
  SetLevels(5, 6, 7, 8);
  Picture16 after = Mark(picture, 0);
  EXPECT_EQ(result_, -128);
  EXPECT_TRUE(after == picture);
  for (int i = 0; i < 4; i++) EXPECT_EQ(Slot(i), float(5 + i));
  EXPECT_TRUE(Log().progress.empty());
}

TEST_F(ProcessImage16Test, CancelDuringMarkingKeepsTheRowsAlreadyMarked) {
  // Rows are polled from row 1 on, so the first two polls let rows 1 and 2 be marked and the third
  // stops the run before row 3.
  Log().cancelFromCall = 3;
  std::mt19937 random(25);
  const Picture16 picture = contourtest::RandomPicture<uint16_t>(random, 21, 9, 1, 0, 32768);
  const int32_t levels[4] = {30, 90, 160, 250};
  SetLevels(levels);
  Picture16 after = Mark(picture);
  EXPECT_EQ(result_, -128);
  const Picture16 reference = contourtest::ReferenceMarking(picture, levels);
  EXPECT_TRUE(std::equal(after.Row(0), after.Row(3), reference.Row(0)));
  EXPECT_TRUE(std::equal(after.Row(3), after.Row(9), picture.Row(3)));
  // Three reports for two marked rows: the report for row 3 had gone out before its poll cancelled
  // the run.
  EXPECT_EQ(Log().progress.size(), 3u);
}

TEST_F(ProcessImage16Test, RefusedRowBufferEndsTheRunBeforeAnythingChanges) {
  std::mt19937 random(26);
  const Picture16 picture = contourtest::RandomPicture<uint16_t>(random, 10, 5, 3, 0, 32768);
  // Each of the first five allocations is refused in turn. Every time the run must return -108,
  // memFullErr, with the samples as loaded, so none may be written before those five have
  // succeeded.
  for (long n = 1; n <= 5; n++) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    // Loading comes before the fault is armed, so that the refusal falls inside the run and not in
    // the setup.
    Load(picture);
    TBFailAllocationAfter(n);
    result_ = ProcessImage16_48(image_, info_.get(), nullptr, settings_, 1);
    TBFailAllocationAfter(0);
    EXPECT_EQ(result_, -108);
    EXPECT_TRUE(Stored(picture) == picture);
  }
}

}  // namespace
