// What the threshold dialog draws, read back from snapshots of the dialog
// opened by a marking run: the preview's tint and greys, the histogram's
// bars, empty columns and scale, the XOR marks and the arrows.
#include "tests/contour/dialog/DialogRig.h"

namespace {

using contourtest::Picture16;
using contourtest::Picture8;
using dialogtest::RGB;
using testsupport::kBlackPixel;
using testsupport::kWhitePixel;

constexpr RGB kMidGrey = {0x7F, 0x7F, 0x7F};

class DialogDrawingTest : public dialogtest::DialogRunTest {
 protected:
  // Opens the dialog on the picture, takes a snapshot once it has been
  // drawn, runs the rest of the script and closes with OK.
  template <typename Picture>
  testsupport::Picture Open(const Picture& picture, const std::string& more = "") {
    Script("snapshot $DIR/open.png\n" + more + "key return\n");
    Mark(picture, 0);
    EXPECT_EQ(result_, 0);
    return Snapshot("open.png");
  }
  RGB HistAt(const testsupport::Picture& p, int column, int y) const { return p.At(hist_.left + column, y); }
};

TEST_F(DialogDrawingTest, ContourPixelsAreTintedByTheirBrightnessAndTheOthersShownGrey) {
  struct Case {
    uint8_t spot, background;
    RGB spotShown, besideShown;
  };
  // Level 128 separates the spot from its background: the spot and the
  // pixels right of and below it are on the contour.
  const Case cases[] = {
      {200, 50, {220, 50, 50}, {145, 12, 12}},
      {0, 255, {120, 0, 0}, {247, 63, 63}},
      {255, 0, {247, 63, 63}, {120, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spot " << int(c.spot) << " on " << int(c.background));
    Picture8 picture(8, 8, 1, c.background);
    picture.At(3, 3) = c.spot;
    SetLevels(128, 0, 0, 0);
    testsupport::Picture shot = Open(picture);
    EXPECT_EQ(PreviewAt(shot, preview_, 3, 3), c.spotShown);
    EXPECT_EQ(PreviewAt(shot, preview_, 4, 3), c.besideShown);
    EXPECT_EQ(PreviewAt(shot, preview_, 3, 4), c.besideShown);
    EXPECT_EQ(PreviewAt(shot, preview_, 6, 6), (RGB{c.background, c.background, c.background}));
  }
}

TEST_F(DialogDrawingTest, SixteenBitSamplesAreShownOnTheEightBitScale) {
  struct Case {
    uint16_t sample;
    uint8_t grey;
  };
  const Case cases[] = {{32768, 255}, {32767, 255}, {256, 2}, {128, 1}, {127, 0}, {0, 0}};
  Picture16 picture(int16_t(std::size(cases)), 2, 1, 0);
  for (size_t i = 0; i < std::size(cases); i++) picture.At(0, int32_t(i)) = picture.At(1, int32_t(i)) = cases[i].sample;
  SetLevels(0, 0, 0, 0);
  testsupport::Picture shot = Open(picture);
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].sample);
    EXPECT_EQ(PreviewAt(shot, preview_, int(i), 1), (RGB{cases[i].grey, cases[i].grey, cases[i].grey}));
  }
}

TEST_F(DialogDrawingTest, ASmallImageFillsTheTopLeftOfThePreviewAndTheRestStaysMidGrey) {
  Picture8 picture(10, 10, 1, 90);
  SetLevels(0, 0, 0, 0);
  testsupport::Picture shot = Open(picture);
  EXPECT_EQ(PreviewAt(shot, preview_, 9, 9), (RGB{90, 90, 90}));
  EXPECT_EQ(PreviewAt(shot, preview_, 10, 0), kMidGrey);
  EXPECT_EQ(PreviewAt(shot, preview_, 0, 10), kMidGrey);
  const int width = preview_.right - preview_.left, height = preview_.bottom - preview_.top;
  EXPECT_EQ(PreviewAt(shot, preview_, width - 1, height - 1), kMidGrey);
  // The one-pixel frame around the preview, and no scroll bars beside it.
  EXPECT_EQ(shot.At(preview_.left - 1, preview_.top + 5), kBlackPixel);
  Rect vertical = dialogtest::ItemRect(kItemVerticalBar), horizontal = dialogtest::ItemRect(kItemHorizontalBar);
  for (int y = vertical.top; y < vertical.bottom; y++)
    for (int x = vertical.left; x < vertical.right; x++) ASSERT_EQ(shot.At(x, y), kWhitePixel) << x << "," << y;
  for (int y = horizontal.top; y < horizontal.bottom; y++)
    for (int x = horizontal.left; x < horizontal.right; x++) ASSERT_EQ(shot.At(x, y), kWhitePixel) << x << "," << y;
}

TEST_F(DialogDrawingTest, EveryColumnShowsAtLeastThePixelBelowTheAreaAndTheLargestCountReachesTheTop) {
  // 60 pixels of 100 and 20 of 180: no pixel of any other brightness.
  Picture8 picture(10, 8, 1, 100);
  for (int c = 0; c < 10; c++) picture.At(0, c) = picture.At(1, c) = 180;
  SetLevels(0, 0, 0, 0);
  testsupport::Picture shot = Open(picture);
  const int histH = hist_.bottom - hist_.top;
  EXPECT_EQ(HistAt(shot, 150, hist_.bottom), kBlackPixel) << "an empty column's single pixel, just below the area";
  EXPECT_EQ(HistAt(shot, 150, hist_.bottom - 1), kWhitePixel);
  EXPECT_EQ(HistAt(shot, 100, hist_.top), kBlackPixel) << "the largest count fills the height";
  EXPECT_EQ(HistAt(shot, 100, hist_.top - 1), kWhitePixel);
  // 20 of 60: a third of the height, truncated.
  const int h = int(20.0f * (1.0f / 60.0f) * float(histH));
  EXPECT_EQ(HistAt(shot, 180, hist_.bottom - h), kBlackPixel);
  EXPECT_EQ(HistAt(shot, 180, hist_.bottom - h - 1), kWhitePixel);
  // The cumulative curve, over the bars: nothing below 100 (the red lies on
  // the empty columns' pixel), three quarters from 100 on.
  const RGB red = {0xDD, 0x08, 0x06};
  EXPECT_EQ(HistAt(shot, 50, hist_.bottom), red);
  EXPECT_EQ(HistAt(shot, 150, hist_.bottom - int(60.0f * (1.0f / 80.0f) * float(histH))), red);
  EXPECT_EQ(HistAt(shot, 255, hist_.top), red);
}

TEST_F(DialogDrawingTest, EqualLevelsCancelTheirMarksWhileBothArrowsShow) {
  Picture8 picture(10, 10, 1, 10);
  SetLevels(50, 50, 200, 0);
  testsupport::Picture shot = Open(picture);
  const int y = (hist_.top + hist_.bottom) / 2;
  EXPECT_EQ(HistAt(shot, 50, y), kWhitePixel) << "two marks at 50 undo each other";
  EXPECT_EQ(HistAt(shot, 200, y), kBlackPixel);
  EXPECT_EQ(HistAt(shot, 0, y), kBlackPixel) << "level 4 at 0";
  EXPECT_EQ(HistAt(shot, 10, y), kBlackPixel) << "the bar of the image's one brightness";
  for (int k = 0; k < 2; k++) {
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(shot.At(hist_.left + 50, strips_[k].top), kBlackPixel) << "the arrow's apex";
    const int half = strips_[k].bottom - strips_[k].top - 1;
    EXPECT_EQ(shot.At(hist_.left + 50 - half, strips_[k].bottom - 1), kBlackPixel) << "its base";
    EXPECT_EQ(shot.At(hist_.left + 50 + half, strips_[k].bottom - 1), kBlackPixel);
    EXPECT_EQ(shot.At(hist_.left + 50, strips_[k].bottom - 3), kWhitePixel) << "an outline, not filled";
  }
  EXPECT_EQ(shot.At(hist_.left + 200, strips_[2].top), kBlackPixel);
  EXPECT_EQ(shot.At(hist_.left + 200, strips_[0].top), kWhitePixel);
}

TEST_F(DialogDrawingTest, TallerBarsStopAtTheTopAndShorterBarsNeverPassTheLargestCount) {
  // Counts 100, 80 and 40: after item 23 the scale is 66 and the first two
  // bars are cut at the top; item 24 then gives 99.
  Picture8 picture(22, 10, 1, 30);
  for (int r = 0; r < 10; r++)
    for (int c = 0; c < 18; c++) picture.At(r, c) = c < 10 ? 10 : 20;
  SetLevels(0, 0, 0, 0);
  const int histH = hist_.bottom - hist_.top;
  testsupport::Picture open = Open(picture, "click-item 23\nsnapshot $DIR/taller.png\nclick-item 24\nclick-item 24\n"
                                              "snapshot $DIR/back.png\n");
  testsupport::Picture taller = Snapshot("taller.png"), back = Snapshot("back.png");
  EXPECT_EQ(HistAt(open, 20, hist_.top), kWhitePixel);
  for (int column : {10, 20}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(HistAt(taller, column, hist_.top), kBlackPixel);
    EXPECT_EQ(HistAt(taller, column, hist_.top - 1), kWhitePixel);
  }
  const int h40 = int(40.0f * (1.0f / 66.0f) * float(histH));
  EXPECT_EQ(HistAt(taller, 30, hist_.bottom - h40), kBlackPixel);
  EXPECT_EQ(HistAt(taller, 30, hist_.bottom - h40 - 1), kWhitePixel);
  // 66 x 3 / 2 = 99, then 148 is held at 100: back to the opening's picture.
  for (int column : {10, 20, 30}) {
    SCOPED_TRACE(column);
    for (int y = hist_.top - 1; y <= hist_.bottom; y++)
      ASSERT_EQ(HistAt(back, column, y), HistAt(open, column, y)) << y;
  }
}

TEST_F(DialogDrawingTest, WithALargestCountBelowTwentyTallerBarsMakeThemShorterUntilShorterBarsRestoreThem) {
  Picture8 picture(10, 1, 1, 0);
  for (int c = 0; c < 10; c++) picture.At(0, c) = uint8_t(10 * c);  // ten columns of one pixel each
  SetLevels(0, 0, 0, 0);
  const int histH = hist_.bottom - hist_.top;
  testsupport::Picture open = Open(picture, "click-item 23\nsnapshot $DIR/taller.png\nclick-item 24\n"
                                              "snapshot $DIR/back.png\n");
  testsupport::Picture taller = Snapshot("taller.png"), back = Snapshot("back.png");
  EXPECT_EQ(HistAt(open, 40, hist_.top), kBlackPixel);
  const int h = int(1.0f * (1.0f / 20.0f) * float(histH));
  EXPECT_EQ(HistAt(taller, 40, hist_.bottom - h), kBlackPixel);
  EXPECT_EQ(HistAt(taller, 40, hist_.bottom - h - 1), kWhitePixel);
  EXPECT_EQ(HistAt(back, 40, hist_.top), kBlackPixel);
}

}  // namespace
