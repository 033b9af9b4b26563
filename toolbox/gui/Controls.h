// The Control Manager: push buttons, check boxes, radio buttons and the
// standard scroll bar, owned by a window, with value, minimum and maximum,
// drawing, the part under a point and tracking of a click.
//
// A scroll bar is vertical when it is taller than wide. Its arrows are
// squares of its thickness at the two ends, the thumb a square of the same
// size that sits in the track between them in proportion to the value; it has
// no thumb, and no part answers, while its maximum is not above its minimum.
#pragma once

#include "toolbox/gui/Windows.h"

struct OpaqueControlRef;
typedef OpaqueControlRef* ControlRef;
typedef ControlRef ControlHandle;
typedef int16_t ControlPartCode;

enum : ControlPartCode {
  kControlNoPart = 0,
  kControlButtonPart = 10,
  kControlCheckBoxPart = 11,
  kControlUpButtonPart = 20,  // up or left arrow
  kControlDownButtonPart = 21,
  kControlPageUpPart = 22,
  kControlPageDownPart = 23,
  kControlIndicatorPart = 129,  // the thumb
  kControlInactivePart = 255,   // as a hilite state: the control does not respond
  inButton = kControlButtonPart,
  inCheckBox = kControlCheckBoxPart,
  inUpButton = kControlUpButtonPart,
  inDownButton = kControlDownButtonPart,
  inPageUp = kControlPageUpPart,
  inPageDown = kControlPageDownPart,
  inThumb = kControlIndicatorPart,
};

enum : int16_t {
  pushButProc = 0,
  checkBoxProc = 1,
  radioButProc = 2,
  scrollBarProc = 16,
  kControlScrollBarProc = 384,
  kControlScrollBarLiveProc = 386,
};

extern "C" {

typedef void (*ControlActionProcPtr)(ControlRef theControl, ControlPartCode partCode);
typedef ControlActionProcPtr ControlActionUPP;

inline ControlActionUPP NewControlActionUPP(ControlActionProcPtr userRoutine) { return userRoutine; }
inline void DisposeControlActionUPP(ControlActionUPP) {}

// The value is held within minimum and maximum (a maximum below the minimum
// is raised to it). Null when memory is refused.
ControlRef NewControl(WindowRef owningWindow, const Rect* boundsRect, ConstStr255Param controlTitle,
                      Boolean initiallyVisible, int16_t initialValue, int16_t minimumValue, int16_t maximumValue,
                      int16_t procID, SRefCon controlReference);
void DisposeControl(ControlRef theControl);
void KillControls(WindowRef theWindow);

void ShowControl(ControlRef theControl);
void HideControl(ControlRef theControl);
Boolean IsControlVisible(ControlRef theControl);
void DrawControls(WindowRef theWindow);
void Draw1Control(ControlRef theControl);
// 0 normal, a part number to show that part pressed, 255 inactive.
void HiliteControl(ControlRef theControl, ControlPartCode hiliteState);

// Each change redraws the control when it is visible.
int16_t GetControlValue(ControlRef theControl);
void SetControlValue(ControlRef theControl, int16_t newValue);
int16_t GetControlMinimum(ControlRef theControl);
void SetControlMinimum(ControlRef theControl, int16_t newMinimum);
int16_t GetControlMaximum(ControlRef theControl);
void SetControlMaximum(ControlRef theControl, int16_t newMaximum);
void SetControlTitle(ControlRef theControl, ConstStr255Param title);
void GetControlTitle(ControlRef theControl, Str255 title);

Rect* GetControlBounds(ControlRef theControl, Rect* bounds);
void SetControlBounds(ControlRef theControl, const Rect* bounds);
void MoveControl(ControlRef theControl, int16_t h, int16_t v);
void SizeControl(ControlRef theControl, int16_t w, int16_t h);
SRefCon GetControlReference(ControlRef theControl);
void SetControlReference(ControlRef theControl, SRefCon data);
WindowRef GetControlOwner(ControlRef theControl);

// testPoint in the window's coordinates. The frontmost visible, active
// control under the point and its part; 0 and null when there is none.
ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlRef* theControl);
ControlPartCode TestControl(ControlRef theControl, Point testPt);
// Follows a press that began at startPoint (window coordinates) until the
// button is released and returns the part it began in if it ended there,
// else 0. Arrows and page areas change nothing themselves: without an action
// routine a click is one step that the caller takes. The thumb follows the
// mouse and the value becomes the thumb's place when it is released.
ControlPartCode TrackControl(ControlRef theControl, Point startPoint, ControlActionUPP actionProc);

}  // extern "C"
