// QuickDraw's shapes: lines drawn with the pen, rectangles, rounded
// rectangles and ovals, framed, painted, erased, inverted or filled.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "toolbox/gui/QDPrivate.h"

namespace {

constexpr Pattern kSolid = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// Patterns are anchored to the port's coordinates and not to the shape, so neighbouring fills line
// up. The high bit is the leftmost pixel: x = 10 gives column 2, a shift of 5. The masks also
// continue the tiling for negative coordinates, with x = -1 giving column 7.
bool PatternBit(const Pattern& pat, int x, int y) { return (pat.pat[y & 7] >> (7 - (x & 7))) & 1; }

void PenPixel(GrafPtr port, uint8_t* p, bool bit, int16_t mode) {
  switch (mode & 3) {
    case patCopy & 3:  // copy; notPatCopy swaps the colours
      // Copy writes every pixel, set bits in the foreground and clear bits in the background. With
      // notPatCopy the comparison turns round, so a set bit gets the background.
      tb::StoreRGB(p, bit == (mode != notPatCopy) ? port->fg : port->bg);
      break;
    case patOr & 3:
      if (bit) tb::StoreRGB(p, port->fg);
      break;
    case patXor & 3:
      if (bit) tb::InvertRGB(p);
      break;
    default:  // bic: set bits clear to the background
      if (bit) tb::StoreRGB(p, port->bg);
      break;
  }
}

// The pen's rectangle at one point of a line, drawn once per pixel.
void PenAt(GrafPtr port, int x, int y) {
  const Point size = port->pen.pnSize;
  if (size.h <= 0 || size.v <= 0) return;
  // The pen hangs below and to the right of its location. The sums are made as int and clamped, so
  // a pen 10 wide at 32760 ends at 32767 instead of wrapping to a negative edge.
  Rect r{int16_t(std::clamp(y, -32768, 32767)), int16_t(std::clamp(x, -32768, 32767)),
         int16_t(std::clamp(y + size.v, -32768, 32767)), int16_t(std::clamp(x + size.h, -32768, 32767))};
  Rect clipped;
  if (tb::Intersect(r, tb::DrawableRect(port), &clipped)) tb::PenFill(port, clipped, port->pen.pnMode, port->pen.pnPat);
}

// The inner span [left, right) of row y of a rounded rectangle r, whose corners
// are quarters of an ovalW by ovalH ellipse.
bool RoundSpan(const Rect& r, int ovalW, int ovalH, int y, int* left, int* right) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0 || y < r.top || y >= r.bottom) return false;
  // The corners are limited to half the shape, so an oval larger than the rectangle cannot make
  // them overlap.
  double rw = std::min(ovalW, w) / 2.0, rh = std::min(ovalH, h) / 2.0;
  double centre = (y - r.top) + 0.5;
  double dy = 0;
  // dy is how far the row's middle lies beyond the centre of the corner's ellipse, above or below.
  // It stays 0 in the straight part between the corners, where the inset is 0 too.
  if (centre < rh) dy = rh - centre;
  if (centre > h - rh) dy = centre - (h - rh);
  int inset = 0;
  // For 8 by 8 corners both radii are 4. Row 0 has dy = 3.5 and an inset of 4 - 4 * 0.484, rounded
  // to 2; row 1 has dy = 2.5 and an inset of 1. The max keeps rounding errors from giving sqrt a
  // negative number.
  if (dy > 0 && rh > 0) inset = int(std::lround(rw - rw * std::sqrt(std::max(0.0, 1.0 - (dy / rh) * (dy / rh)))));
  *left = r.left + inset;
  *right = r.right - inset;
  return *left < *right;
}

void FillRound(const Rect* r, int ovalW, int ovalH, bool erase, int16_t mode, const Pattern& pat) {
  GrafPtr port = tb::CurrentPort();
  if (!port) return;
  for (int y = r->top; y < r->bottom; ++y) {
    int l, rt;
    if (!RoundSpan(*r, ovalW, ovalH, y, &l, &rt)) continue;
    if (erase) {
      Rect row{int16_t(y), int16_t(l), int16_t(y + 1), int16_t(rt)};
      Rect clipped;
      // BackgroundFill does no clipping, so the row is clipped here, while PenSpan below clips for
      // itself.
      if (tb::Intersect(row, tb::DrawableRect(port), &clipped)) tb::BackgroundFill(port, clipped);
    } else {
      tb::PenSpan(port, y, l, rt, mode, pat);
    }
  }
  tb::NoteDrawn();
}

// The outline of a rounded shape, the pen's width wide: each pixel of the
// shape that is not in the shape inset by the pen.
void FrameRound(const Rect* r, int ovalW, int ovalH) {
  GrafPtr port = tb::CurrentPort();
  if (!port) return;
  const Point pen = port->pen.pnSize;
  if (pen.h <= 0 || pen.v <= 0) return;
  Rect inner{int16_t(r->top + pen.v), int16_t(r->left + pen.h), int16_t(r->bottom - pen.v), int16_t(r->right - pen.h)};
  // The inner corners shrink by the pen on both sides, which keeps the outline even round the
  // curve: corners of 8 with a pen of 1 leave inner corners of 6.
  int innerW = std::max(0, ovalW - 2 * pen.h), innerH = std::max(0, ovalH - 2 * pen.v);
  for (int y = r->top; y < r->bottom; ++y) {
    int l, rt;
    if (!RoundSpan(*r, ovalW, ovalH, y, &l, &rt)) continue;
    int il, ir;
    // A row that crosses the hole is drawn as a left and a right piece. Rows above or below it,
    // and all rows of a shape too small to have a hole, are drawn whole. No pixel is drawn twice,
    // which matters for an XOR pen.
    if (RoundSpan(inner, innerW, innerH, y, &il, &ir)) {
      tb::PenSpan(port, y, l, il, port->pen.pnMode, port->pen.pnPat);
      tb::PenSpan(port, y, ir, rt, port->pen.pnMode, port->pen.pnPat);
    } else {
      tb::PenSpan(port, y, l, rt, port->pen.pnMode, port->pen.pnPat);
    }
  }
  tb::NoteDrawn();
}

}  // namespace

namespace tb {

void PenFill(GrafPtr port, const Rect& r, int16_t mode, const Pattern& pat) {
  for (int y = r.top; y < r.bottom; ++y) {
    // The address is worked out once per row and then stepped, with no bounds check, so a
    // rectangle reaching outside the port's pixels would write to other memory.
    uint8_t* p = PixelAt(port->pixMap, r.left, y);
    for (int x = r.left; x < r.right; ++x, p += kBytesPerPixel) PenPixel(port, p, PatternBit(pat, x, y), mode);
  }
}

void BackgroundFill(GrafPtr port, const Rect& r) {
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* p = PixelAt(port->pixMap, r.left, y);
    for (int x = r.left; x < r.right; ++x, p += kBytesPerPixel) StoreRGB(p, port->bg);
  }
}

void PenSpan(GrafPtr port, int y, int left, int right, int16_t mode, const Pattern& pat) {
  // FrameRound may pass an empty piece when the inner and outer edges meet; it draws nothing.
  if (left >= right) return;
  Rect row{int16_t(y), int16_t(left), int16_t(y + 1), int16_t(right)};
  Rect clipped;
  if (Intersect(row, DrawableRect(port), &clipped)) PenFill(port, clipped, mode, pat);
}

}  // namespace tb

extern "C" {

void LineTo(int16_t h, int16_t v) {
  GrafPtr port = tb::CurrentPort();
  if (!port) return;
  int x0 = port->pen.pnLoc.h, y0 = port->pen.pnLoc.v;
  // The pen moves even if the line is clipped away or the pen has no size, so a chain of LineTo
  // calls keeps its path. The old location has to be read first.
  port->pen.pnLoc = Point{v, h};
  const Point size = port->pen.pnSize;
  // Straight lines are one rectangle, so an XOR pen wider than a pixel
  // inverts each pixel once.
  if (x0 == h || y0 == v) {
    // Adding the pen size to the larger coordinate includes both end points: from 10 to 20 with a
    // pen of 1 the rectangle runs from 10 to 21, which is 11 pixels.
    Rect r{int16_t(std::min<int>(y0, v)), int16_t(std::min<int>(x0, h)),
           int16_t(std::clamp(std::max<int>(y0, v) + size.v, -32768, 32767)),
           int16_t(std::clamp(std::max<int>(x0, h) + size.h, -32768, 32767))};
    Rect clipped;
    if (size.h > 0 && size.v > 0 && tb::Intersect(r, tb::DrawableRect(port), &clipped))
      tb::PenFill(port, clipped, port->pen.pnMode, port->pen.pnPat);
    tb::NoteDrawn();
    return;
  }
  // Bresenham, both end points included.
  int dx = std::abs(h - x0), sx = x0 < h ? 1 : -1;
  // dy is kept negative, so err holds the balance between the two directions in a single sum.
  int dy = -std::abs(v - y0), sy = y0 < v ? 1 : -1;
  int err = dx + dy;
  for (int x = x0, y = y0;;) {
    PenAt(port, x, y);
    // The test comes after drawing and before stepping, so the last point is drawn and a step
    // never goes past it.
    if (x == h && y == v) break;
    // Both tests use the same doubled error, so one pass may step in x and y together. From (0, 0)
    // to (4, 2) the points are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  tb::NoteDrawn();
}

void FrameRect(const Rect* r) {
  GrafPtr port = tb::CurrentPort();
  if (!port || tb::IsEmpty(*r)) return;
  const Point pen = port->pen.pnSize;
  if (pen.h <= 0 || pen.v <= 0) return;
  // Four bands that never overlap, so an XOR frame inverts each pixel once.
  int16_t innerTop = int16_t(std::min<int>(r->top + pen.v, r->bottom));
  // The limits keep the bands apart when the pen is thicker than the shape. With a height of 6 and
  // a pen of 4, the top band takes 4 rows, the bottom band the other 2, and the side bands are
  // empty.
  int16_t innerBottom = int16_t(std::max<int>(r->bottom - pen.v, innerTop));
  int16_t innerLeft = int16_t(std::min<int>(r->left + pen.h, r->right));
  int16_t innerRight = int16_t(std::max<int>(r->right - pen.h, innerLeft));
  const Rect bands[4] = {{r->top, r->left, innerTop, r->right},
                         {innerBottom, r->left, r->bottom, r->right},
                         {innerTop, r->left, innerBottom, innerLeft},
                         {innerTop, innerRight, innerBottom, r->right}};
  Rect drawable = tb::DrawableRect(port);
  for (const Rect& band : bands) {
    Rect clipped;
    if (tb::Intersect(band, drawable, &clipped)) tb::PenFill(port, clipped, port->pen.pnMode, port->pen.pnPat);
  }
  tb::NoteDrawn();
}

void PaintRect(const Rect* r) {
  GrafPtr port = tb::CurrentPort();
  Rect clipped;
  if (port && tb::Intersect(*r, tb::DrawableRect(port), &clipped))
    tb::PenFill(port, clipped, port->pen.pnMode, port->pen.pnPat);
  tb::NoteDrawn();
}

void EraseRect(const Rect* r) {
  GrafPtr port = tb::CurrentPort();
  Rect clipped;
  if (port && tb::Intersect(*r, tb::DrawableRect(port), &clipped)) tb::BackgroundFill(port, clipped);
  tb::NoteDrawn();
}

void InvertRect(const Rect* r) {
  GrafPtr port = tb::CurrentPort();
  Rect clipped;
  // The pen's own mode and pattern are not used. Each colour byte is complemented, so inverting
  // the same rectangle again restores it.
  if (port && tb::Intersect(*r, tb::DrawableRect(port), &clipped)) tb::PenFill(port, clipped, patXor, kSolid);
  tb::NoteDrawn();
}

void FillRect(const Rect* r, const Pattern* pat) {
  GrafPtr port = tb::CurrentPort();
  Rect clipped;
  // Copy mode also paints the pattern's clear bits, in the background colour, so nothing
  // underneath shows through.
  if (port && tb::Intersect(*r, tb::DrawableRect(port), &clipped)) tb::PenFill(port, clipped, patCopy, *pat);
  tb::NoteDrawn();
}

void FrameRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight) { FrameRound(r, ovalWidth, ovalHeight); }

void PaintRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight) {
  GrafPtr port = tb::CurrentPort();
  // FillRound checks the port as well, but the pen is read here for the arguments, before that
  // check.
  if (port) FillRound(r, ovalWidth, ovalHeight, false, port->pen.pnMode, port->pen.pnPat);
}

void EraseRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight) {
  // With erase set, FillRound uses only the background colour; the mode and pattern passed here
  // are placeholders.
  FillRound(r, ovalWidth, ovalHeight, true, patCopy, kSolid);
}

// Corners as large as the whole rectangle leave no straight sides, which makes the rounded
// rectangle an ellipse.
void FrameOval(const Rect* r) { FrameRound(r, r->right - r->left, r->bottom - r->top); }

void PaintOval(const Rect* r) {
  GrafPtr port = tb::CurrentPort();
  if (port) FillRound(r, r->right - r->left, r->bottom - r->top, false, port->pen.pnMode, port->pen.pnPat);
}

}  // extern "C"
