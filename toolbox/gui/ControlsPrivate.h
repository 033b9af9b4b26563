// The Control Manager's inside: the control record and the kinds' own
// geometry and drawing.
#pragma once

#include <string>

#include "toolbox/gui/Controls.h"
#include "toolbox/gui/WindowsPrivate.h"

struct OpaqueControlRef {
  WindowRef owner;
  Rect bounds;
  std::string title;  // Mac Roman bytes
  bool visible;
  int16_t value;
  int16_t minimum;
  int16_t maximum;
  int16_t procID;
  SRefCon refCon;
  ControlPartCode hilite;
};

namespace tb {

bool IsScrollBar(const OpaqueControlRef& c);
bool IsActive(const OpaqueControlRef& c);

struct ScrollBarLayout {
  bool vertical;
  Rect up;         // the up or left arrow
  Rect down;       // the down or right arrow
  Rect track;      // between the arrows
  Rect thumb;      // empty when the bar has none
  int trackStart;  // first pixel of the track along the bar
  int travel;      // how far the thumb can move
  int thumbLength;
};
// The layout with the thumb at the given value.
ScrollBarLayout LayoutScrollBar(const OpaqueControlRef& c, int value);
// The value for a thumb that starts `offset` pixels into its travel.
int16_t ScrollBarValueAt(const OpaqueControlRef& c, int offset);
ControlPartCode ScrollBarPart(const OpaqueControlRef& c, Point pt);
void DrawScrollBar(const OpaqueControlRef& c);

ControlPartCode ButtonPart(const OpaqueControlRef& c, Point pt);
void DrawButton(const OpaqueControlRef& c);

}  // namespace tb
