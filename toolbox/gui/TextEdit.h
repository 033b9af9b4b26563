// TextEdit, as much as editable dialog fields need: one line of text in a
// rectangle, a selection or insertion point, keys and clicks that edit it,
// and TETextBox for wrapped static text. The insertion point does not
// blink, so a snapshot of a field is always the same.
#pragma once

#include "toolbox/gui/QuickDraw.h"

// Text runs to this many bytes.
constexpr int32_t kTEMaxLength = 32767;

struct TERec {
  Rect destRect;
  Rect viewRect;
  int16_t selStart;
  int16_t selEnd;
  int16_t teLength;
  Handle hText;  // the text's bytes; disposed of by TEDispose unless set to null first
  GrafPtr inPort;
  Boolean active;
  int16_t lineHeight;
  int16_t fontAscent;
};
typedef TERec* TEPtr;
typedef TEPtr* TEHandle;

enum : int16_t {
  teFlushDefault = 0,
  teCenter = 1,
  teFlushRight = -1,
  teFlushLeft = -2,
};

extern "C" {

// An empty record in the current port. Null when memory is refused.
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle hTE);
// Replaces the text and puts the insertion point at its end; no drawing.
void TESetText(const void* text, int32_t length, TEHandle hTE);
Handle TEGetText(TEHandle hTE);
// Held within the text; start and end may come in either order.
void TESetSelect(int32_t selStart, int32_t selEnd, TEHandle hTE);
void TEActivate(TEHandle hTE);
void TEDeactivate(TEHandle hTE);
// Printable characters replace the selection; backspace and forward delete
// remove it or the character before or after; the left and right arrows
// move the insertion point. Other control characters are ignored.
void TEKey(int16_t key, TEHandle hTE);
// Places the insertion point at the character boundary nearest pt, or with
// fExtend stretches the selection to it, and follows the mouse while the
// button is down.
void TEClick(Point pt, Boolean fExtend, TEHandle hTE);
void TEIdle(TEHandle hTE);
void TEUpdate(const void* rUpdate, TEHandle hTE);
void TEDelete(TEHandle hTE);
void TEInsert(const void* text, int32_t length, TEHandle hTE);
// Erases box and draws the text in it in the current port, broken into lines
// between words.
void TETextBox(const void* text, int32_t length, const Rect* box, int16_t just);

}  // extern "C"
