// The Event Manager's inside, for the presentation backends and the Window
// Manager: posting input, the mouse and the button, activate events.
#pragma once

#include "toolbox/gui/Events.h"
#include "toolbox/gui/Windows.h"

namespace tb {

// Queues a mouse or key event at the mouse position, stamped with the time.
void PostInput(EventKind what, uintptr_t message, EventModifiers modifiers);
bool MouseUpQueued();
void SetMouse(Point global);
Point MouseGlobal();
void SetButton(bool down);
bool ButtonDown();
// Activate and deactivate events come before everything else.
void PostActivate(WindowRef window, bool active);
// Drops every waiting event that names the window.
void ForgetWindowEvents(WindowRef window);
// Empties the queue and forgets the mouse button, when a display is chosen.
void ResetEvents();

}  // namespace tb
