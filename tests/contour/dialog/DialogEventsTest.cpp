// The threshold dialog driven by event scripts: typing into the level
// fields, pressing and dragging arrows, the scroll bar's stops, a cancel
// before the histogram pass, and OK or Cancel with the caller's levels.
#include "tests/contour/dialog/DialogRig.h"

namespace {

using contourtest::Picture16;
using contourtest::Picture8;
using dialogtest::FieldLog;
using dialogtest::RGB;

class DialogEventsTest : public dialogtest::DialogRunTest {
 protected:
  // A picture with edges at every level, so every level marks something.
  static Picture8 Ramp(int16_t cols = 64, int16_t rows = 16) {
    Picture8 picture(cols, rows, 1, 0);
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < cols; c++) picture.At(r, c) = uint8_t((c * 255) / (cols - 1));
    return picture;
  }
  std::vector<int32_t> Levels() { return {Level(0), Level(1), Level(2), Level(3)}; }
  // The field texts the last time the dialog was idle.
  std::vector<std::string> LastFields() const {
    return FieldLog().empty() ? std::vector<std::string>{} : FieldLog().back();
  }
};

TEST_F(DialogEventsTest, TypedLevelsAreClampedToTheScaleAndAboveItTheFieldShowsTheTop) {
  struct Case {
    const char* typed;
    int32_t level;
    const char* shown;
  };
  const Case cases[] = {{"300", 255, "255"}, {"-5", 0, "-5"}, {"77", 77, "77"}, {"", 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetLevels(10, 20, 30, 40);
    // The first field's text is selected when the dialog opens, so typing
    // replaces it; backspace empties it for the empty case.
    Script(std::string(*c.typed ? std::string("type ") + c.typed : "key backspace") + "\nsnapshot $DIR/typed.png\n" +
           "key return\n");
    FieldLog().clear();
    Mark(Ramp(), 0);
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(Levels(), (std::vector<int32_t>{c.level, 20, 30, 40}));
    EXPECT_EQ(Slot(0), float(c.level));
    EXPECT_EQ(LastFields(), (std::vector<std::string>{c.shown, "20", "30", "40"}));
  }
}

TEST_F(DialogEventsTest, TabMovesThroughTheFieldsSoFourLevelsCanBeTyped) {
  SetLevels(1, 2, 3, 4);
  Script("type 10\nkey tab\ntype 20\nkey tab\ntype 30\nkey tab\ntype 40\nkey enter\n");
  Picture8 picture = Ramp();
  Picture8 marked = Mark(picture, 0);
  ASSERT_EQ(result_, 0);
  EXPECT_EQ(Levels(), (std::vector<int32_t>{10, 20, 30, 40}));
  const int16_t levels[4] = {10, 20, 30, 40};
  EXPECT_EQ(marked, contourtest::ReferenceMarking(picture, levels));
}

TEST_F(DialogEventsTest, APressInAnArrowStripTakesTheColumnAndHoldsItWithinTheScale) {
  struct Case {
    int16_t strip;  // item 11 to 14
    int dx;         // from the histogram's left edge
    int32_t level;
  };
  const Case cases[] = {{11, -8, 0}, {12, 300, 255}, {13, 0, 0}, {14, 255, 255}, {11, 128, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.strip << " at " << c.dx);
    SetLevels(50, 60, 70, 80);
    const Rect& strip = strips_[c.strip - kItemFirstArrowStrip];
    int x = hist_.left + c.dx;
    x = std::clamp(x, int(strip.left), int(strip.right) - 1);  // the press lands inside the strip
    Script("click " + std::to_string(x) + " " + std::to_string(strip.top + 2) + "\nkey return\n");
    Mark(Ramp(), 0);
    std::vector<int32_t> expected{50, 60, 70, 80};
    expected[size_t(c.strip - kItemFirstArrowStrip)] = c.level;
    EXPECT_EQ(Levels(), expected);
  }
}

TEST_F(DialogEventsTest, DraggingAnArrowMovesItsMarkAtOnceAndThePreviewOnlyOnRelease) {
  SetLevels(100, 0, 0, 0);
  const int y = strips_[0].top + 2;
  const std::string at100 = std::to_string(hist_.left + 100), at150 = std::to_string(hist_.left + 150),
                    at200 = std::to_string(hist_.left + 200), ys = std::to_string(y);
  Script("snapshot $DIR/before.png\npress " + at100 + " " + ys + "\nmove " + at150 + " " + ys +
         "\nsnapshot $DIR/during.png\nmove " + at200 + " " + ys + "\nrelease " + at200 + " " + ys +
         "\nsnapshot $DIR/after.png\nkey return\n");
  Mark(Ramp(64, 16), 0);
  ASSERT_EQ(result_, 0);
  EXPECT_EQ(Level(0), 200);
  testsupport::Picture before = Snapshot("before.png"), during = Snapshot("during.png"), after = Snapshot("after.png");
  // The ramp's brightnesses fill their columns of the histogram; 100, 150
  // and 200 are none of them, so a mark there is a black line on white.
  const int mid = (hist_.top + hist_.bottom) / 2;
  EXPECT_EQ(before.At(hist_.left + 100, mid), testsupport::kBlackPixel);
  EXPECT_EQ(during.At(hist_.left + 100, mid), testsupport::kWhitePixel) << "the mark leaves its old place";
  EXPECT_EQ(during.At(hist_.left + 150, mid), testsupport::kBlackPixel) << "and follows the mouse";
  EXPECT_EQ(during.At(hist_.left + 150, strips_[0].top), testsupport::kBlackPixel) << "so does the arrow";
  EXPECT_EQ(during.At(hist_.left + 100, strips_[0].top), testsupport::kWhitePixel);
  EXPECT_EQ(after.At(hist_.left + 200, mid), testsupport::kBlackPixel);
  // The preview waits: during the drag it is the one of level 100.
  const int width = preview_.right - preview_.left, height = preview_.bottom - preview_.top;
  int changedDuring = 0, changedAfter = 0;
  for (int py = 0; py < std::min(height, 16); py++)
    for (int px = 0; px < std::min(width, 64); px++) {
      changedDuring += PreviewAt(during, preview_, px, py) != PreviewAt(before, preview_, px, py);
      changedAfter += PreviewAt(after, preview_, px, py) != PreviewAt(before, preview_, px, py);
    }
  EXPECT_EQ(changedDuring, 0);
  EXPECT_GT(changedAfter, 0);
  // The ramp's first column at or above a level carries its contour.
  auto crossing = [](int level) {
    int c = 0;
    while ((c * 255) / 63 < level) c++;
    return c;
  };
  EXPECT_TRUE(Tinted(PreviewAt(before, preview_, crossing(100), 5)));
  EXPECT_FALSE(Tinted(PreviewAt(after, preview_, crossing(100), 5)));
  EXPECT_TRUE(Tinted(PreviewAt(after, preview_, crossing(200), 5)));
}

TEST_F(DialogEventsTest, TheScrollArrowStopsOneShortOfTheRangeWhileTheThumbReachesIt) {
  // Ten rows more than the preview holds; each row's brightness is its number.
  const int height = preview_.bottom - preview_.top;
  Picture8 picture(20, int16_t(height + 10), 1, 0);
  for (int r = 0; r < picture.rows; r++)
    for (int c = 0; c < picture.cols; c++) picture.At(r, c) = uint8_t(r);
  SetLevels(0, 0, 0, 0);
  const Rect bar = dialogtest::ItemRect(kItemVerticalBar);
  const int across = (bar.right - bar.left) / 2, downArrow = bar.bottom - bar.top - 3;
  std::string script;
  for (int i = 0; i < 12; i++)
    script += "press-item 20 " + std::to_string(across) + " " + std::to_string(downArrow) + "\nrelease-item 20 " +
              std::to_string(across) + " " + std::to_string(downArrow) + "\n";
  script += "snapshot $DIR/arrows.png\n";
  // The middle of the bar is the page above the thumb: back to 0. The thumb
  // then sits right below the up arrow; a click on it changes nothing, and
  // dragged past the end it gives the range.
  const std::string belowUpArrow = std::to_string(across) + " " + std::to_string((bar.right - bar.left) + 4);
  script += "click-item 20\n";
  script += "press-item 20 " + belowUpArrow + "\nrelease-item 20 " + belowUpArrow + "\nsnapshot $DIR/page.png\n";
  script += "press-item 20 " + belowUpArrow + "\nmove-item 20 " + std::to_string(across) + " 1000\nrelease-item 20 " +
            std::to_string(across) + " 1000\n";
  script += "snapshot $DIR/thumb.png\nkey return\n";
  Script(script);
  Mark(picture, 0);
  ASSERT_EQ(result_, 0);
  EXPECT_EQ(PreviewAt(Snapshot("arrows.png"), preview_, 1, 0), (RGB{9, 9, 9}));
  EXPECT_EQ(PreviewAt(Snapshot("page.png"), preview_, 1, 0), (RGB{0, 0, 0}));
  EXPECT_EQ(PreviewAt(Snapshot("thumb.png"), preview_, 1, 0), (RGB{10, 10, 10}));
}

TEST_F(DialogEventsTest, ACancelPendingBeforeTheHistogramPassClosesWithCancelBeforeAnythingIsDrawn) {
  SetLevels(10, 20, 30, 40);
  contourtest::Log().cancelFromCall = 1;
  Script("type 99\nkey return\n");
  TBSetCloseSnapshot(File("closing.png").c_str());
  Picture8 picture = Ramp();
  Picture8 stored = Mark(picture, 0);
  EXPECT_EQ(result_, userCanceledErr);
  EXPECT_EQ(contourtest::Log().abortCalls, 1);
  EXPECT_EQ(TBEventScriptRemaining(), 2) << "no modal step ran";
  EXPECT_EQ(stored, picture);
  EXPECT_EQ(Levels(), (std::vector<int32_t>{10, 20, 30, 40}));
  ASSERT_EQ(TBCloseSnapshotResult(), noErr);
  testsupport::Picture closing = Snapshot("closing.png");
  for (int y = 0; y < closing.height; y++)
    for (int x = 0; x < closing.width; x++) ASSERT_EQ(closing.At(x, y), testsupport::kWhitePixel) << x << "," << y;
}

TEST_F(DialogEventsTest, OKWithoutEditsHandsBackTheCallersLevelsEvenOutOfRangeAndCancelKeepsThemToo) {
  struct Case {
    const char* keys;
    int32_t result;
  };
  const Case cases[] = {{"key return\n", 0}, {"key enter\n", 0}, {"key escape\n", userCanceledErr},
                        {"key cmd-period\n", userCanceledErr}, {"click-item 2\n", userCanceledErr},
                        {"type 5\nclick-item 2\n", userCanceledErr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SetLevels(300, -5, 1000, 7);
    Script(c.keys);
    Picture8 picture = Ramp();
    Picture8 stored = Mark(picture, 0);
    EXPECT_EQ(result_, c.result);
    EXPECT_EQ(Levels(), (std::vector<int32_t>{300, -5, 1000, 7}));
    EXPECT_EQ(Slot(2), 1000.0f);
    if (c.result != 0) {
      EXPECT_EQ(stored, picture) << "a cancel leaves the image as it was";
    }
  }
  // The 16-bit dialog holds its levels in 32 bits.
  SetLevels(70000, -40000, 128, 3);
  Script("key return\n");
  Mark(Picture16(8, 8, 1, 1000), 0);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(Levels(), (std::vector<int32_t>{70000, -40000, 128, 3}));
}

}  // namespace
