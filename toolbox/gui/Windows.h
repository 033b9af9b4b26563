// The Window Manager: the window list from front to back, each window with
// its port, frame kind, reference value and update area; finding the window
// part under a point, dragging by the title bar, and the desktop region.
//
// A window's port covers its content, with (0, 0) at the content's top-left
// corner; the frame and the title bar lie outside it. The kinds with a title
// bar (0, 4, 5, and a window definition's variants of them) can be dragged by
// it; the plain dialog kinds (1, 2, 3) cannot.
#pragma once

#include "toolbox/gui/QuickDraw.h"

struct OpaqueWindowPtr;
typedef OpaqueWindowPtr* WindowRef;
typedef WindowRef WindowPtr;
typedef void* SRefCon;
typedef int16_t WindowPartCode;
typedef uint16_t WindowRegionCode;

enum : WindowPartCode {
  inDesk = 0,
  inNoWindow = 0,
  inMenuBar = 1,
  inSysWindow = 2,
  inContent = 3,
  inDrag = 4,
  inGrow = 5,
  inGoAway = 6,
};

enum : int16_t {
  documentProc = 0,
  dBoxProc = 1,
  plainDBox = 2,
  altDBoxProc = 3,
  noGrowDocProc = 4,
  movableDBoxProc = 5,
};

enum : WindowRegionCode {
  kWindowTitleBarRgn = 0,
  kWindowDragRgn = 5,
  kWindowStructureRgn = 32,
  kWindowContentRgn = 33,
  kWindowUpdateRgn = 34,
};

// Height of the menu bar at the top of the main screen, which the desktop
// region leaves out.
constexpr int16_t kMenuBarHeight = 20;

// `behind` may be this to put a window in front of all others.
#define kFirstWindowOfClass (reinterpret_cast<WindowRef>(-1))

extern "C" {

// boundsRect is the content in global coordinates. storage is not used: the
// toolbox always makes the record. A visible window starts erased to white
// with its whole content waiting for an update. Null when memory is refused
// or no display has been chosen (see Display.h).
WindowRef NewCWindow(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, int16_t procID,
                     WindowRef behind, Boolean goAwayFlag, SRefCon refCon);
WindowRef NewWindow(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, int16_t procID,
                    WindowRef behind, Boolean goAwayFlag, SRefCon refCon);
// A dialog's window is disposed of with its dialog.
void DisposeWindow(WindowRef window);

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
// Brings the window to the front and activates it.
void SelectWindow(WindowRef window);
void BringToFront(WindowRef window);
void HiliteWindow(WindowRef window, Boolean fHilite);
Boolean IsWindowHilited(WindowRef window);
// The frontmost visible window, or null.
WindowRef FrontWindow(void);
WindowRef FrontNonFloatingWindow(void);
// The next window behind this one in the list, visible or not.
WindowRef GetNextWindow(WindowRef window);

// Puts the content's top-left corner at (hGlobal, vGlobal).
void MoveWindow(WindowRef window, int16_t hGlobal, int16_t vGlobal, Boolean front);
void SizeWindow(WindowRef window, int16_t w, int16_t h, Boolean fUpdate);
// Follows the mouse while the button is down, then moves the window by the
// distance the mouse went, the mouse held inside boundsRect (global).
void DragWindow(WindowRef window, Point startPt, const Rect* boundsRect);
// The window and its part under a global point; inDesk and null outside
// every visible window.
WindowPartCode FindWindow(Point thePoint, WindowRef* window);

SRefCon GetWRefCon(WindowRef window);
void SetWRefCon(WindowRef window, SRefCon data);
void SetWTitle(WindowRef window, ConstStr255Param title);
void GetWTitle(WindowRef window, Str255 title);

CGrafPtr GetWindowPort(WindowRef window);
void SetPortWindowPort(WindowRef window);
// Null for a port that is no window's.
WindowRef GetWindowFromPort(CGrafPtr port);
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);
// A region of the window in global coordinates; an empty rectangle for a
// part the window has not (the drag region of a plain dialog box).
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);

// The update area (one rectangle, the union of all invalidated ones), in the
// window's coordinates.
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds);
OSStatus InvalWindowRgn(WindowRef window, RgnHandle region);
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds);
// Between the two, drawing in the window is limited to the area that needed
// the update, and that area is cleared.
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);

// The desktop: the main screen below the menu bar. The region belongs to the
// system and is not to be disposed of.
RgnHandle GetGrayRgn(void);

}  // extern "C"
