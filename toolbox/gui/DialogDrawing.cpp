// Drawing a dialog: each item by its type, the window's controls, and the
// heavy outline of the default button.
#include "toolbox/gui/ControlsPrivate.h"
#include "toolbox/gui/DialogsPrivate.h"
#include "toolbox/core/Memory.h"

namespace {

constexpr int16_t kFieldFrameOutset = 3;  // an editable field's frame lies outside its rectangle
// FrameRoundRect draws inside its rectangle, so a ring 4 pixels out with a pen of 3 leaves one
// clear pixel around the button: for a left edge at 100 it covers 96 to 98.
constexpr int16_t kDefaultOutlineOutset = 4;
constexpr int16_t kDefaultOutlinePen = 3;
constexpr int16_t kDefaultOutlineCorner = 16;

void DrawField(DialogRef d, DialogItemIndex index, const DialogItem& item) {
  Rect frame = item.rect;
  InsetRect(&frame, -kFieldFrameOutset, -kFieldFrameOutset);
  FrameRect(&frame);
  // The field being edited is drawn from its TextEdit record; the others are drawn below from the
  // text in the item's handle.
  if (d->te && d->editField == index) {
    TEUpdate(&item.rect, d->te);
    return;
  }
  EraseRect(&item.rect);
  FontInfo fi;
  GetFontInfo(&fi);
  Rect clip = item.rect;
  GrafPtr port = &d->window.port;
  Rect oldClip = port->clipRect;
  // Narrows the clip to the field so that long text cannot run over the frame; the old clip is put
  // back after drawing.
  tb::Intersect(oldClip, clip, &port->clipRect);
  // The pen marks the baseline, so the ascent is added: top 40 with ascent 12 puts it at 52.
  MoveTo(item.rect.left, int16_t(item.rect.top + fi.ascent));
  if (item.handle) DrawText(*item.handle, 0, int16_t(GetHandleSize(item.handle)));
  port->clipRect = oldClip;
}

bool Touches(const DialogItem& item, const Rect& area) {
  Rect r = item.rect;
  // Counts the frame as part of the field, so an update that touches only the frame still redraws
  // it.
  if (tb::BaseType(item.type) == editText) InsetRect(&r, -kFieldFrameOutset, -kFieldFrameOutset);
  Rect common;
  return tb::Intersect(r, area, &common);
}

void DrawArea(DialogRef d, const Rect& area) {
  tb::DialogDrawing drawing(d);
  // Control items are skipped because the window's control list is drawn next, and they would be
  // drawn twice. Item numbers start at 1, hence i + 1.
  for (size_t i = 0; i < d->items.size(); ++i)
    if (!tb::IsControlItem(d->items[i].type) && Touches(d->items[i], area)) tb::DrawItem(d, DialogItemIndex(i + 1));
  for (OpaqueControlRef* c : d->window.controls) {
    Rect common;
    if (tb::Intersect(c->bounds, area, &common)) Draw1Control(c);
  }
  if (d->defaultItem) tb::DrawDefaultOutline(d, d->defaultItem, false);
}

}  // namespace

namespace tb {

// Called with the dialog's port current and a plain pen.
void DrawItem(DialogRef d, DialogItemIndex index) {
  const DialogItem* item = ItemAt(d, index);
  if (!item) return;
  switch (BaseType(item->type)) {
    case statText:
      if (item->handle) TETextBox(*item->handle, int32_t(GetHandleSize(item->handle)), &item->rect, teFlushDefault);
      break;
    case editText:
      DrawField(d, index, *item);
      break;
    case userItem:
      // For a user item the handle field holds the drawing routine itself, so it is cast and
      // called, not dereferenced.
      if (item->handle) reinterpret_cast<UserItemUPP>(item->handle)(d, index);
      break;
    default:
      if (IsControlItem(item->type)) Draw1Control(reinterpret_cast<ControlRef>(item->handle));
      break;
  }
}

void DrawDefaultOutline(DialogRef d, DialogItemIndex index, bool erase) {
  const DialogItem* item = ItemAt(d, index);
  if (!item || !IsControlItem(item->type)) return;
  DialogDrawing drawing(d);
  Rect ring = item->rect;
  InsetRect(&ring, -kDefaultOutlineOutset, -kDefaultOutlineOutset);
  PenSize(kDefaultOutlinePen, kDefaultOutlinePen);
  // patBic clears the pixels a black pen would set, so the same ring removes the outline.
  if (erase) PenMode(patBic);
  FrameRoundRect(&ring, kDefaultOutlineCorner, kDefaultOutlineCorner);
}

}  // namespace tb

extern "C" {

void DrawDialog(DialogRef theDialog) {
  if (tb::IsDialog(theDialog)) DrawArea(theDialog, theDialog->window.port.portRect);
}

void UpdateDialog(DialogRef theDialog, RgnHandle updateRgn) {
  if (!tb::IsDialog(theDialog)) return;
  // Works from the region's bounding box, so items outside an irregular region may be redrawn too;
  // a null region means the whole port.
  DrawArea(theDialog, updateRgn ? (**updateRgn).rgnBBox : theDialog->window.port.portRect);
}

}  // extern "C"
