// The Dialog Manager's records: dialogs made from templates and item lists,
// disposing of them, and reading and changing their items.
#include "toolbox/gui/Dialogs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolbox/gui/DialogsPrivate.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/Resources.h"

namespace {

// Builds dialogs from templates and stored item lists, keeps a register of the live ones and lets
// callers read and change their items. Both ways of making a dialog meet in MakeDialog, which
// parses the list, opens a hidden window, fills in the items and then focuses the first editable
// field. One text edit record serves all the editable fields of a dialog: FocusField lends it the
// text handle of the field being edited, and the item keeps ownership. Most calls check the dialog
// against the register first, so a dialog has to be registered before its items can be reached.
constexpr OSType kTemplateType = FourCC('D', 'L', 'O', 'G');
constexpr OSType kItemListType = FourCC('D', 'I', 'T', 'L');
constexpr OSType kControlType = FourCC('C', 'N', 'T', 'L');
// The title's offset, 20, plus its length byte makes 21 bytes, the least a template can hold with
// an empty title.
constexpr size_t kTemplateFixedSize = offsetof(DialogTemplate, title) + 1;
constexpr size_t kControlTemplateFixedSize = 23;  // up to the title's length byte
constexpr int16_t kSelectAll = 32767;

// Every live dialog, from the moment its window opens until DisposeDialog starts. Membership here
// is what IsDialog tests.
std::vector<DialogRef> gDialogs;

int16_t BigEndian16(const uint8_t* p) { return int16_t((p[0] << 8) | p[1]); }

// Returns the caller's buffer, which must outlive the use of the result. Text beyond 255 bytes is
// cut, as the length byte can hold no more.
ConstStr255Param AsPascal(const std::string& text, Str255 buffer) {
  size_t n = std::min<size_t>(text.size(), 255);
  buffer[0] = uint8_t(n);
  std::memcpy(buffer + 1, text.data(), n);
  return buffer;
}

// A control from a 'CNTL' template: rectangle, value, visible, maximum,
// minimum, kind, reference value, title; big-endian as stored. The item's
// rectangle places it.
ControlRef ControlFromResource(WindowRef window, const Rect& rect, int16_t id) {
  Handle h = GetResource(kControlType, id);
  if (!h || size_t(GetHandleSize(h)) < kControlTemplateFixedSize) return nullptr;
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  // The title is held to the bytes that follow the fixed part: with a length byte of 20 in a
  // 30-byte resource, only 30 - 23 = 7 characters are copied.
  size_t titleLength =
      std::min<size_t>(p[kControlTemplateFixedSize - 1], size_t(GetHandleSize(h)) - kControlTemplateFixedSize);
  Str255 title;
  title[0] = uint8_t(titleLength);
  std::memcpy(title + 1, p + kControlTemplateFixedSize, titleLength);
  // The stored order is maximum (12) and then minimum (14), while NewControl takes the minimum
  // first, so the two offsets are swapped here. The stored reference value is not passed on.
  return NewControl(window, &rect, title, BigEndian16(p + 10) != 0, BigEndian16(p + 8), BigEndian16(p + 14),
                    BigEndian16(p + 12), BigEndian16(p + 16), nullptr);
}

// Appends the items in list order, so that item n sits at index n - 1. On failure the items made
// so far stay in the dialog, and the caller must dispose of it to release them. User, icon and
// picture items start with a null handle.
bool MakeItems(DialogRef d, const std::vector<tb::StoredItem>& stored) {
  WindowRef w = &d->window;
  for (const tb::StoredItem& s : stored) {
    DialogItem item{s.type, s.rect, nullptr};
    Str255 title;
    if (tb::IsControlItem(s.type)) {
      ControlRef c = nullptr;
      // The low two bits pick the kind of control. Type 134 is itemDisable (128) + ctrlItem (4) +
      // radCtrl (2), and 134 & 3 gives 2, a radio button.
      int variant = s.type & 3;
      if (variant == resCtrl) {
        // The data is a resource ID here. With fewer than two bytes the control stays null and the
        // whole dialog fails below.
        if (s.data.size() >= 2)
          c = ControlFromResource(w, s.rect, BigEndian16(reinterpret_cast<const uint8_t*>(s.data.data())));
      } else {
        int16_t proc = variant == btnCtrl ? pushButProc : variant == chkCtrl ? checkBoxProc : radioButProc;
        c = NewControl(w, &s.rect, AsPascal(s.data, title), true, 0, 0, 1, proc, nullptr);
      }
      if (!c) return false;
      // Disabled control items are drawn as they are; only their hits are
      // withheld.
      item.handle = reinterpret_cast<Handle>(c);
    } else if (tb::IsTextItem(s.type)) {
      item.handle = NewHandle(Size(s.data.size()));
      if (!item.handle) return false;
      if (!s.data.empty()) std::memcpy(*item.handle, s.data.data(), s.data.size());
    }
    d->items.push_back(item);
  }
  return true;
}

// Releases the text handles only; a control item's handle is really a ControlRef and must not go
// to DisposeHandle.
void ReleaseItems(DialogRef d) {
  // The record's text handle belongs to an item. It is detached before TEDispose so that the loop
  // below is the one place that releases it.
  if (d->te) {
    (**d->te).hText = nullptr;
    TEDispose(d->te);
    d->te = nullptr;
  }
  for (DialogItem& item : d->items)
    if (tb::IsTextItem(item.type) && item.handle) DisposeHandle(item.handle);
  d->items.clear();
}

DialogRef MakeDialog(const Rect* bounds, ConstStr255Param title, bool visible, int16_t procID, WindowRef behind,
                     bool goAway, SRefCon refCon, const uint8_t* itemList, size_t itemListSize) {
  std::vector<tb::StoredItem> stored;
  // Parsing comes before anything is allocated, so a damaged list leaves nothing to undo.
  if (!tb::ReadItemList(itemList, itemListSize, &stored)) return nullptr;
  auto* d = new (std::nothrow) OpaqueDialogPtr;
  if (!d) return nullptr;
  // The window is made hidden and shown once its items exist, so its first
  // update draws them all.
  if (!tb::OpenWindow(&d->window, bounds, title, false, procID, behind, goAway, refCon)) {
    delete d;
    return nullptr;
  }
  d->window.dialog = d;
  // From here on failures go through DisposeDialog, which ignores a dialog that is not registered;
  // before this point a plain delete is enough. FocusField below needs the registration too.
  gDialogs.push_back(d);
  SetPortDialogPort(d);
  if (!MakeItems(d, stored)) {
    DisposeDialog(d);
    return nullptr;
  }
  // Only the first editable field is set up, disabled or not, since BaseType drops the itemDisable
  // bit. A dialog without one keeps a null te.
  for (size_t i = 0; i < d->items.size(); ++i) {
    if (tb::BaseType(d->items[i].type) != editText) continue;
    Rect r = d->items[i].rect;
    d->te = TENew(&r, &r);
    if (!d->te) {
      DisposeDialog(d);
      return nullptr;
    }
    // The new record comes with a text handle of its own. It is given up because FocusField puts
    // the item's handle in its place.
    DisposeHandle((**d->te).hText);
    (**d->te).hText = nullptr;
    tb::FocusField(d, DialogItemIndex(i + 1), 0, kSelectAll);
    break;
  }
  if (visible) ShowWindow(&d->window);
  return d;
}

// The dialog and item a text handle belongs to, if any.
bool OwnerOf(Handle text, DialogRef* dialog, DialogItemIndex* index) {
  // Only text items are compared, as the handle field of other kinds holds something other than
  // text.
  for (DialogRef d : gDialogs)
    for (size_t i = 0; i < d->items.size(); ++i)
      if (d->items[i].handle == text && tb::IsTextItem(d->items[i].type)) {
        *dialog = d;
        *index = DialogItemIndex(i + 1);
        return true;
      }
  return false;
}

}  // namespace

namespace tb {

// Compares addresses without reading through the pointer, so a dialog already disposed of can be
// asked about.
bool IsDialog(DialogRef dialog) {
  return dialog && std::find(gDialogs.begin(), gDialogs.end(), dialog) != gDialogs.end();
}

// Turns the 1-based item number into an index; 0, negative numbers and numbers past the end give
// null. The pointer is into the items vector and lasts only while that vector is unchanged.
const DialogItem* ItemAt(DialogRef dialog, DialogItemIndex item) {
  if (!IsDialog(dialog) || item < 1 || size_t(item) > dialog->items.size()) return nullptr;
  return &dialog->items[size_t(item) - 1];
}

void FocusField(DialogRef d, DialogItemIndex item, int16_t start, int16_t end) {
  const DialogItem* it = ItemAt(d, item);
  if (!it || BaseType(it->type) != editText || !d->te) return;
  DialogDrawing drawing(d);
  TERec& te = **d->te;
  if (d->editField != item) {
    if (d->editField) {
      // The old field is redrawn as inactive while the record and editField still refer to it;
      // after the switch below they describe the new field.
      te.active = false;
      DrawItem(d, d->editField);
    }
    d->editField = item;
    te.hText = it->handle;
    // The length has to be set along with the handle, or the record would apply the old field's
    // length to the new text.
    te.teLength = int16_t(std::min<Size>(GetHandleSize(it->handle), kTEMaxLength));
    te.destRect = te.viewRect = it->rect;
  }
  te.active = d->window.hilited;
  TESetSelect(start, end, d->te);
}

// The current port is noted before SetPort replaces it. PenNormal and the colour calls act on the
// current port, so they must follow SetPort. Objects may nest, each putting back what it found,
// and the dialog must outlive them.
DialogDrawing::DialogDrawing(DialogRef dialog) : savedPort_(CurrentPort()), port_(&dialog->window.port) {
  pen_ = port_->pen;
  fg_ = port_->fg;
  bg_ = port_->bg;
  face_ = port_->txFace;
  size_ = port_->txSize;
  mode_ = port_->txMode;
  SetPort(port_);
  static const RGBColor kBlack = {0, 0, 0};
  static const RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
  PenNormal();
  RGBForeColor(&kBlack);
  RGBBackColor(&kWhite);
  port_->txFace = normal;
  port_->txSize = 0;
  port_->txMode = srcOr;
}

DialogDrawing::~DialogDrawing() {
  port_->pen = pen_;
  port_->fg = fg_;
  port_->bg = bg_;
  port_->txFace = face_;
  port_->txSize = size_;
  port_->txMode = mode_;
  SetCurrentPort(savedPort_);
}

}  // namespace tb

extern "C" {

DialogRef GetNewDialog(int16_t dialogID, void*, WindowRef behind) {
  Handle h = GetResource(kTemplateType, dialogID);
  if (!h || size_t(GetHandleSize(h)) < kTemplateFixedSize) return nullptr;
  DialogTemplate t{};
  // The copy stops at the smaller of the two sizes, and the rest of t stays zero. Working on a
  // copy also lets the title be cut below without changing the resource.
  std::memcpy(&t, *h, std::min(sizeof t, size_t(GetHandleSize(h))));
  // A title longer than the resource holds is cut to what is there.
  t.title[0] = uint8_t(std::min<size_t>(t.title[0], size_t(GetHandleSize(h)) - kTemplateFixedSize));
  Handle items = GetResource(kItemListType, t.itemsID);
  if (!items) return nullptr;
  return MakeDialog(&t.boundsRect, t.title, t.visible, t.procID, behind, t.goAwayFlag,
                    reinterpret_cast<SRefCon>(intptr_t(t.refCon)), reinterpret_cast<const uint8_t*>(*items),
                    size_t(GetHandleSize(items)));
}

DialogRef NewDialog(void*, const Rect* boundsRect, ConstStr255Param title, Boolean visible, int16_t procID,
                    WindowRef behind, Boolean goAwayFlag, SRefCon refCon, Handle items) {
  if (!items) return nullptr;
  return MakeDialog(boundsRect, title, visible, procID, behind, goAwayFlag, refCon,
                    reinterpret_cast<const uint8_t*>(*items), size_t(GetHandleSize(items)));
}

void DisposeDialog(DialogRef theDialog) {
  if (!tb::IsDialog(theDialog)) return;
  // Taken off the register first, so that lookups refuse the dialog while it is torn down. The
  // window is part of the record and must be closed before the delete.
  gDialogs.erase(std::remove(gDialogs.begin(), gDialogs.end(), theDialog), gDialogs.end());
  ReleaseItems(theDialog);
  tb::CloseWindow(&theDialog->window);
  delete theDialog;
}

WindowRef GetDialogWindow(DialogRef dialog) { return dialog ? &dialog->window : nullptr; }

CGrafPtr GetDialogPort(DialogRef dialog) { return dialog ? &dialog->window.port : nullptr; }

void SetPortDialogPort(DialogRef dialog) {
  if (dialog) SetPort(&dialog->window.port);
}

DialogRef GetDialogFromWindow(WindowRef window) { return window ? window->dialog : nullptr; }

DialogItemIndex CountDITL(DialogRef theDialog) {
  return tb::IsDialog(theDialog) ? DialogItemIndex(theDialog->items.size()) : 0;
}

void GetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType* itemType, Handle* item, Rect* box) {
  const DialogItem* it = tb::ItemAt(theDialog, itemNo);
  if (itemType) *itemType = it ? it->type : 0;
  if (item) *item = it ? it->handle : nullptr;
  if (box) *box = it ? it->rect : Rect{0, 0, 0, 0};
}

void SetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item, const Rect* box) {
  if (!tb::ItemAt(theDialog, itemNo)) return;
  DialogItem& it = theDialog->items[size_t(itemNo) - 1];
  it.type = itemType;
  it.handle = item;
  if (box) it.rect = *box;
}

void GetDialogItemText(Handle item, Str255 text) {
  text[0] = 0;
  if (!item) return;
  // Longer text is cut to 255 bytes; the handle itself keeps all of it.
  size_t n = std::min<size_t>(size_t(GetHandleSize(item)), 255);
  text[0] = uint8_t(n);
  std::memcpy(text + 1, *item, n);
}

void SetDialogItemText(Handle item, ConstStr255Param text) {
  if (!item || !text) return;
  SetHandleSize(item, text[0]);
  // When the new size is refused, the old text and the display are left alone.
  if (MemError() != noErr) return;
  std::memcpy(*item, text + 1, text[0]);
  DialogRef d;
  DialogItemIndex index;
  if (!OwnerOf(item, &d, &index)) return;
  // The record shares this handle, so the new characters are already in place and only its length
  // and selection need to follow.
  if (d->editField == index && d->te) {
    TERec& te = **d->te;
    te.teLength = text[0];
    te.selStart = te.selEnd = te.teLength;
  }
  tb::DialogDrawing drawing(d);
  tb::DrawItem(d, index);
}

void SelectDialogItemText(DialogRef theDialog, DialogItemIndex itemNo, int16_t strtSel, int16_t endSel) {
  tb::FocusField(theDialog, itemNo, strtSel, endSel);
}

DialogItemIndex GetDialogKeyboardFocusItem(DialogRef dialog) { return tb::IsDialog(dialog) ? dialog->editField : 0; }

TEHandle GetDialogTextEditHandle(DialogRef dialog) { return tb::IsDialog(dialog) ? dialog->te : nullptr; }

DialogItemIndex FindDialogItem(DialogRef theDialog, Point thePt) {
  if (!tb::IsDialog(theDialog)) return -1;
  // Where items overlap, the earliest in the list wins. The result counts from 0, so a hit on the
  // third item gives 2, and 1 must be added before passing it to ItemAt or GetDialogItem.
  for (size_t i = 0; i < theDialog->items.size(); ++i)
    if (PtInRect(thePt, &theDialog->items[i].rect)) return DialogItemIndex(i);
  return -1;
}

OSErr SetDialogDefaultItem(DialogRef theDialog, DialogItemIndex newItem) {
  if (!tb::IsDialog(theDialog)) return paramErr;
  if (theDialog->defaultItem == newItem) return noErr;
  // The old outline is erased before the new one is drawn, so that where the two meet the new one
  // stays whole. Item 0 means no default and draws nothing.
  if (theDialog->defaultItem) tb::DrawDefaultOutline(theDialog, theDialog->defaultItem, true);
  theDialog->defaultItem = newItem;
  if (newItem) tb::DrawDefaultOutline(theDialog, newItem, false);
  return noErr;
}

OSErr SetDialogCancelItem(DialogRef theDialog, DialogItemIndex newItem) {
  if (!tb::IsDialog(theDialog)) return paramErr;
  theDialog->cancelItem = newItem;
  return noErr;
}

OSErr SetDialogTracksCursor(DialogRef theDialog, Boolean) { return tb::IsDialog(theDialog) ? noErr : paramErr; }

DialogItemIndex GetDialogDefaultItem(DialogRef dialog) { return tb::IsDialog(dialog) ? dialog->defaultItem : 0; }

DialogItemIndex GetDialogCancelItem(DialogRef dialog) { return tb::IsDialog(dialog) ? dialog->cancelItem : 0; }

}  // extern "C"
