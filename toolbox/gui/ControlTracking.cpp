// Tracking a press in a control: the pressed part is shown while the mouse
// stays in it, an action routine is called on every look at the mouse, and
// a scroll bar's thumb follows the mouse along the bar.
#include "toolbox/gui/ControlsPrivate.h"
#include "toolbox/gui/Events.h"

namespace {

// The routine Carbon passes for "the control's own action".
const ControlActionUPP kDefaultAction = reinterpret_cast<ControlActionUPP>(-1);

// The owner's port is current while tracking, so this is in its coordinates.
Point Mouse() {
  Point pt;
  GetMouse(&pt);
  return pt;
}

ControlPartCode DragThumb(ControlRef c, Point start) {
  const tb::ScrollBarLayout l = tb::LayoutScrollBar(*c, c->value);
  const int thumbAt = (l.vertical ? l.thumb.top : l.thumb.left) - l.trackStart;
  const int16_t startValue = c->value;
  HiliteControl(c, kControlIndicatorPart);
  while (StillDown()) {
    Point pt = Mouse();
    int moved = l.vertical ? pt.v - start.v : pt.h - start.h;
    // Without movement the value stays, whatever the rounding of the thumb's
    // place would say.
    SetControlValue(c, moved == 0 ? startValue : tb::ScrollBarValueAt(*c, thumbAt + moved));
  }
  Point end = Mouse();
  int moved = l.vertical ? end.v - start.v : end.h - start.h;
  c->hilite = kControlNoPart;
  SetControlValue(c, moved == 0 ? startValue : tb::ScrollBarValueAt(*c, thumbAt + moved));
  return kControlIndicatorPart;
}

}  // namespace

extern "C" {

ControlPartCode TrackControl(ControlRef theControl, Point startPoint, ControlActionUPP actionProc) {
  ControlPartCode part = TestControl(theControl, startPoint);
  if (part == kControlNoPart) return kControlNoPart;
  if (actionProc == kDefaultAction) actionProc = nullptr;
  GrafPtr saved = tb::CurrentPort();
  SetPort(GetWindowPort(theControl->owner));

  ControlPartCode result;
  if (tb::IsScrollBar(*theControl) && part == kControlIndicatorPart) {
    result = DragThumb(theControl, startPoint);
  } else {
    HiliteControl(theControl, part);
    if (actionProc) actionProc(theControl, part);
    while (StillDown()) {
      bool inside = TestControl(theControl, Mouse()) == part;
      HiliteControl(theControl, inside ? part : ControlPartCode(kControlNoPart));
      if (inside && actionProc) actionProc(theControl, part);
    }
    HiliteControl(theControl, kControlNoPart);
    result = TestControl(theControl, Mouse()) == part ? part : ControlPartCode(kControlNoPart);
  }
  tb::SetCurrentPort(saved);
  return result;
}

}  // extern "C"
