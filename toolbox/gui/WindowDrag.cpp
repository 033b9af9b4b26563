// Dragging a window by its title bar: the mouse is followed while the button
// stays down, and the window moves once, by the distance the mouse went.
#include <algorithm>

#include "toolbox/gui/EventsPrivate.h"
#include "toolbox/gui/WindowsPrivate.h"

extern "C" {

void DragWindow(WindowRef window, Point startPt, const Rect* boundsRect) {
  if (!tb::IsWindow(window)) return;
  // Each look at the button lets the mouse move on.
  while (StillDown()) {
  }
  // The mouse counts only as far as the bounds go, so no drag can take the
  // title bar out of reach; a click without movement moves nothing.
  Point end = tb::MouseGlobal();
  if (EqualPt(end, startPt)) {
    if (FrontWindow() != window) SelectWindow(window);
    return;
  }
  if (boundsRect && !tb::IsEmpty(*boundsRect)) {
    end.h = std::clamp<int16_t>(end.h, boundsRect->left, int16_t(boundsRect->right - 1));
    end.v = std::clamp<int16_t>(end.v, boundsRect->top, int16_t(boundsRect->bottom - 1));
  }
  int dh = end.h - startPt.h, dv = end.v - startPt.v;
  if (dh != 0 || dv != 0) MoveWindow(window, int16_t(window->origin.h + dh), int16_t(window->origin.v + dv), false);
  if (FrontWindow() != window) SelectWindow(window);
}

}  // extern "C"
