// Invalidation and updates: each window keeps one update rectangle, the
// Event Manager turns it into update events, and BeginUpdate limits drawing
// to it while the window redraws.
#include "toolbox/gui/WindowsPrivate.h"

namespace tb {

WindowRef NextUpdateWindow() {
  for (WindowRef w : WindowList())
    if (w->visible && !w->updating && !IsEmpty(w->update)) return w;
  return nullptr;
}

}  // namespace tb

extern "C" {

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds) {
  if (!tb::IsWindow(window) || !bounds) return paramErr;
  Rect inside;
  if (tb::Intersect(*bounds, window->port.portRect, &inside)) UnionRect(&window->update, &inside, &window->update);
  return noErr;
}

OSStatus InvalWindowRgn(WindowRef window, RgnHandle region) {
  if (!region) return paramErr;
  return InvalWindowRect(window, &(**region).rgnBBox);
}

// With one rectangle for the area, only a validation that covers it whole
// (or one of its sides) can shrink it.
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds) {
  if (!tb::IsWindow(window) || !bounds) return paramErr;
  Rect& u = window->update;
  if (tb::IsEmpty(u)) return noErr;
  if (bounds->left <= u.left && bounds->right >= u.right) {
    if (bounds->top <= u.top && bounds->bottom >= u.bottom) {
      u = Rect{0, 0, 0, 0};
    } else if (bounds->top <= u.top && bounds->bottom > u.top) {
      u.top = bounds->bottom;
    } else if (bounds->bottom >= u.bottom && bounds->top < u.bottom) {
      u.bottom = bounds->top;
    }
  } else if (bounds->top <= u.top && bounds->bottom >= u.bottom) {
    if (bounds->left <= u.left && bounds->right > u.left) {
      u.left = bounds->right;
    } else if (bounds->right >= u.right && bounds->left < u.right) {
      u.right = bounds->left;
    }
  }
  if (tb::IsEmpty(u)) u = Rect{0, 0, 0, 0};
  return noErr;
}

void BeginUpdate(WindowRef window) {
  if (!tb::IsWindow(window)) return;
  window->port.visRect = tb::IsEmpty(window->update) ? Rect{0, 0, 0, 0} : window->update;
  window->update = Rect{0, 0, 0, 0};
  window->updating = true;
}

void EndUpdate(WindowRef window) {
  if (!tb::IsWindow(window)) return;
  window->port.visRect = window->port.portRect;
  window->updating = false;
}

}  // extern "C"
