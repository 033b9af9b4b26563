// The Dialog Manager's event handling: what a click, a key, an update or an
// activate event does in a dialog, the standard filter, and the modal step.
#include <algorithm>

#include "toolbox/gui/ControlsPrivate.h"
#include "toolbox/gui/DialogsPrivate.h"
#include "toolbox/gui/EventsPrivate.h"
#include "toolbox/gui/backends/DisplayDriver.h"

namespace {

// How long a modal step lets the backend wait for input between null events.
constexpr uint32_t kModalSleepTicks = 6;
constexpr int16_t kSelectAll = 32767;

// Items are numbered from 1. A control item must also have a live, active and visible control, so
// a dimmed or hidden button counts as disabled even when its item type allows clicks.
bool Enabled(DialogRef d, DialogItemIndex item) {
  const DialogItem* it = tb::ItemAt(d, item);
  if (!it || (it->type & itemDisable)) return false;
  if (tb::IsControlItem(it->type)) {
    ControlRef c = reinterpret_cast<ControlRef>(it->handle);
    return c && tb::IsActive(*c) && c->visible;
  }
  return true;
}

// Update and activate events carry their window in the message, mouse events are placed by
// position, and the rest go to the front window. IsWindow screens the pointer before it is used as
// a window, because a message may name one that is gone.
DialogRef DialogOf(const EventRecord* e) {
  WindowRef w = nullptr;
  switch (e->what) {
    case updateEvt:
    case activateEvt:
      w = reinterpret_cast<WindowRef>(e->message);
      break;
    case mouseDown:
    case mouseUp:
      FindWindow(e->where, &w);
      break;
    default:
      w = FrontWindow();
      break;
  }
  return tb::IsWindow(w) ? GetDialogFromWindow(w) : nullptr;
}

// The next editable field after the current one, or before it with Shift,
// wrapping around.
DialogItemIndex NextField(DialogRef d, bool backwards) {
  int n = int(d->items.size());
  for (int step = 1; step <= n; ++step) {
    // Adding 2 * n keeps the dividend from going negative, even with no current field (0) and step
    // at n. With 4 items and field 2, one step back gives (2 - 1 - 1 + 8) % 4 = 0, which is item
    // 1. The last step lands on the current field again.
    int i = backwards ? (d->editField - 1 - step + 2 * n) % n : (d->editField - 1 + step) % n;
    if (tb::BaseType(d->items[size_t(i)].type) == editText) return DialogItemIndex(i + 1);
  }
  return d->editField;
}

bool HandleMouseDown(DialogRef d, const EventRecord* e, DialogItemIndex* itemHit) {
  Point local = e->where;
  {
    // GlobalToLocal converts for the current port, so it has to run within the dialog's drawing
    // scope.
    tb::DialogDrawing drawing(d);
    GlobalToLocal(&local);
  }
  // FindDialogItem counts from 0 and answers -1 for a miss, so adding 1 gives an item number, or 0
  // for no item.
  DialogItemIndex index = DialogItemIndex(FindDialogItem(d, local) + 1);
  const DialogItem* item = tb::ItemAt(d, index);
  if (!item) return false;
  if (tb::IsControlItem(item->type)) {
    // A disabled control is not tracked at all. For an enabled one, kControlNoPart means the
    // button was released outside it, which cancels the click.
    if (!Enabled(d, index)) return false;
    if (TrackControl(reinterpret_cast<ControlRef>(item->handle), local, nullptr) == kControlNoPart) return false;
  } else if (tb::BaseType(item->type) == editText) {
    // The focus must move first, so that TEClick places the insertion point in the clicked field's
    // text and not in the previous one's.
    if (d->editField != index) tb::FocusField(d, index, 0, 0);
    tb::DialogDrawing drawing(d);
    TEClick(local, (e->modifiers & shiftKey) != 0, d->te);
  }
  // A disabled text field still takes the focus and the click; it is only not reported as hit.
  if (!Enabled(d, index)) return false;
  *itemHit = index;
  return true;
}

bool HandleKey(DialogRef d, const EventRecord* e, DialogItemIndex* itemHit) {
  if ((e->modifiers & cmdKey) || !d->editField || !d->te) return false;
  uint8_t c = uint8_t(e->message & charCodeMask);
  if (c == kTabCharCode) {
    // Tab selects the whole of the next field and is never typed or reported as a hit.
    tb::FocusField(d, NextField(d, (e->modifiers & shiftKey) != 0), 0, kSelectAll);
    return false;
  }
  {
    tb::DialogDrawing drawing(d);
    TEKey(c, d->te);
  }
  // The character has already been entered by now; a disabled field only keeps the caller from
  // hearing of it.
  if (!Enabled(d, d->editField)) return false;
  *itemHit = d->editField;
  return true;
}

void HandleUpdate(DialogRef d) {
  WindowRef w = &d->window;
  // The area is copied before BeginUpdate, which takes the pending update away from the window.
  Rect area = w->update;
  BeginUpdate(w);
  RgnHandle rgn = NewRgn();
  if (rgn) {
    RectRgn(rgn, &area);
    UpdateDialog(d, rgn);
    DisposeRgn(rgn);
  } else {
    DrawDialog(d);
  }
  EndUpdate(w);
}

void HandleActivate(DialogRef d, bool active) {
  if (!d->te || !d->editField) return;
  tb::DialogDrawing drawing(d);
  if (active)
    TEActivate(d->te);
  else
    TEDeactivate(d->te);
}

// Return and Enter stand for the default item, Escape and Command-period for the cancel item. The
// hit is written only when the result is true.
Boolean StandardFilter(DialogRef theDialog, EventRecord* theEvent, DialogItemIndex* itemHit) {
  if (!tb::IsDialog(theDialog) || (theEvent->what != keyDown && theEvent->what != autoKey)) return false;
  uint8_t c = uint8_t(theEvent->message & charCodeMask);
  bool command = (theEvent->modifiers & cmdKey) != 0;
  DialogItemIndex item = 0;
  if (!command && (c == kReturnCharCode || c == kEnterCharCode))
    item = theDialog->defaultItem;
  else if ((!command && c == kEscapeCharCode) || (command && c == '.'))
    item = theDialog->cancelItem;
  // A dialog without such an item, or with a disabled one, lets the key go on to the ordinary
  // handling.
  if (item <= 0 || !Enabled(theDialog, item)) return false;
  *itemHit = item;
  return true;
}

}  // namespace

extern "C" {

Boolean IsDialogEvent(const EventRecord* theEvent) { return DialogOf(theEvent) != nullptr; }

Boolean DialogSelect(const EventRecord* theEvent, DialogRef* theDialog, DialogItemIndex* itemHit) {
  DialogRef d = DialogOf(theEvent);
  // The dialog is reported even when the result is false, and is null when the event belongs to
  // none.
  if (theDialog) *theDialog = d;
  if (!d) return false;
  switch (theEvent->what) {
    case mouseDown:
      return HandleMouseDown(d, theEvent, itemHit);
    case keyDown:
    case autoKey:
      return HandleKey(d, theEvent, itemHit);
    case updateEvt:
      HandleUpdate(d);
      return false;
    case activateEvt:
      HandleActivate(d, (theEvent->modifiers & activeFlag) != 0);
      return false;
    default:
      return false;
  }
}

OSErr GetStdFilterProc(ModalFilterUPP* theProc) {
  *theProc = StandardFilter;
  return noErr;
}

void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit) {
  WindowRef front = FrontWindow();
  DialogRef d = front ? GetDialogFromWindow(front) : nullptr;
  if (!d) {
    *itemHit = 0;
    return;
  }
  SetPortDialogPort(d);
  // The display is checked on each pass, so losing it while the dialog is up also ends the loop,
  // with the cancel item as the answer.
  for (;;) {
    // Nobody can answer a dialog without a display.
    if (tb::CurrentDisplay().Kind() == kTBNoDisplay) {
      *itemHit = d->cancelItem;
      return;
    }
    EventRecord event;
    WaitNextEvent(everyEvent, &event, kModalSleepTicks, nullptr);
    DialogItemIndex hit = 0;
    // A caller's filter replaces the standard one entirely, so Return and Escape are handled by
    // default only when no filter is given.
    if (modalFilter ? modalFilter(d, &event, &hit) : StandardFilter(d, &event, &hit)) {
      *itemHit = hit;
      return;
    }
    // The filter may have disposed of or rearranged windows; the dialog
    // itself stays the caller's.
    if (!tb::IsDialog(d)) {
      *itemHit = 0;
      return;
    }
    // The message is a window only for update and activate events, so target is used only after
    // checking the event's kind.
    WindowRef target = reinterpret_cast<WindowRef>(event.message);
    if (event.what == updateEvt && target != &d->window) {
      // An update nobody redrew would come back forever; the window keeps
      // its pixels, so letting it go loses nothing.
      if (tb::IsWindow(target)) {
        BeginUpdate(target);
        EndUpdate(target);
      }
      continue;
    }
    if (event.what == mouseDown) {
      WindowRef w;
      WindowPartCode part = FindWindow(event.where, &w);
      // Clicks in other windows, and in the dialog's own frame or title bar, are answered with a
      // beep and dropped; this is what makes the dialog modal.
      if (w != &d->window || part != inContent) {
        SysBeep(1);
        continue;
      }
    }
    // DialogSelect goes by the window in the message, so without this test it would activate or
    // deactivate another dialog.
    if ((event.what == activateEvt || event.what == updateEvt) && target != &d->window) continue;
    if (DialogSelect(&event, nullptr, &hit)) {
      *itemHit = hit;
      return;
    }
  }
}

}  // extern "C"
