// The Control Manager's records: making and disposing of controls, their
// values, titles and places, drawing them in their window, and finding the
// control under a point.
#include "toolbox/gui/Controls.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolbox/gui/ControlsPrivate.h"

namespace {

// A control counts only while it is in its owner's list, so the entry points below can turn down
// null, or a control whose owner is no window, before they touch the record.
bool IsControl(ControlRef c) {
  if (!c || !tb::IsWindow(c->owner)) return false;
  const auto& list = c->owner->controls;
  return std::find(list.begin(), list.end(), c) != list.end();
}

// Draws in the owner's port, whatever port is current, and leaves that
// port's pen, colours and text style as they were.
void Redraw(ControlRef c) {
  // With the control or its window hidden nothing is drawn, so the setters can call this freely;
  // the new state shows at the next draw.
  if (!c->visible || !c->owner->visible) return;
  GrafPtr saved = tb::CurrentPort();
  GrafPtr port = GetWindowPort(c->owner);
  // Only the fields copied back below are restored. A drawing routine that changes anything else
  // in the port, such as its clip, has to put that back itself.
  const OpaqueGrafPtr state = *port;
  SetPort(port);
  PenNormal();
  if (tb::IsScrollBar(*c))
    tb::DrawScrollBar(*c);
  else
    tb::DrawButton(*c);
  port->pen = state.pen;
  port->fg = state.fg;
  port->bg = state.bg;
  port->txFace = state.txFace;
  port->txSize = state.txSize;
  port->txMode = state.txMode;
  tb::SetCurrentPort(saved);
}

void Clamp(ControlRef c) {
  // The maximum is raised first because std::clamp needs a low bound that is not above the high
  // one. With minimum 10, maximum 5 and value 7, the maximum becomes 10 and so does the value.
  if (c->maximum < c->minimum) c->maximum = c->minimum;
  c->value = std::clamp(c->value, c->minimum, c->maximum);
}

}  // namespace

namespace tb {

// A procID other than these three is drawn and hit-tested by the button routines.
bool IsScrollBar(const OpaqueControlRef& c) {
  return c.procID == scrollBarProc || c.procID == kControlScrollBarProc || c.procID == kControlScrollBarLiveProc;
}

// A control showing a pressed part still counts as active, so TrackControl can go on testing the
// mouse against it while the part is highlighted.
bool IsActive(const OpaqueControlRef& c) { return c.hilite != kControlInactivePart; }

}  // namespace tb

extern "C" {

ControlRef NewControl(WindowRef owningWindow, const Rect* boundsRect, ConstStr255Param controlTitle,
                      Boolean initiallyVisible, int16_t initialValue, int16_t minimumValue, int16_t maximumValue,
                      int16_t procID, SRefCon controlReference) {
  if (!tb::IsWindow(owningWindow) || !boundsRect) return nullptr;
  auto* c = new (std::nothrow)
      OpaqueControlRef{owningWindow, *boundsRect,  std::string(), bool(initiallyVisible), initialValue,
                       minimumValue, maximumValue, procID,        controlReference,       kControlNoPart};
  if (!c) return nullptr;
  // The first byte is the length: for a length of 3, the three bytes after it are copied.
  if (controlTitle) c->title.assign(reinterpret_cast<const char*>(controlTitle) + 1, controlTitle[0]);
  Clamp(c);
  // The place in this list is the front-to-back order: DrawControls walks it forwards and
  // FindControl backwards, so a new control goes on top. The list holds the pointer until
  // DisposeControl deletes the record.
  owningWindow->controls.push_back(c);
  Redraw(c);
  return c;
}

void DisposeControl(ControlRef theControl) {
  if (!IsControl(theControl)) return;
  auto& list = theControl->owner->controls;
  // Unlinked before the delete, so that no later walk of the list meets a freed record. Nothing is
  // erased on screen here; HideControl does that.
  list.erase(std::remove(list.begin(), list.end(), theControl), list.end());
  delete theControl;
}

void KillControls(WindowRef theWindow) {
  if (!tb::IsWindow(theWindow)) return;
  // Walks a copy of the list, because DisposeControl erases from the real one and would invalidate
  // the loop's iterators.
  for (ControlRef c : std::vector<ControlRef>(theWindow->controls)) DisposeControl(c);
}

void ShowControl(ControlRef theControl) {
  if (!IsControl(theControl) || theControl->visible) return;
  theControl->visible = true;
  Redraw(theControl);
}

// The window keeps what was drawn; the area is handed to an update so the
// rest of the window can be drawn over it.
void HideControl(ControlRef theControl) {
  if (!IsControl(theControl) || !theControl->visible) return;
  theControl->visible = false;
  GrafPtr saved = tb::CurrentPort();
  // EraseRect paints in the current port, so the owner's port is made current just for it.
  SetPort(GetWindowPort(theControl->owner));
  EraseRect(&theControl->bounds);
  tb::SetCurrentPort(saved);
  InvalWindowRect(theControl->owner, &theControl->bounds);
}

Boolean IsControlVisible(ControlRef theControl) { return IsControl(theControl) && theControl->visible; }

void DrawControls(WindowRef theWindow) {
  if (!tb::IsWindow(theWindow)) return;
  for (ControlRef c : theWindow->controls) Redraw(c);
}

void Draw1Control(ControlRef theControl) {
  if (IsControl(theControl)) Redraw(theControl);
}

void HiliteControl(ControlRef theControl, ControlPartCode hiliteState) {
  // TrackControl calls this at each look at the mouse; leaving early when the state is unchanged
  // avoids a redraw every time.
  if (!IsControl(theControl) || theControl->hilite == hiliteState) return;
  theControl->hilite = hiliteState;
  Redraw(theControl);
}

int16_t GetControlValue(ControlRef theControl) { return IsControl(theControl) ? theControl->value : 0; }

void SetControlValue(ControlRef theControl, int16_t newValue) {
  if (!IsControl(theControl)) return;
  theControl->value = newValue;
  Clamp(theControl);
  // Redraws even when the value is unchanged. DragThumb sets the hilite field directly and relies
  // on this call to show the thumb released.
  Redraw(theControl);
}

int16_t GetControlMinimum(ControlRef theControl) { return IsControl(theControl) ? theControl->minimum : 0; }

void SetControlMinimum(ControlRef theControl, int16_t newMinimum) {
  if (!IsControl(theControl)) return;
  theControl->minimum = newMinimum;
  // A minimum above the maximum takes the maximum and the value up with it: 20 set on a range of 0
  // to 10 gives 20 to 20.
  Clamp(theControl);
  Redraw(theControl);
}

int16_t GetControlMaximum(ControlRef theControl) { return IsControl(theControl) ? theControl->maximum : 0; }

void SetControlMaximum(ControlRef theControl, int16_t newMaximum) {
  if (!IsControl(theControl)) return;
  theControl->maximum = newMaximum;
  // To replace both limits, set the minimum first. Going from 20..30 to 0..10 with the maximum
  // first would hold it at 20 and leave 0..20.
  Clamp(theControl);
  Redraw(theControl);
}

void SetControlTitle(ControlRef theControl, ConstStr255Param title) {
  if (!IsControl(theControl) || !title) return;
  theControl->title.assign(reinterpret_cast<const char*>(title) + 1, title[0]);
  Redraw(theControl);
}

void GetControlTitle(ControlRef theControl, Str255 title) {
  // Emptied first, so a pointer that is no control gives an empty string. The buffer itself must
  // not be null.
  title[0] = 0;
  if (!IsControl(theControl)) return;
  // One length byte can count no further than 255, which is also all the text a Str255 has room
  // for.
  size_t n = std::min<size_t>(theControl->title.size(), 255);
  title[0] = uint8_t(n);
  std::memcpy(title + 1, theControl->title.data(), n);
}

Rect* GetControlBounds(ControlRef theControl, Rect* bounds) {
  *bounds = IsControl(theControl) ? theControl->bounds : Rect{0, 0, 0, 0};
  return bounds;
}

void SetControlBounds(ControlRef theControl, const Rect* bounds) {
  if (!IsControl(theControl)) return;
  theControl->bounds = *bounds;
  Redraw(theControl);
}

void MoveControl(ControlRef theControl, int16_t h, int16_t v) {
  if (!IsControl(theControl)) return;
  Rect& b = theControl->bounds;
  // OffsetRect takes a distance, so the present corner is subtracted: from left 10 to h 25 is a
  // shift of 15, and the size stays.
  OffsetRect(&b, int16_t(h - b.left), int16_t(v - b.top));
  Redraw(theControl);
}

void SizeControl(ControlRef theControl, int16_t w, int16_t h) {
  if (!IsControl(theControl)) return;
  Rect& b = theControl->bounds;
  // The top left corner stays fixed; only the right and bottom edges move.
  b.right = int16_t(b.left + w);
  b.bottom = int16_t(b.top + h);
  Redraw(theControl);
}

SRefCon GetControlReference(ControlRef theControl) { return IsControl(theControl) ? theControl->refCon : nullptr; }

void SetControlReference(ControlRef theControl, SRefCon data) {
  if (IsControl(theControl)) theControl->refCon = data;
}

WindowRef GetControlOwner(ControlRef theControl) { return IsControl(theControl) ? theControl->owner : nullptr; }

ControlPartCode TestControl(ControlRef theControl, Point testPt) {
  // Hidden and inactive controls both answer no part, which also makes TrackControl return at once
  // for them.
  if (!IsControl(theControl) || !theControl->visible || !tb::IsActive(*theControl)) return kControlNoPart;
  return tb::IsScrollBar(*theControl) ? tb::ScrollBarPart(*theControl, testPt) : tb::ButtonPart(*theControl, testPt);
}

ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlRef* theControl) {
  *theControl = nullptr;
  if (!tb::IsWindow(theWindow) || !theWindow->visible) return kControlNoPart;
  // The last made is drawn last, so it is the one on top.
  const auto& list = theWindow->controls;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    // Part 0 reads as false, so the search goes on below a hidden or inactive control and can find
    // one underneath it.
    if (ControlPartCode part = TestControl(*it, testPoint)) {
      *theControl = *it;
      return part;
    }
  }
  return kControlNoPart;
}

}  // extern "C"
