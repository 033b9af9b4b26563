// QuickDraw's pixels: lines with both end points, XOR that undoes itself,
// frames against paint, colours, clipping, text, graphics worlds and block
// copies into a window.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/GuiFixtures.h"
#include "toolbox/core/Memory.h"
#include "toolbox/gui/QuickDraw.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/gui/Windows.h"

namespace {

using testsupport::kBlackPixel;
using testsupport::kWhitePixel;
using testsupport::P;
using testsupport::PixelOf;
using testsupport::RGB;

constexpr RGBColor kBlack = {0, 0, 0};
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr int kWidth = 20;
constexpr int kHeight = 16;

// A white world, current, with a black pen.
class DrawingTest : public ::testing::Test {
 protected:
  // The live block count is read before the world is made, so that TearDown can compare it once
  // the world is gone. SetGWorld replaces the current port and device, so both are saved first.
  void SetUp() override {
    liveBlocks_ = TBLiveBlockCount();
    GetGWorld(&savedPort_, &savedDevice_);
    // A Rect lists top, left, bottom, right, so the height comes before the width.
    Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    RGBForeColor(&kBlack);
    RGBBackColor(&kWhite);
    // Erasing paints with the back colour, so it has to follow RGBBackColor. The tests rely on
    // every pixel starting white.
    EraseRect(&bounds);
  }
  // The saved port goes back before the world is disposed, so the current port does not refer to a
  // world that is gone. The block count is compared last, after the world has been given back.
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    DisposeGWorld(world_);
    TBFailAllocationAfter(0);
    EXPECT_EQ(TBLiveBlockCount(), liveBlocks_) << "a block was left behind";
  }

  // Scans row by row, so the (x, y) pairs come out ordered by y and then by x. Expected lists need
  // that same order, whichever way the line was drawn.
  std::vector<std::pair<int, int>> BlackPixels() const {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (PixelOf(world_, x, y) == kBlackPixel) out.push_back({x, y});
    return out;
  }

  // Row by row as well, so pixel (x, y) stands at index y * kWidth + x: (5, 8) is at 8 * 20 + 5 =
  // 165.
  std::vector<RGB> AllPixels() const {
    std::vector<RGB> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out.push_back(PixelOf(world_, x, y));
    return out;
  }

  GWorldPtr world_ = nullptr;

 private:
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  long liveBlocks_ = 0;
};

TEST_F(DrawingTest, LinesColourBothEndPoints) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;  // in row order
  };
  // Both directions and both diagonals are covered. The line from (6, 3) to (2, 3) is still listed
  // from x = 2, because BlackPixels reports by position and not by drawing order. A line to its
  // own starting point colours one pixel.
  const Case cases[] = {
      {3, 4, 3, 4, {{3, 4}}},
      {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {7, 1, 7, 3, {{7, 1}, {7, 2}, {7, 3}}},
      {6, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {4, 1, 1, 4, {{4, 1}, {3, 2}, {2, 3}, {1, 4}}},
  };
  Rect all{0, 0, kHeight, kWidth};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ") to (" << c.x1 << "," << c.y1 << ")");
    // All cases share one world, so the previous line has to be wiped before the next is compared.
    EraseRect(&all);
    MoveTo(int16_t(c.x0), int16_t(c.y0));
    LineTo(int16_t(c.x1), int16_t(c.y1));
    EXPECT_EQ(BlackPixels(), c.pixels);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, c.x1);
    EXPECT_EQ(pen.v, c.y1);
  }
}

TEST_F(DrawingTest, AnXorLineInvertsUnderTheBlackPenAndTwiceLeavesThePixelsAsTheyWere) {
  // Columns of different colours, so that inverting cannot pass for doing
  // nothing.
  for (int x = 0; x < kWidth; ++x) {
    // The largest x is 19, giving 57000 for red and 65535 - 38000 = 27535 for green, so neither
    // wraps in 16 bits. Column 5 gets red 0x3A98 and green 0xD8EF, drawn as 0x3A and 0xD8.
    RGBColor c{uint16_t(x * 3000), uint16_t(0xFFFF - x * 2000), 0x1234};
    RGBForeColor(&c);
    MoveTo(int16_t(x), 0);
    LineTo(int16_t(x), kHeight - 1);
  }
  const std::vector<RGB> before = AllPixels();

  RGBForeColor(&kBlack);
  PenMode(patXor);
  // Drawn upwards from row 15 to row 2, so row 1 is the first pixel past the end. In column 5 the
  // bytes 0x3A, 0xD8, 0x12 turn into 0xC5, 0x27, 0xED.
  MoveTo(5, 15);
  LineTo(5, 2);
  const RGB was = before[8 * kWidth + 5];
  EXPECT_EQ(PixelOf(world_, 5, 8), (RGB{uint8_t(~was.r), uint8_t(~was.g), uint8_t(~was.b)}));
  EXPECT_EQ(PixelOf(world_, 5, 2), (RGB{uint8_t(~before[2 * kWidth + 5].r), uint8_t(~before[2 * kWidth + 5].g),
                                        uint8_t(~before[2 * kWidth + 5].b)}));
  EXPECT_EQ(PixelOf(world_, 5, 1), before[1 * kWidth + 5]) << "the line stops at its end point";
  // LineTo left the pen at (5, 2), so it must go back to the start for the second line to cover
  // exactly the same pixels.
  MoveTo(5, 15);
  LineTo(5, 2);
  PenMode(patCopy);
  EXPECT_EQ(AllPixels(), before);
}

TEST_F(DrawingTest, FrameColoursTheEdgeRowsAndColumnsWhilePaintFillsTheRectangle) {
  Rect r{2, 3, 6, 8};  // rows 2 to 5, columns 3 to 7
  FrameRect(&r);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool inside = y >= 2 && y < 6 && x >= 3 && x < 8;
      // The rectangle's bottom and right are exclusive, so the last row is 5 and the last column
      // is 7, not 6 and 8.
      bool edge = inside && (y == 2 || y == 5 || x == 3 || x == 7);
      ASSERT_EQ(PixelOf(world_, x, y), edge ? kBlackPixel : kWhitePixel) << x << "," << y;
    }
  PaintRect(&r);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool inside = y >= 2 && y < 6 && x >= 3 && x < 8;
      ASSERT_EQ(PixelOf(world_, x, y), inside ? kBlackPixel : kWhitePixel) << x << "," << y;
    }
  // Erase must cover the same pixels as paint: one left black would show up in BlackPixels.
  EraseRect(&r);
  EXPECT_TRUE(BlackPixels().empty());
}

TEST_F(DrawingTest, AnXorFrameWithAWidePenInvertsEachPixelOnce) {
  Rect r{1, 1, 9, 12};  // 11 wide, 8 high
  // Three wide and two high, so the side bands take columns 1 to 3 and 9 to 11, the top and bottom
  // bands rows 1 to 2 and 7 to 8.
  PenSize(3, 2);
  PenMode(patXor);
  FrameRect(&r);
  EXPECT_EQ(PixelOf(world_, 1, 1), kBlackPixel);
  EXPECT_EQ(PixelOf(world_, 3, 4), kBlackPixel);
  EXPECT_EQ(PixelOf(world_, 11, 8), kBlackPixel);
  EXPECT_EQ(PixelOf(world_, 4, 3), kWhitePixel);
  EXPECT_EQ(PixelOf(world_, 8, 6), kWhitePixel);
  // The untouched middle is columns 4 to 8 and rows 3 to 6, so 88 - 20 = 68 pixels turn black.
  // Where the bands meet, a frame drawn as four overlapping strips would invert the corners twice,
  // turn them white again and lower the count.
  EXPECT_EQ(BlackPixels().size(), size_t(11 * 8 - 5 * 4));
}

TEST_F(DrawingTest, ColoursAreDrawnAsTheHighBytesOfTheirComponents) {
  RGBColor red{0xDD6B, 0x08C2, 0x06A2};
  RGBColor grey{0x7FFF, 0x7FFF, 0x7FFF};
  RGBForeColor(&red);
  RGBBackColor(&grey);
  Rect a{0, 0, 2, 2}, b{4, 4, 6, 6};
  PaintRect(&a);
  EraseRect(&b);
  EXPECT_EQ(PixelOf(world_, 1, 1), (RGB{0xDD, 0x08, 0x06}));
  EXPECT_EQ(PixelOf(world_, 5, 5), (RGB{0x7F, 0x7F, 0x7F}));
  RGBColor got;
  GetForeColor(&got);
  // The port keeps the full 16-bit component, although only its high byte 0xDD reaches the pixels.
  EXPECT_EQ(got.red, 0xDD6B);
}

TEST_F(DrawingTest, DrawingStaysInsideTheClipAndThePort) {
  Rect clip{4, 4, 8, 10};
  ClipRect(&clip);
  Rect huge{-100, -100, 200, 200};
  PaintRect(&huge);
  // Row 12 lies below the clip, whose last row is 7, so this line must leave no mark. It also runs
  // past both sides of the port.
  MoveTo(-50, 12);
  LineTo(300, 12);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(PixelOf(world_, x, y) == kBlackPixel, bool(PtInRect(Point{int16_t(y), int16_t(x)}, &clip)))
          << x << "," << y;

  // GetClip fills a region that the caller has made, so the caller also disposes of it.
  RgnHandle saved = NewRgn();
  GetClip(saved);
  Rect got;
  GetRegionBounds(saved, &got);
  EXPECT_TRUE(EqualRect(&got, &clip));
  DisposeRgn(saved);
}

TEST_F(DrawingTest, AWorldHoldsAlphaRedGreenBlueBytesAtItsRowStride) {
  RGBColor colour{0x1100, 0x2200, 0x3300};
  RGBForeColor(&colour);
  MoveTo(2, 3);
  LineTo(2, 3);
  // The base address is read only while the pixels are locked, since an unlocked pixel map may be
  // moved.
  PixMapHandle pm = GetGWorldPixMap(world_);
  ASSERT_TRUE(LockPixels(pm));
  long rowBytes = GetPixRowBytes(pm);
  EXPECT_GE(rowBytes, kWidth * 4);
  // Row 3, pixel 2, at four bytes a pixel. The step between rows has to be rowBytes, which may be
  // more than the 80 bytes that 20 pixels need. The alpha byte p[0] is not checked.
  const auto* p = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm)) + 3 * rowBytes + 2 * 4;
  EXPECT_EQ(p[1], 0x11);
  EXPECT_EQ(p[2], 0x22);
  EXPECT_EQ(p[3], 0x33);
  UnlockPixels(pm);
}

TEST_F(DrawingTest, TextMovesThePenByItsWidthAndInksAboveTheBaseline) {
  ConstStr255Param text = P("\x03W8W");
  MoveTo(1, 13);
  DrawString(text);
  Point pen;
  GetPen(&pen);
  EXPECT_GT(StringWidth(text), 0);
  EXPECT_EQ(pen.h, 1 + StringWidth(text));
  FontInfo fi;
  GetFontInfo(&fi);
  EXPECT_GT(fi.ascent, 0);
  // The text starts at x = 1 with its baseline at 13, so rows 0 to 13 are searched. Text is
  // blended, so a pixel counts as ink once its red is below half, and not only when it is fully
  // black.
  bool inked = false;
  for (int y = 0; y < 14; ++y)
    for (int x = 1; x < kWidth; ++x) inked = inked || PixelOf(world_, x, y).r < 128;
  EXPECT_TRUE(inked);
  // Black ink on white blends every channel alike: no colour fringes.
  for (const RGB& px : AllPixels()) {
    EXPECT_EQ(px.r, px.g);
    EXPECT_EQ(px.g, px.b);
  }
}

TEST(GWorlds, AreRefusedForOtherDepthsEmptyBoundsAndShortMemory) {
  GWorldPtr world = nullptr;
  Rect bounds{0, 0, 4, 4}, empty{0, 0, 0, 4};
  EXPECT_EQ(NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(world, nullptr);
  EXPECT_EQ(NewGWorld(&world, 32, &empty, nullptr, nullptr, 0), paramErr);
  // Counted before the failure is set up and compared after it is switched off: a world refused
  // halfway must give back whatever it had already allocated.
  long live = TBLiveBlockCount();
  TBFailAllocationAfter(1);
  EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), memFullErr);
  EXPECT_EQ(world, nullptr);
  TBFailAllocationAfter(0);
  EXPECT_EQ(TBLiveBlockCount(), live);
}

TEST(CopyBitsToWindow, PlacesTheWorldAtTheDestinationRectangleAndCutsItAtTheEdge) {
  testsupport::HeadlessScreen screen;
  Rect wbounds{100, 100, 140, 160};  // 60 wide, 40 high
  WindowRef window = NewCWindow(nullptr, &wbounds, P("\x01W"), true, documentProc, kFirstWindowOfClass, false, nullptr);
  ASSERT_NE(window, nullptr);
  GWorldPtr world;
  Rect source{0, 0, 10, 12};
  ASSERT_EQ(NewGWorld(&world, 32, &source, nullptr, nullptr, 0), noErr);
  PixMapHandle pm = GetGWorldPixMap(world);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      // Each pixel encodes its own source position, red as x * 10 and green as y * 10, so a copied
      // pixel tells where it came from. The largest value is 110, which fits a byte.
      auto* p = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm)) + y * GetPixRowBytes(pm) + x * 4;
      p[1] = uint8_t(x * 10);
      p[2] = uint8_t(y * 10);
      p[3] = 7;
    }

  CGrafPtr port = GetWindowPort(window);
  SetPort(port);
  // Columns 20 to 31 and rows 5 to 14, the same 12 by 10 size as the source, so nothing is scaled.
  // Window pixel (31, 14) comes from source (11, 9) and so holds 110 and 90. The three white
  // pixels lie just outside the target.
  Rect target{5, 20, 15, 32};
  CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(port), &source, &target, srcCopy, nullptr);
  EXPECT_EQ(PixelOf(port, 20, 5), (RGB{0, 0, 7}));
  EXPECT_EQ(PixelOf(port, 31, 14), (RGB{110, 90, 7}));
  EXPECT_EQ(PixelOf(port, 19, 5), kWhitePixel);
  EXPECT_EQ(PixelOf(port, 32, 14), kWhitePixel);
  EXPECT_EQ(PixelOf(port, 31, 15), kWhitePixel);

  // The target's columns are 54 to 65, but the window ends at 59. That column shows source column
  // 5, so red is 50: the copy is cut off and not squeezed to fit.
  Rect edge{20, 54, 30, 66};  // half of it past the right edge
  CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(port), &source, &edge, srcCopy, nullptr);
  EXPECT_EQ(PixelOf(port, 59, 20), (RGB{50, 0, 7}));

  DisposeGWorld(world);
  DisposeWindow(window);
}

}  // namespace
