// The Dialog Manager's inside: the dialog record, its items, and the pieces
// shared by making, drawing and event handling.
#pragma once

#include <string>
#include <vector>

#include "toolbox/gui/Dialogs.h"
#include "toolbox/gui/WindowsPrivate.h"

struct DialogItem {
  DialogItemType type;
  Rect rect;
  Handle handle;  // text handle, ControlRef or UserItemUPP, as the type says
};

// The window comes first, so that old code that casts a dialog to its
// window or port still works.
struct OpaqueDialogPtr {
  OpaqueWindowPtr window;
  std::vector<DialogItem> items;
  DialogItemIndex editField = 0;  // the field being edited; 0 for none
  DialogItemIndex defaultItem = 0;
  DialogItemIndex cancelItem = 0;
  TEHandle te = nullptr;  // its text handle is the edited field's own
};

namespace tb {

bool IsDialog(DialogRef dialog);
const DialogItem* ItemAt(DialogRef dialog, DialogItemIndex item);
inline DialogItemType BaseType(DialogItemType type) { return DialogItemType(type & ~itemDisable); }
inline bool IsTextItem(DialogItemType type) { return BaseType(type) == statText || BaseType(type) == editText; }
inline bool IsControlItem(DialogItemType type) { return (BaseType(type) & ~3) == ctrlItem; }

// One item as read from a stored item list.
struct StoredItem {
  Rect rect;
  DialogItemType type;
  std::string data;  // text, title, or a two-byte resource ID
};
// False for a list that is cut short or counts past its end.
bool ReadItemList(const uint8_t* bytes, size_t size, std::vector<StoredItem>* items);

// Moves the insertion point to another editable field and selects its text
// from start to end.
void FocusField(DialogRef dialog, DialogItemIndex item, int16_t start, int16_t end);
void DrawItem(DialogRef dialog, DialogItemIndex item);
void DrawDefaultOutline(DialogRef dialog, DialogItemIndex item, bool erase);

// While it lives, the dialog's port is current with a plain pen, black on
// white and the plain system font; the port's own state and the previous
// port come back after.
class DialogDrawing {
 public:
  explicit DialogDrawing(DialogRef dialog);
  ~DialogDrawing();
  DialogDrawing(const DialogDrawing&) = delete;
  DialogDrawing& operator=(const DialogDrawing&) = delete;

 private:
  GrafPtr savedPort_;
  GrafPtr port_;
  PenState pen_;
  RGBColor fg_;
  RGBColor bg_;
  int16_t face_;
  int16_t size_;
  int16_t mode_;
};

}  // namespace tb
