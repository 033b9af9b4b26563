// The dialog helpers: opening a movable modal dialog centred on the main
// screen, one modal step that hands the host the events of its own windows,
// and reading and writing the dialog's items.
#pragma once

#include "harness/record/ImageInfo.h"
#include "toolbox/gui/Dialogs.h"

// Window kinds a template may be given.
constexpr int16_t kMovableModalKind = 5;
constexpr int16_t kPlainModalKind = 1;
// The host's window definition 128, variant 5.
constexpr int16_t kHostMovableModalKind = 128 * 16 + 5;

// What one modal step keeps while it runs, reached through the dialog
// window's reference value, which it stands in for during the step.
struct ModalStepRecord {
  SRefCon savedRefCon;    // the window's own reference value
  ModalFilterUPP filter;  // the caller's extra filter, or none
  ProcessEventProc hook;  // the host's event hook, or none
};

// Opens template id as a movable modal dialog centred on the main screen;
// behind is (WindowPtr)-1 for in front of all windows. Null when the
// template is missing or the dialog cannot be made.
DialogPtr GetNewMooDialog(int16_t id, void* storage, WindowPtr behind);
// One modal step with the host's event hook of info's FilterRecord.
void MooModalDialog(ImageInfo* info, DialogPtr dialog, ModalFilterUPP filter, int16_t* item);

// Puts the template's window centred across the main screen and a third of
// the way down the space below the menu bar.
void CenterDialog(DialogTHndl tmpl);
// Chooses a window kind that older systems have.
void SetUpMoveableModal(DialogTHndl tmpl, OSType signature);
void MoveableModalDialog(DialogPtr dialog, ProcessEventProc hook, ModalFilterUPP filter, int16_t* item);
// The modal step's event filter: the caller's filter first, then dragging by
// the title bar, other windows' updates and activations and idle time to the
// host, and last the standard filter.
Boolean DialogFilter(DialogPtr dialog, EventRecord* event, int16_t* item);

void GetDRect(DialogPtr dialog, int16_t item, Rect* r);
// Text items hold the number as their text, other items as their control's
// title.
void SetDNum(DialogPtr dialog, int16_t item, int32_t value);
int32_t GetDNum(DialogPtr dialog, int16_t item);
// Makes item the default item and item 2 the cancel item.
void OutlineButton(DialogPtr dialog, int16_t item);
// The item's rectangle waits for the next update, which calls a user item's
// draw routine.
void InvalItem(DialogPtr dialog, int16_t item);
