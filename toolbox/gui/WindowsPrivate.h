// The Window Manager's inside: the window record, the list, and the frame
// geometry that the presenters draw.
#pragma once

#include <string>
#include <vector>

#include "toolbox/gui/QDPrivate.h"
#include "toolbox/gui/Windows.h"

struct OpaqueDialogPtr;
struct OpaqueControlRef;

// The port comes first, so that old code that casts a window to its port
// still works.
struct OpaqueWindowPtr {
  OpaqueGrafPtr port;
  std::vector<uint8_t> pixels;
  int16_t procID = documentProc;
  Point origin{0, 0};  // the content's top-left corner on the screen
  bool visible = false;
  bool hilited = false;
  bool goAway = false;
  SRefCon refCon = nullptr;
  Rect update{0, 0, 0, 0};  // empty when nothing waits for an update
  bool updating = false;
  std::string title;                  // Mac Roman bytes
  OpaqueDialogPtr* dialog = nullptr;  // set when the window is a dialog's
  std::vector<OpaqueControlRef*> controls;
};

namespace tb {

// Front first.
const std::vector<WindowRef>& WindowList();
bool IsWindow(WindowRef window);

// Sets up a window record made by the caller (the Dialog Manager makes the
// window inside its own record) and puts it in the list. False when the
// pixels cannot be had.
bool OpenWindow(WindowRef window, const Rect* boundsRect, ConstStr255Param title, bool visible, int16_t procID,
                WindowRef behind, bool goAwayFlag, SRefCon refCon);
// Takes the window out of the list and lets go of its pixels and controls;
// the record itself stays with its maker.
void CloseWindow(WindowRef window);
// The snapshot of a dialog window that closes, when the host asked for one.
void SnapshotOnClose(WindowRef window);

// How wide a kind's frame is on each side, and its title bar (0 for none).
struct FrameMetrics {
  int16_t left;
  int16_t top;  // including the title bar
  int16_t right;
  int16_t bottom;
  int16_t titleBar;
};
FrameMetrics FrameFor(int16_t procID);
Rect ContentRect(WindowRef window);    // global
Rect StructureRect(WindowRef window);  // global
Rect TitleBarRect(WindowRef window);   // global; empty for a kind without one
// Draws the frame, the title bar and the content into a buffer of the
// structure's size (32-bit pixels in the toolbox's byte order).
void ComposeWindow(WindowRef window, std::vector<uint8_t>* pixels, int* width, int* height);

}  // namespace tb
