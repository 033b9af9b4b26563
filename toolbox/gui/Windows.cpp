// The Window Manager's list: making and disposing of windows, their order
// and activation, position and size, reference values and titles, and which
// window lies under a point.
#include "toolbox/gui/Windows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolbox/gui/Controls.h"
#include "toolbox/gui/Dialogs.h"
#include "toolbox/gui/EventsPrivate.h"
#include "toolbox/gui/WindowsPrivate.h"
#include "toolbox/gui/backends/DisplayDriver.h"

namespace {

// Keeps the open windows in one front-to-back list and derives the active window from that order.
// Calls that create, close, show, hide or reorder a window change the list or the visible flag
// first, then tell the current display, and end in UpdateActivation, which compares the front
// visible window with gActive and posts events only on a difference. Calls that change a window
// look it up in the list first, so a null or unlisted pointer does nothing. Each window draws into
// its own pixel buffer through its port, in coordinates that start at the content's corner.
std::vector<WindowRef> gWindows;  // front first
WindowRef gActive = nullptr;      // the window that was last sent an activate event

// The front visible window is the active one; a change sends a deactivate
// event to the old one and an activate event to the new.
void UpdateActivation() {
  WindowRef front = FrontWindow();
  if (front == gActive) return;
  // Deactivate is posted before activate. Either one is left out when no window was active before
  // or none is visible now.
  if (gActive) {
    gActive->hilited = false;
    tb::PostActivate(gActive, false);
  }
  if (front) {
    front->hilited = true;
    tb::PostActivate(front, true);
  }
  gActive = front;
}

// Call this only after gWindows has its new order, because FrontWindow reads the list to decide on
// activation.
void Reordered(WindowRef window) {
  tb::CurrentDisplay().WindowChanged(window, tb::WindowChange::kReordered);
  UpdateActivation();
}

void Unlist(WindowRef window) { gWindows.erase(std::remove(gWindows.begin(), gWindows.end(), window), gWindows.end()); }

// Gives the window a white buffer and a fresh port over it. The port is set up after the
// assignment because assigning may move the bytes to a new address, and the link back to the
// window is set last, after InitPort.
bool SizePixels(WindowRef window, int width, int height) {
  try {
    window->pixels.assign(size_t(width) * size_t(height) * tb::kBytesPerPixel, 0xFF);  // white
  } catch (const std::bad_alloc&) {
    return false;
  }
  tb::InitPort(&window->port, reinterpret_cast<Ptr>(window->pixels.data()), width * tb::kBytesPerPixel,
               Rect{0, 0, int16_t(height), int16_t(width)});
  window->port.window = window;
  return true;
}

}  // namespace

namespace tb {

// Set when OpenWindow refuses for want of a display and cleared when a display is installed, so
// the host can tell this refusal from a lack of memory.
bool gRefusedForNoDisplay = false;

const std::vector<WindowRef>& WindowList() { return gWindows; }

bool IsWindow(WindowRef window) {
  return window && std::find(gWindows.begin(), gWindows.end(), window) != gWindows.end();
}

// The amount to add to a port's local coordinates to get global ones. A port without a window gets
// (0, 0), so its coordinates stay as they are.
Point PortGlobalOffset(GrafPtr port) { return port && port->window ? port->window->origin : Point{0, 0}; }

bool OpenWindow(WindowRef window, const Rect* boundsRect, ConstStr255Param title, bool visible, int16_t procID,
                WindowRef behind, bool goAwayFlag, SRefCon refCon) {
  if (CurrentDisplay().Kind() == kTBNoDisplay) {
    gRefusedForNoDisplay = true;
    return false;
  }
  if (!boundsRect) return false;
  // A rectangle with its sides reversed gives an empty content instead of a negative size.
  int width = std::max(0, boundsRect->right - boundsRect->left);
  int height = std::max(0, boundsRect->bottom - boundsRect->top);
  if (!SizePixels(window, width, height)) return false;
  window->procID = procID;
  window->origin = Point{boundsRect->top, boundsRect->left};
  window->visible = visible;
  window->goAway = goAwayFlag;
  window->refCon = refCon;
  // The title is a Pascal string: byte 0 holds the length and the text starts at byte 1.
  window->title = title ? std::string(reinterpret_cast<const char*>(title) + 1, title[0]) : std::string();
  // A hidden window starts with nothing to update; ShowWindow invalidates its whole content later.
  window->update = visible ? window->port.portRect : Rect{0, 0, 0, 0};

  auto at = gWindows.begin();
  // Null puts the window at the back and kFirstWindowOfClass at the front. Otherwise it goes
  // directly behind the given window: with A, B in the list and behind = A, the result is A, new,
  // B. An unlisted behind also means the front.
  if (behind == nullptr) {
    at = gWindows.end();
  } else if (behind != kFirstWindowOfClass) {
    auto found = std::find(gWindows.begin(), gWindows.end(), behind);
    at = found == gWindows.end() ? gWindows.begin() : found + 1;
  }
  gWindows.insert(at, window);
  CurrentDisplay().WindowChanged(window, WindowChange::kCreated);
  UpdateActivation();
  return true;
}

// The snapshot comes first, while the pixels, controls and list entry still exist. The record is
// not freed here, since a dialog's window lies inside the dialog's own record.
void CloseWindow(WindowRef window) {
  SnapshotOnClose(window);
  // Loops over a copy, so the loop stays valid if disposing of a control alters window->controls.
  for (OpaqueControlRef* control : std::vector<OpaqueControlRef*>(window->controls))
    DisposeControl(reinterpret_cast<ControlRef>(control));
  CurrentDisplay().WindowChanged(window, WindowChange::kDisposed);
  Unlist(window);
  ForgetWindowEvents(window);
  ForgetPort(&window->port);
  // Without this, UpdateActivation would post a deactivate event to the window that is closing.
  if (gActive == window) gActive = nullptr;
  window->pixels.clear();
  window->pixels.shrink_to_fit();
  UpdateActivation();
}

}  // namespace tb

extern "C" {

WindowRef NewCWindow(void*, const Rect* boundsRect, ConstStr255Param title, Boolean visible, int16_t procID,
                     WindowRef behind, Boolean goAwayFlag, SRefCon refCon) {
  auto* window = new (std::nothrow) OpaqueWindowPtr;
  if (!window) return nullptr;
  // OpenWindow fails only before it lists the window, so the record can simply be deleted.
  if (!tb::OpenWindow(window, boundsRect, title, visible, procID, behind, goAwayFlag, refCon)) {
    delete window;
    return nullptr;
  }
  return window;
}

WindowRef NewWindow(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, int16_t procID,
                    WindowRef behind, Boolean goAwayFlag, SRefCon refCon) {
  return NewCWindow(storage, boundsRect, title, visible, procID, behind, goAwayFlag, refCon);
}

void DisposeWindow(WindowRef window) {
  if (!tb::IsWindow(window)) return;
  // A dialog's window must not be deleted on its own, so the whole dialog is disposed of instead.
  if (window->dialog) {
    DisposeDialog(GetDialogFromWindow(window));
    return;
  }
  tb::CloseWindow(window);
  delete window;
}

void ShowWindow(WindowRef window) {
  if (!tb::IsWindow(window) || window->visible) return;
  window->visible = true;
  InvalWindowRect(window, &window->port.portRect);
  tb::CurrentDisplay().WindowChanged(window, tb::WindowChange::kShown);
  UpdateActivation();
}

// The window keeps its place in the list, so showing it again brings it back at the same depth.
// Activation passes to the next visible window.
void HideWindow(WindowRef window) {
  if (!tb::IsWindow(window) || !window->visible) return;
  window->visible = false;
  tb::CurrentDisplay().WindowChanged(window, tb::WindowChange::kHidden);
  UpdateActivation();
}

Boolean IsWindowVisible(WindowRef window) { return tb::IsWindow(window) && window->visible; }

// A hidden window moves to the front of the list too, but it stays hidden and is not activated.
void SelectWindow(WindowRef window) {
  if (!tb::IsWindow(window)) return;
  Unlist(window);
  gWindows.insert(gWindows.begin(), window);
  Reordered(window);
}

void BringToFront(WindowRef window) { SelectWindow(window); }

// Sets the flag only: no event is posted and gActive does not change.
void HiliteWindow(WindowRef window, Boolean fHilite) {
  if (tb::IsWindow(window)) window->hilited = fHilite;
}

Boolean IsWindowHilited(WindowRef window) { return tb::IsWindow(window) && window->hilited; }

WindowRef FrontWindow(void) {
  for (WindowRef w : gWindows)
    if (w->visible) return w;
  return nullptr;
}

WindowRef FrontNonFloatingWindow(void) { return FrontWindow(); }

WindowRef GetNextWindow(WindowRef window) {
  auto found = std::find(gWindows.begin(), gWindows.end(), window);
  return found == gWindows.end() || found + 1 == gWindows.end() ? nullptr : *(found + 1);
}

// Only the origin changes. Pixels and port use local coordinates, so nothing needs redrawing.
void MoveWindow(WindowRef window, int16_t hGlobal, int16_t vGlobal, Boolean front) {
  if (!tb::IsWindow(window)) return;
  window->origin = Point{vGlobal, hGlobal};
  tb::CurrentDisplay().WindowChanged(window, tb::WindowChange::kMoved);
  if (front) SelectWindow(window);
}

void SizeWindow(WindowRef window, int16_t w, int16_t h, Boolean fUpdate) {
  if (!tb::IsWindow(window) || w < 0 || h < 0) return;
  // SizePixels overwrites both the pixels and the port, so copies of both are taken first.
  const Rect old = window->port.portRect;
  std::vector<uint8_t> kept = window->pixels;
  const OpaqueGrafPtr state = window->port;
  if (!SizePixels(window, w, h)) {
    window->pixels = std::move(kept);
    return;
  }
  // The new port keeps the pen, colours and text settings of the old one.
  PixMap pm = window->port.pixMap;
  window->port = state;
  // Copying the old state back also restored its pixel map and rectangles, so those for the new
  // buffer are put in again.
  window->port.pixMap = pm;
  window->port.pixMapPtr = &window->port.pixMap;
  window->port.portRect = window->port.visRect = pm.bounds;
  // The port starts at (0, 0), so old.bottom and old.right are the old height and width. From 300
  // by 200 to 250 by 400, 200 rows of 250 pixels are copied and rows 200 to 399 stay white.
  int rows = std::min<int>(h, old.bottom), cols = std::min<int>(w, old.right);
  for (int y = 0; y < rows; ++y)
    std::memcpy(&window->pixels[size_t(y) * w * tb::kBytesPerPixel], &kept[size_t(y) * old.right * tb::kBytesPerPixel],
                size_t(cols) * tb::kBytesPerPixel);
  if (fUpdate) InvalWindowRect(window, &window->port.portRect);
  tb::CurrentDisplay().WindowChanged(window, tb::WindowChange::kResized);
}

WindowPartCode FindWindow(Point thePoint, WindowRef* window) {
  *window = nullptr;
  // The list runs from the front, so the first hit is the topmost window. For a document window
  // with its content's top at 60, the title bar covers 40 to 59: a point at 50 gives inDrag, one
  // at 60 inContent. Frame edges outside the title bar count as inContent.
  for (WindowRef w : gWindows) {
    if (!w->visible) continue;
    Rect structure = tb::StructureRect(w);
    if (!PtInRect(thePoint, &structure)) continue;
    *window = w;
    Rect title = tb::TitleBarRect(w);
    return PtInRect(thePoint, &title) ? inDrag : inContent;
  }
  return inDesk;
}

SRefCon GetWRefCon(WindowRef window) { return tb::IsWindow(window) ? window->refCon : nullptr; }

void SetWRefCon(WindowRef window, SRefCon data) {
  if (tb::IsWindow(window)) window->refCon = data;
}

void SetWTitle(WindowRef window, ConstStr255Param title) {
  if (!tb::IsWindow(window) || !title) return;
  window->title.assign(reinterpret_cast<const char*>(title) + 1, title[0]);
  tb::CurrentDisplay().WindowChanged(window, tb::WindowChange::kRetitled);
}

void GetWTitle(WindowRef window, Str255 title) {
  // Set first, so an unknown window yields an empty title.
  title[0] = 0;
  if (!tb::IsWindow(window)) return;
  size_t n = std::min<size_t>(window->title.size(), 255);
  title[0] = uint8_t(n);
  std::memcpy(title + 1, window->title.data(), n);
}

CGrafPtr GetWindowPort(WindowRef window) { return window ? &window->port : nullptr; }

void SetPortWindowPort(WindowRef window) {
  if (window) SetPort(&window->port);
}

WindowRef GetWindowFromPort(CGrafPtr port) { return port ? port->window : nullptr; }

Rect* GetWindowPortBounds(WindowRef window, Rect* bounds) {
  *bounds = window ? window->port.portRect : Rect{0, 0, 0, 0};
  return bounds;
}

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds) {
  if (!tb::IsWindow(window)) return paramErr;
  switch (regionCode) {
    case kWindowStructureRgn:
      *globalBounds = tb::StructureRect(window);
      break;
    case kWindowContentRgn:
      *globalBounds = tb::ContentRect(window);
      break;
    case kWindowTitleBarRgn:
    case kWindowDragRgn:
      *globalBounds = tb::TitleBarRect(window);
      break;
    case kWindowUpdateRgn:
      *globalBounds = window->update;
      // The update area is kept in window coordinates and is moved to global ones here; an empty
      // one is left as it is.
      if (!tb::IsEmpty(*globalBounds)) OffsetRect(globalBounds, window->origin.h, window->origin.v);
      break;
    default:
      return paramErr;
  }
  return noErr;
}

// The region is static and its bounds are refreshed on each call, so a handle obtained earlier
// sees the new bounds too.
RgnHandle GetGrayRgn(void) {
  static MacRegion gray;
  static RgnPtr grayPtr = &gray;
  BitMap screen;
  GetQDGlobalsScreenBits(&screen);
  gray.rgnSize = sizeof(MacRegion);
  gray.rgnBBox = screen.bounds;
  // The minimum keeps the top from passing the bottom on a screen shorter than the menu bar.
  gray.rgnBBox.top = int16_t(std::min<int>(screen.bounds.top + kMenuBarHeight, screen.bounds.bottom));
  return &grayPtr;
}

}  // extern "C"
