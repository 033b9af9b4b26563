// Push buttons, check boxes and radio buttons: the part under a point and
// their drawing, pressed or inactive.
#include <algorithm>

#include "toolbox/gui/ControlsPrivate.h"

namespace {

constexpr RGBColor kBlack = {0, 0, 0};
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kDimmed = {0x8888, 0x8888, 0x8888};
constexpr int16_t kButtonCorner = 8;
constexpr int16_t kMarkSize = 12;
constexpr int16_t kMarkGap = 5;  // between the mark and the title

// The low three bits of the procID tell the kinds of button apart; higher bits are ignored.
int Variant(const OpaqueControlRef& c) { return c.procID & 7; }

void DrawTitle(const OpaqueControlRef& c, int16_t left, int16_t right, bool centred, const RGBColor& colour) {
  if (c.title.empty()) return;
  FontInfo fi;
  GetFontInfo(&fi);
  // The limit is applied before narrowing, so a very long title cannot turn into a negative count.
  int16_t n = int16_t(std::min<size_t>(c.title.size(), 255));
  int16_t w = TextWidth(c.title.data(), 0, n);
  int16_t x = centred ? int16_t(left + (right - left - w) / 2) : left;
  // This is the baseline that centres ascent and descent together: for bounds from 0 to 20, ascent
  // 12 and descent 4 it is 14, and the text covers 2 to 18.
  int16_t y = int16_t((c.bounds.top + c.bounds.bottom + fi.ascent - fi.descent) / 2);
  RGBForeColor(&colour);
  MoveTo(x, y);
  DrawText(c.title.data(), 0, n);
  RGBForeColor(&kBlack);
}

// The check box's square or the radio button's circle at the left, centred
// on the title's line.
Rect MarkRect(const OpaqueControlRef& c) {
  // Bounds from 10 to 30 give (40 - 12) / 2 = 14, so the mark runs from 14 to 26.
  int16_t top = int16_t((c.bounds.top + c.bounds.bottom - kMarkSize) / 2);
  return Rect{top, c.bounds.left, int16_t(top + kMarkSize), int16_t(c.bounds.left + kMarkSize)};
}

}  // namespace

namespace tb {

ControlPartCode ButtonPart(const OpaqueControlRef& c, Point pt) {
  if (!PtInRect(pt, &c.bounds)) return kControlNoPart;
  return Variant(c) == pushButProc ? kControlButtonPart : kControlCheckBoxPart;
}

void DrawButton(const OpaqueControlRef& c) {
  const bool pressed = c.hilite != kControlNoPart && IsActive(c);
  // White is only for a pressed push button, whose face is painted black below. Pressed check
  // boxes and radio buttons keep a black title, and an inactive button is dimmed whatever its
  // hilite.
  const RGBColor& titleColour = IsActive(c) ? (pressed && Variant(c) == pushButProc ? kWhite : kBlack) : kDimmed;
  RGBForeColor(&kBlack);
  RGBBackColor(&kWhite);
  if (Variant(c) == pushButProc) {
    EraseRect(&c.bounds);
    // The erase comes first, so the corners outside the rounded shape stay white.
    if (pressed) PaintRoundRect(&c.bounds, kButtonCorner, kButtonCorner);
    FrameRoundRect(&c.bounds, kButtonCorner, kButtonCorner);
    DrawTitle(c, c.bounds.left, c.bounds.right, true, titleColour);
    return;
  }
  EraseRect(&c.bounds);
  Rect mark = MarkRect(c);
  // Check boxes and radio buttons show a press by a thicker outline rather than by inverting.
  if (pressed) PenSize(2, 2);
  if (Variant(c) == radioButProc) {
    FrameOval(&mark);
    if (c.value) {
      Rect dot = mark;
      // Three pixels off each side of the 12-pixel mark leave a dot 6 across.
      InsetRect(&dot, 3, 3);
      PaintOval(&dot);
    }
  } else {
    FrameRect(&mark);
    if (c.value) {
      MoveTo(mark.left, mark.top);
      // LineTo draws its end point too, so the cross must stop one pixel short of the right and
      // bottom edges.
      LineTo(int16_t(mark.right - 1), int16_t(mark.bottom - 1));
      MoveTo(int16_t(mark.right - 1), mark.top);
      LineTo(mark.left, int16_t(mark.bottom - 1));
    }
  }
  // The pen size belongs to the port and would otherwise carry over into later drawing.
  PenSize(1, 1);
  DrawTitle(c, int16_t(mark.right + kMarkGap), c.bounds.right, false, titleColour);
}

}  // namespace tb
