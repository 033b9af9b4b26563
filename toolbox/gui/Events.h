// The Event Manager: the event queue that the presentation backend fills
// (mouse and keys), activate and update events made from the window list,
// null events when nothing happened, the mouse position and the button.
#pragma once

#include "toolbox/gui/QuickDraw.h"

typedef uint16_t EventKind;
typedef uint16_t EventMask;
typedef uint16_t EventModifiers;

// message holds a window reference for update and activate events, so it is
// pointer sized here.
struct EventRecord {
  EventKind what;
  uintptr_t message;
  uint32_t when;  // ticks
  Point where;    // global coordinates
  EventModifiers modifiers;
};

enum : EventKind {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  diskEvt = 7,
  activateEvt = 8,
  osEvt = 15,
};

enum : EventMask {
  mDownMask = 1 << mouseDown,
  mUpMask = 1 << mouseUp,
  keyDownMask = 1 << keyDown,
  keyUpMask = 1 << keyUp,
  autoKeyMask = 1 << autoKey,
  updateMask = 1 << updateEvt,
  activMask = 1 << activateEvt,
  everyEvent = 0xFFFF,
};

// A key event's message: the character in the low byte, the key code above.
enum : uint32_t {
  charCodeMask = 0x000000FF,
  keyCodeMask = 0x0000FF00,
};

enum : EventModifiers {
  activeFlag = 1 << 0,  // on an activate event: activate rather than deactivate
  cmdKey = 1 << 8,
  shiftKey = 1 << 9,
  alphaLock = 1 << 10,
  optionKey = 1 << 11,
  controlKey = 1 << 12,
};

enum : uint8_t {
  kEnterCharCode = 3,
  kBackspaceCharCode = 8,
  kTabCharCode = 9,
  kReturnCharCode = 13,
  kEscapeCharCode = 27,
  kLeftArrowCharCode = 28,
  kRightArrowCharCode = 29,
  kUpArrowCharCode = 30,
  kDownArrowCharCode = 31,
  kDeleteCharCode = 127,
};

// The key codes of a standard keyboard that the toolbox reports.
enum : uint8_t {
  kReturnKeyCode = 0x24,
  kTabKeyCode = 0x30,
  kDeleteKeyCode = 0x33,  // the backspace key
  kEscapeKeyCode = 0x35,
  kPeriodKeyCode = 0x2F,
  kEnterKeyCode = 0x4C,
  kLeftArrowKeyCode = 0x7B,
  kRightArrowKeyCode = 0x7C,
  kDownArrowKeyCode = 0x7D,
  kUpArrowKeyCode = 0x7E,
  kForwardDeleteKeyCode = 0x75,
};

extern "C" {

// The next event the mask admits: activate events first, then the queue,
// then update events of the window list from front to back; when there is
// none the backend may wait up to `sleep` ticks for input, and a null event
// (false) comes back if still nothing happened.
Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, uint32_t sleep, RgnHandle mouseRgn);
Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent);
// Looks at the next event without taking it and without waiting.
Boolean EventAvail(EventMask eventMask, EventRecord* theEvent);
// Removes queued events of the kinds in whichMask, up to the first event of a
// kind in stopMask.
void FlushEvents(EventMask whichMask, EventMask stopMask);
// Queues a mouse or key event at the mouse position; message as the event's.
OSErr PostEvent(EventKind eventNum, uint32_t eventMsg);

// The mouse position in the current port's coordinates.
void GetMouse(Point* mouseLoc);
Boolean Button(void);
// True while the button is down and no mouse-up waits in the queue; each
// call lets the backend move the mouse or release the button.
Boolean StillDown(void);
// As StillDown, but takes the mouse-up from the queue when it answers false.
Boolean WaitMouseUp(void);

// Sixtieths of a second since the toolbox started.
uint32_t TickCount(void);
void SysBeep(int16_t duration);

}  // extern "C"
