// The standard scroll bar: where its arrows, track and thumb lie, which part
// is under a point, the value for a thumb position, and its drawing.
#include <algorithm>

#include "toolbox/gui/ControlsPrivate.h"

namespace {

constexpr RGBColor kBlack = {0, 0, 0};
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kTrack = {0xBBBB, 0xBBBB, 0xBBBB};
constexpr RGBColor kThumb = {0xEEEE, 0xEEEE, 0xEEEE};

// Along the bar: a rectangle from `from` to `to` across its whole thickness.
Rect Span(const Rect& b, bool vertical, int from, int to) {
  if (vertical) return Rect{int16_t(from), b.left, int16_t(to), b.right};
  return Rect{b.top, int16_t(from), b.bottom, int16_t(to)};
}

// Reads travel and thumbLength, so the layout must have those filled in before this is called. A
// travel of 0 is accepted: the thumb then fills the track and cannot move.
bool HasThumb(const OpaqueControlRef& c, const tb::ScrollBarLayout& l) {
  return c.maximum > c.minimum && tb::IsActive(c) && l.travel >= 0 && l.thumbLength > 0;
}

// A triangle pointing away from the bar's middle, drawn in the arrow's box.
void DrawArrow(const Rect& box, bool vertical, bool towardsStart, bool pressed) {
  RGBForeColor(&kBlack);
  FrameRect(&box);
  Rect inner = box;
  InsetRect(&inner, 1, 1);
  // EraseRect fills with the background colour, so a pressed arrow is made by swapping the two
  // colours: a white triangle on black.
  RGBBackColor(pressed ? &kBlack : &kWhite);
  EraseRect(&inner);
  RGBBackColor(&kWhite);
  RGBForeColor(pressed ? &kWhite : &kBlack);
  int w = box.right - box.left, h = box.bottom - box.top;
  int size = std::max(1, std::min(w, h) / 4);
  int cx = box.left + w / 2, cy = box.top + h / 2;
  for (int i = 0; i < size; ++i) {
    int along = towardsStart ? -size / 2 + i : size / 2 - i;
    if (vertical) {
      MoveTo(int16_t(cx - i), int16_t(cy + along));
      LineTo(int16_t(cx + i), int16_t(cy + along));
    } else {
      MoveTo(int16_t(cx + along), int16_t(cy - i));
      LineTo(int16_t(cx + along), int16_t(cy + i));
    }
  }
  RGBForeColor(&kBlack);
}

}  // namespace

namespace tb {

// Takes the value as a parameter instead of reading c.value, so the thumb can be laid out for a
// value the control does not hold.
ScrollBarLayout LayoutScrollBar(const OpaqueControlRef& c, int value) {
  const Rect& b = c.bounds;
  ScrollBarLayout l{};
  // A square bar counts as horizontal.
  l.vertical = (b.bottom - b.top) > (b.right - b.left);
  int start = l.vertical ? b.top : b.left, end = l.vertical ? b.bottom : b.right;
  int thickness = l.vertical ? b.right - b.left : b.bottom - b.top;
  int length = end - start;
  // A bar too short for two full arrows gives each arrow half of it.
  int arrow = std::min(thickness, length / 2);
  l.up = Span(b, l.vertical, start, start + arrow);
  l.down = Span(b, l.vertical, end - arrow, end);
  l.track = Span(b, l.vertical, start + arrow, end - arrow);
  l.trackStart = start + arrow;
  // A bar 16 thick and 200 long has arrows of 16, a track of 168, a thumb of 16 and a travel of
  // 152. At length 40 the track is only 8, so the thumb shrinks to 8 and the travel is 0.
  int trackLength = length - 2 * arrow;
  l.thumbLength = std::min(thickness, trackLength);
  l.travel = trackLength - l.thumbLength;
  l.thumb = Rect{0, 0, 0, 0};
  if (HasThumb(c, l)) {
    // Scales the value to pixels, rounded to the nearest by adding half the divisor; the 2LL keeps
    // the product in 64 bits. With travel 152, value 50 of 0 to 100 gives (2 * 50 * 152 + 100) /
    // 200 = 76.
    int range = c.maximum - c.minimum;
    int offset =
        int((2LL * (std::clamp<int>(value, c.minimum, c.maximum) - c.minimum) * l.travel + range) / (2 * range));
    l.thumb = Span(b, l.vertical, l.trackStart + offset, l.trackStart + offset + l.thumbLength);
  }
  return l;
}

// The reverse of the layout's scaling: offset is the thumb's distance in pixels from trackStart.
// With travel 152 and a range of 0 to 100, offset 76 gives (2 * 76 * 100 + 152) / 304 = 50.
int16_t ScrollBarValueAt(const OpaqueControlRef& c, int offset) {
  ScrollBarLayout l = LayoutScrollBar(c, c.value);
  int range = c.maximum - c.minimum;
  // Keeps the current value when the thumb cannot move, which also avoids dividing by a zero
  // travel.
  if (l.travel <= 0 || range <= 0) return c.value;
  offset = std::clamp(offset, 0, l.travel);
  return int16_t(c.minimum + (2LL * offset * range + l.travel) / (2 * l.travel));
}

ControlPartCode ScrollBarPart(const OpaqueControlRef& c, Point pt) {
  if (!PtInRect(pt, &c.bounds) || c.maximum <= c.minimum) return kControlNoPart;
  ScrollBarLayout l = LayoutScrollBar(c, c.value);
  if (PtInRect(pt, &l.up)) return kControlUpButtonPart;
  if (PtInRect(pt, &l.down)) return kControlDownButtonPart;
  // The thumb lies inside the track, so it has to be tested first; whatever remains of the track
  // is a page area before or after it.
  if (PtInRect(pt, &l.thumb)) return kControlIndicatorPart;
  if (!PtInRect(pt, &l.track)) return kControlNoPart;
  int at = l.vertical ? pt.v : pt.h;
  int thumbStart = l.vertical ? l.thumb.top : l.thumb.left;
  return at < thumbStart ? kControlPageUpPart : kControlPageDownPart;
}

void DrawScrollBar(const OpaqueControlRef& c) {
  ScrollBarLayout l = LayoutScrollBar(c, c.value);
  RGBForeColor(&kBlack);
  RGBBackColor(&kWhite);
  FrameRect(&c.bounds);
  Rect track = l.track;
  // Narrows the track only across the bar's thickness, so that erasing it leaves the frame's long
  // sides standing while its ends still meet the arrow boxes.
  if (l.vertical)
    InsetRect(&track, 1, 0);
  else
    InsetRect(&track, 0, 1);
  bool active = HasThumb(c, l);
  RGBBackColor(active ? &kTrack : &kWhite);
  EraseRect(&track);
  RGBBackColor(&kWhite);
  if (!EmptyRect(&l.up)) DrawArrow(l.up, l.vertical, true, c.hilite == kControlUpButtonPart);
  if (!EmptyRect(&l.down)) DrawArrow(l.down, l.vertical, false, c.hilite == kControlDownButtonPart);
  // The layout leaves the thumb as an empty rectangle when HasThumb is false, so such a bar shows
  // a plain white track without one.
  if (!EmptyRect(&l.thumb)) {
    Rect thumb = l.thumb;
    FrameRect(&thumb);
    InsetRect(&thumb, 1, 1);
    RGBBackColor(c.hilite == kControlIndicatorPart ? &kTrack : &kThumb);
    EraseRect(&thumb);
    RGBBackColor(&kWhite);
  }
}

}  // namespace tb
