// The Dialog Manager: dialogs made from a template ('DLOG') and its item list
// ('DITL'), their items (buttons, check boxes, radio buttons, static and
// editable text, user items with draw routines), the modal step with an event
// filter, the standard filter, default and cancel items, and item text.
//
// Items are numbered from 1 in the order of the item list. A template as
// GetResource hands it out is a DialogTemplate in the machine's byte order,
// so that its window rectangle and kind can be changed before the dialog is
// made; the item list stays in its stored form, which only the Dialog Manager
// reads.
#pragma once

#include <cstddef>

#include "toolbox/gui/Controls.h"
#include "toolbox/gui/Events.h"
#include "toolbox/gui/TextEdit.h"
#include "toolbox/gui/Windows.h"

struct OpaqueDialogPtr;
typedef OpaqueDialogPtr* DialogRef;
typedef DialogRef DialogPtr;
typedef int16_t DialogItemIndex;
typedef int16_t DialogItemType;

enum : DialogItemType {
  userItem = 0,
  ctrlItem = 4,
  btnCtrl = 0,  // added to ctrlItem
  chkCtrl = 1,
  radCtrl = 2,
  resCtrl = 3,  // a control from a 'CNTL' resource
  statText = 8,
  editText = 16,
  iconItem = 32,
  picItem = 64,
  itemDisable = 128,  // added to any type: the item reports no hits
};

// The template's stored layout, two-byte aligned as it always was.
#pragma pack(push, 2)
struct DialogTemplate {
  Rect boundsRect;  // the content, global coordinates
  int16_t procID;   // the window kind
  Boolean visible;
  Boolean filler1;
  Boolean goAwayFlag;
  Boolean filler2;
  int32_t refCon;
  int16_t itemsID;
  Str255 title;
};
#pragma pack(pop)
static_assert(offsetof(DialogTemplate, procID) == 8 && offsetof(DialogTemplate, refCon) == 14 &&
                  offsetof(DialogTemplate, itemsID) == 18 && offsetof(DialogTemplate, title) == 20,
              "a dialog template keeps its stored layout");
typedef DialogTemplate* DialogTPtr;
typedef DialogTPtr* DialogTHndl;

extern "C" {

typedef Boolean (*ModalFilterProcPtr)(DialogRef theDialog, EventRecord* theEvent, DialogItemIndex* itemHit);
typedef ModalFilterProcPtr ModalFilterUPP;
typedef void (*UserItemProcPtr)(DialogRef theDialog, DialogItemIndex itemNo);
typedef UserItemProcPtr UserItemUPP;

inline ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr userRoutine) { return userRoutine; }
inline void DisposeModalFilterUPP(ModalFilterUPP) {}
inline Boolean InvokeModalFilterUPP(DialogRef theDialog, EventRecord* theEvent, DialogItemIndex* itemHit,
                                    ModalFilterUPP userUPP) {
  return userUPP(theDialog, theEvent, itemHit);
}
inline UserItemUPP NewUserItemUPP(UserItemProcPtr userRoutine) { return userRoutine; }
inline void DisposeUserItemUPP(UserItemUPP) {}

// The dialog of template dialogID from the current resource chain, its
// first editable field holding the insertion point with its text selected.
// storage is not used. Null when a resource is missing or damaged, memory is
// refused or there is no display.
DialogRef GetNewDialog(int16_t dialogID, void* dStorage, WindowRef behind);
// The same from parts; the item list (stored form) is read, not kept.
DialogRef NewDialog(void* dStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, int16_t procID,
                    WindowRef behind, Boolean goAwayFlag, SRefCon refCon, Handle items);
void DisposeDialog(DialogRef theDialog);

WindowRef GetDialogWindow(DialogRef dialog);
CGrafPtr GetDialogPort(DialogRef dialog);
void SetPortDialogPort(DialogRef dialog);
// Null when the window is no dialog's.
DialogRef GetDialogFromWindow(WindowRef window);

DialogItemIndex CountDITL(DialogRef theDialog);
// The item's type, its handle (a text item's text, a control item's
// ControlRef, a user item's draw routine) and its rectangle. An item number
// outside the list gives type 0, a null handle and an empty rectangle.
void GetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType* itemType, Handle* item, Rect* box);
// Changes an item's type, handle and rectangle; the way to give a user item
// its draw routine.
void SetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item, const Rect* box);
void GetDialogItemText(Handle item, Str255 text);
// Also redraws the item, and for the field being edited puts the insertion
// point after the text.
void SetDialogItemText(Handle item, ConstStr255Param text);
// Makes the editable field the one being edited and selects the characters
// from strtSel to endSel (held within the text).
void SelectDialogItemText(DialogRef theDialog, DialogItemIndex itemNo, int16_t strtSel, int16_t endSel);
DialogItemIndex GetDialogKeyboardFocusItem(DialogRef dialog);
TEHandle GetDialogTextEditHandle(DialogRef dialog);
// The item under a point (window coordinates), counted from 0 as it always
// was; -1 for none.
DialogItemIndex FindDialogItem(DialogRef theDialog, Point thePt);

void DrawDialog(DialogRef theDialog);
void UpdateDialog(DialogRef theDialog, RgnHandle updateRgn);

// The default item is drawn with a heavy outline; the standard filter maps
// Return and Enter to it, Escape and Command-period to the cancel item.
OSErr SetDialogDefaultItem(DialogRef theDialog, DialogItemIndex newItem);
OSErr SetDialogCancelItem(DialogRef theDialog, DialogItemIndex newItem);
OSErr SetDialogTracksCursor(DialogRef theDialog, Boolean tracks);
DialogItemIndex GetDialogDefaultItem(DialogRef dialog);
DialogItemIndex GetDialogCancelItem(DialogRef dialog);

// One modal step for the front window's dialog: events until an item is hit.
// The filter sees every event first (the standard filter when none is
// given); an update of another window that nobody redraws is let go. With no
// display the step ends at once with the cancel item.
void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit);
OSErr GetStdFilterProc(ModalFilterUPP* theProc);
// The Dialog Manager's handling of one event for the dialog that owns it:
// true with the item when an item was hit.
Boolean IsDialogEvent(const EventRecord* theEvent);
Boolean DialogSelect(const EventRecord* theEvent, DialogRef* theDialog, DialogItemIndex* itemHit);

}  // extern "C"
