// The Event Manager: the queue of mouse and key events, the pending activate
// events, update events taken from the window list, the mouse and the button.
#include "toolbox/gui/Events.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "toolbox/gui/EventsPrivate.h"
#include "toolbox/gui/backends/DisplayDriver.h"

namespace tb {
// The frontmost visible window with something to update, or null.
WindowRef NextUpdateWindow();
}  // namespace tb

namespace {

// Integer division makes this 16, so the longest wait of 30 ticks comes to 480 milliseconds.
constexpr int kMillisecondsPerTick = 1000 / 60;
// A longer wait is cut short, so that idle work still runs now and then.
constexpr uint32_t kLongestWaitTicks = 30;

// A pending activate or deactivate, kept apart from the input queue so that it can be handed out
// first. It becomes an event, with its time and mouse position, only when it is fetched.
struct ActivateNote {
  WindowRef window;
  bool active;
};

// The state shared by the whole Event Manager. Update events are not stored, but asked of the
// window list each time.
struct EventState {
  std::deque<EventRecord> queue;
  std::deque<ActivateNote> activates;
  Point mouse{0, 0};
  bool button = false;
};

EventState& State() {
  static EventState state;
  return state;
}

// The zero point of TickCount. A steady clock keeps ticks from jumping when the system time is
// changed.
const auto gStart = std::chrono::steady_clock::now();

// Kind n is bit n of the mask, so mouseDown (1) tests the value 2. Kinds from 16 up have no bit in
// a 16-bit mask and are refused.
bool Admits(EventMask mask, EventKind what) { return what < 16 && (mask & (1u << what)); }

EventRecord Stamp(EventKind what, uintptr_t message, EventModifiers modifiers) {
  return EventRecord{what, message, TickCount(), State().mouse, modifiers};
}

// The next event the mask admits, taken from where it waits when `take`.
bool NextEvent(EventMask mask, EventRecord* event, bool take) {
  EventState& s = State();
  if (Admits(mask, activateEvt) && !s.activates.empty()) {
    ActivateNote note = s.activates.front();
    if (take) s.activates.pop_front();
    *event = Stamp(activateEvt, reinterpret_cast<uintptr_t>(note.window), note.active ? activeFlag : 0);
    return true;
  }
  // Events the mask does not admit are passed over and keep their place for a later call.
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!Admits(mask, it->what)) continue;
    *event = *it;
    if (take) s.queue.erase(it);
    return true;
  }
  // Nothing is removed here, even when taking: the same update comes back for as long as the
  // window list still reports the window.
  if (Admits(mask, updateEvt)) {
    if (WindowRef w = tb::NextUpdateWindow()) {
      *event = Stamp(updateEvt, reinterpret_cast<uintptr_t>(w), 0);
      return true;
    }
  }
  return false;
}

}  // namespace

namespace tb {

// The event is stamped with the mouse position of this moment, so SetMouse has to come before it
// when the mouse has moved.
void PostInput(EventKind what, uintptr_t message, EventModifiers modifiers) {
  State().queue.push_back(Stamp(what, message, modifiers));
}

bool MouseUpQueued() {
  const auto& q = State().queue;
  return std::any_of(q.begin(), q.end(), [](const EventRecord& e) { return e.what == mouseUp; });
}

void SetMouse(Point global) { State().mouse = global; }
Point MouseGlobal() { return State().mouse; }
void SetButton(bool down) { State().button = down; }
bool ButtonDown() { return State().button; }

void PostActivate(WindowRef window, bool active) { State().activates.push_back({window, active}); }

// Pending events hold the bare window pointer, so they must be dropped before the window goes
// away. The message is compared only for the kinds in which it names a window.
void ForgetWindowEvents(WindowRef window) {
  EventState& s = State();
  auto names = [window](const EventRecord& e) {
    return (e.what == updateEvt || e.what == activateEvt) && e.message == reinterpret_cast<uintptr_t>(window);
  };
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), names), s.queue.end());
  s.activates.erase(std::remove_if(s.activates.begin(), s.activates.end(),
                                   [window](const ActivateNote& n) { return n.window == window; }),
                    s.activates.end());
}

// Pending activates and the mouse position are kept.
void ResetEvents() {
  EventState& s = State();
  s.queue.clear();
  s.button = false;
}

}  // namespace tb

extern "C" {

Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, uint32_t sleep, RgnHandle) {
  tb::Display& display = tb::CurrentDisplay();
  display.Present();
  if (NextEvent(eventMask, theEvent, true)) return true;
  // The limit is applied before the conversion to int, so even a sleep of 0xFFFFFFFF becomes 30
  // ticks. The backend is pumped only when nothing was waiting, and the second look picks up what
  // it brought.
  display.Pump(int(std::min(sleep, kLongestWaitTicks)) * kMillisecondsPerTick);
  if (NextEvent(eventMask, theEvent, true)) return true;
  *theEvent = Stamp(nullEvent, 0, 0);
  return false;
}

Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent) {
  return WaitNextEvent(eventMask, theEvent, 0, nullptr);
}

Boolean EventAvail(EventMask eventMask, EventRecord* theEvent) {
  if (NextEvent(eventMask, theEvent, false)) return true;
  *theEvent = Stamp(nullEvent, 0, 0);
  return false;
}

void FlushEvents(EventMask whichMask, EventMask stopMask) {
  auto& q = State().queue;
  for (auto it = q.begin(); it != q.end();) {
    // The stop mask is tested first, so an event whose kind is in both masks ends the flush and
    // stays queued.
    if (Admits(stopMask, it->what)) break;
    it = Admits(whichMask, it->what) ? q.erase(it) : it + 1;
  }
}

OSErr PostEvent(EventKind eventNum, uint32_t eventMsg) {
  if (eventNum != mouseDown && eventNum != mouseUp && eventNum != keyDown && eventNum != keyUp && eventNum != autoKey)
    return paramErr;
  tb::PostInput(eventNum, eventMsg, 0);
  return noErr;
}

void GetMouse(Point* mouseLoc) {
  tb::CurrentDisplay().Poll();
  *mouseLoc = State().mouse;
  GlobalToLocal(mouseLoc);
}

Boolean Button(void) {
  tb::CurrentDisplay().Poll();
  return State().button;
}

Boolean StillDown(void) {
  // A queued mouse-up ends tracking even if the button has been pressed again since.
  if (!State().button || tb::MouseUpQueued()) return false;
  tb::Display& display = tb::CurrentDisplay();
  display.Present();
  display.TrackStep();
  // Asked again because the step may have released the button or queued a mouse-up.
  return State().button && !tb::MouseUpQueued();
}

Boolean WaitMouseUp(void) {
  if (StillDown()) return true;
  // Removes the first mouse-up, so that the caller's event loop does not meet it again. There may
  // be none if the button was already up.
  auto& q = State().queue;
  auto up = std::find_if(q.begin(), q.end(), [](const EventRecord& e) { return e.what == mouseUp; });
  if (up != q.end()) q.erase(up);
  return false;
}

uint32_t TickCount(void) {
  auto elapsed = std::chrono::steady_clock::now() - gStart;
  // Multiplying before dividing keeps the rate exact: 1000 milliseconds give 60 ticks, where
  // dividing by the rounded 16 would give 62.
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 60 / 1000);
}

void SysBeep(int16_t) { tb::CurrentDisplay().Beep(); }

}  // extern "C"
