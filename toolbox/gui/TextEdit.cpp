// TextEdit for one-line fields: the record, editing by keys and clicks, and
// the drawing of the text with its selection; TETextBox for static text.
#include "toolbox/gui/TextEdit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolbox/gui/Events.h"
#include "toolbox/core/Memory.h"
#include "toolbox/gui/QDPrivate.h"

namespace {

// Points straight into the handle's block, so it must be fetched again after SetHandleSize, which
// may move the block.
const char* Text(TEHandle te) { return (**te).hText ? *(**te).hText : nullptr; }

// Brings both ends into 0 to teLength and puts them in order. Replace erases from selStart to
// selEnd and depends on this.
void ClampSelection(TERec& r) {
  r.selStart = std::clamp<int16_t>(r.selStart, 0, r.teLength);
  r.selEnd = std::clamp<int16_t>(r.selEnd, 0, r.teLength);
  if (r.selStart > r.selEnd) std::swap(r.selStart, r.selEnd);
}

// Replaces the selection with the bytes and puts the insertion point after
// them. False when the text would grow past its limit or memory is refused.
bool Replace(TEHandle te, const char* bytes, int32_t count) {
  TERec& r = **te;
  if (!r.hText) return false;
  // The limit applies to the result, not to the old length: 10 characters with 2 to 5 selected
  // keep 7, so one typed character makes 8. The check comes before anything is changed.
  int32_t kept = r.teLength - (r.selEnd - r.selStart);
  if (kept + count > kTEMaxLength) return false;
  // The edit is made on a copy and written back only once the handle has its new size. If memory
  // is refused, teLength and the selection still describe the old text.
  std::vector<char> text(Text(te), Text(te) + r.teLength);
  text.erase(text.begin() + r.selStart, text.begin() + r.selEnd);
  text.insert(text.begin() + r.selStart, bytes, bytes + count);
  SetHandleSize(r.hText, Size(text.size()));
  if (MemError() != noErr) return false;
  if (!text.empty()) std::memcpy(*r.hText, text.data(), text.size());
  r.teLength = int16_t(text.size());
  r.selStart = r.selEnd = int16_t(r.selStart + count);
  return true;
}

// The pen position of the boundary before character `offset`.
int16_t OffsetX(TEHandle te, int offset) {
  // TextWidth measures with the current port's font settings, so the field's port should be
  // current; Draw sees to this with SetPort.
  return int16_t((**te).destRect.left + TextWidth(Text(te), 0, int16_t(offset)));
}

// Tries every boundary, including the one after the last character, and on a tie keeps the
// earlier. With characters 8 wide, a click 12 from the left is 4 away from both 8 and 16 and gives
// offset 1.
int NearestOffset(TEHandle te, int16_t h) {
  const TERec& r = **te;
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i <= r.teLength; ++i) {
    int d = std::abs(OffsetX(te, i) - h);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Draws the whole field in its port, the port's own state kept.
void Draw(TEHandle te) {
  TERec& r = **te;
  if (!r.inPort) return;
  GrafPtr saved = tb::CurrentPort();
  SetPort(r.inPort);
  Rect oldClip = r.inPort->clipRect;
  Rect clip;
  // Intersecting with the old clip means the field can narrow what its port allows but never widen
  // it.
  tb::Intersect(oldClip, r.viewRect, &clip);
  r.inPort->clipRect = clip;
  // The old contents must go first, because glyphs are blended with whatever lies under them.
  EraseRect(&r.viewRect);
  MoveTo(r.destRect.left, int16_t(r.destRect.top + r.fontAscent));
  if (r.teLength > 0) DrawText(Text(te), 0, r.teLength);
  if (r.active) {
    Rect line{r.destRect.top, OffsetX(te, r.selStart), int16_t(r.destRect.top + r.lineHeight), OffsetX(te, r.selEnd)};
    // An empty selection has no width, so it is widened to one pixel and serves as the insertion
    // point. The inversion comes after the text so that it reverses the characters too.
    if (r.selStart == r.selEnd) line.right = int16_t(line.left + 1);
    InvertRect(&line);
  }
  r.inPort->clipRect = oldClip;
  // The saved port may be null, which SetPort would ignore, leaving the field's port current.
  tb::SetCurrentPort(saved);
}

struct TextLine {
  int32_t start;
  int32_t length;
};

// Breaks at spaces where a word would cross the right edge, and at returns.
std::vector<TextLine> WrapLines(const char* text, int32_t length, int16_t width) {
  // Each pass finds one line: it extends end until a return, the end of the text or a character
  // that no longer fits, and then decides where to cut.
  std::vector<TextLine> lines;
  int32_t start = 0;
  while (start < length) {
    int32_t end = start, lastBreak = -1;
    while (end < length && text[end] != '\r' && text[end] != '\n') {
      if (text[end] == ' ') lastBreak = end;
      // Measures the line including the character at end. The end > start test lets at least one
      // character through however narrow the box, so the loop always moves on. At width 50 with
      // characters 8 wide, six fit (48) and the seventh (56) stops the line.
      if (TextWidth(text, int16_t(start), int16_t(end - start + 1)) > width && end > start) break;
      ++end;
    }
    // Only a line stopped by its width goes back to the last space. A word longer than the whole
    // line has no such space and is cut where it stopped fitting.
    if (end < length && text[end] != '\r' && text[end] != '\n' && lastBreak > start) end = lastBreak;
    lines.push_back({start, end - start});
    start = end;
    // Swallows one separator, so a wrapped line does not begin with the space it broke at. Of two
    // returns in a row, the second yields an empty line.
    if (start < length && (text[start] == ' ' || text[start] == '\r' || text[start] == '\n')) ++start;
  }
  return lines;
}

}  // namespace

extern "C" {

TEHandle TENew(const Rect* destRect, const Rect* viewRect) {
  // The cleared record starts with no text, the selection at 0 and the field inactive, so only the
  // remaining fields are set below.
  Handle record = NewHandleClear(sizeof(TERec));
  if (!record) return nullptr;
  Handle text = NewHandle(0);
  if (!text) {
    DisposeHandle(record);
    return nullptr;
  }
  auto te = reinterpret_cast<TEHandle>(record);
  TERec& r = **te;
  r.destRect = *destRect;
  r.viewRect = *viewRect;
  r.hText = text;
  // The port and the line metrics are taken now, so the port and its font must be set before this
  // call; a later TextSize does not change lineHeight or fontAscent.
  r.inPort = tb::CurrentPort();
  FontInfo fi;
  GetFontInfo(&fi);
  r.lineHeight = int16_t(fi.ascent + fi.descent + fi.leading);
  r.fontAscent = fi.ascent;
  return te;
}

void TEDispose(TEHandle hTE) {
  if (!hTE) return;
  // The text handle is reached through the record, so it has to be released first.
  if ((**hTE).hText) DisposeHandle((**hTE).hText);
  DisposeHandle(reinterpret_cast<Handle>(hTE));
}

// Cuts the text to kTEMaxLength, puts the insertion point at its end and does not redraw. If
// memory is refused, the length and selection stay as they were.
void TESetText(const void* text, int32_t length, TEHandle hTE) {
  TERec& r = **hTE;
  length = std::clamp<int32_t>(length, 0, kTEMaxLength);
  SetHandleSize(r.hText, length);
  if (MemError() != noErr) return;
  if (length > 0) std::memcpy(*r.hText, text, size_t(length));
  r.teLength = int16_t(length);
  r.selStart = r.selEnd = r.teLength;
}

// Returns the field's own handle, not a copy; it still belongs to the record and goes away with
// TEDispose.
Handle TEGetText(TEHandle hTE) { return (**hTE).hText; }

void TESetSelect(int32_t selStart, int32_t selEnd, TEHandle hTE) {
  TERec& r = **hTE;
  // Clamped while still 32 bits wide: 40000 becomes the end of the text, where narrowing first
  // would have made it negative.
  r.selStart = int16_t(std::clamp<int32_t>(selStart, 0, r.teLength));
  r.selEnd = int16_t(std::clamp<int32_t>(selEnd, 0, r.teLength));
  ClampSelection(r);
  Draw(hTE);
}

void TEActivate(TEHandle hTE) {
  (**hTE).active = true;
  Draw(hTE);
}

void TEDeactivate(TEHandle hTE) {
  (**hTE).active = false;
  Draw(hTE);
}

void TEKey(int16_t key, TEHandle hTE) {
  TERec& r = **hTE;
  ClampSelection(r);
  const uint8_t c = uint8_t(key);
  switch (c) {
    case kBackspaceCharCode:
      // Without a selection, the character before the insertion point is selected and then removed
      // by replacing it with nothing. At offset 0 there is nothing to select and the text stays
      // unchanged.
      if (r.selStart == r.selEnd && r.selStart > 0) --r.selStart;
      Replace(hTE, nullptr, 0);
      break;
    case kDeleteCharCode:
      if (r.selStart == r.selEnd && r.selEnd < r.teLength) ++r.selEnd;
      Replace(hTE, nullptr, 0);
      break;
    case kLeftArrowCharCode:
      // With a selection the arrow only collapses it to its left edge; otherwise the insertion
      // point moves one step and stops at 0. The right arrow mirrors this.
      r.selStart = r.selEnd = r.selStart == r.selEnd ? int16_t(std::max(0, r.selStart - 1)) : r.selStart;
      break;
    case kRightArrowCharCode:
      r.selStart = r.selEnd = r.selStart == r.selEnd ? int16_t(std::min<int>(r.teLength, r.selEnd + 1)) : r.selEnd;
      break;
    default:
      // Other control characters leave the text alone and skip the redraw.
      if (c < 0x20) return;
      Replace(hTE, reinterpret_cast<const char*>(&c), 1);
      break;
  }
  Draw(hTE);
}

void TEClick(Point pt, Boolean fExtend, TEHandle hTE) {
  TERec& r = **hTE;
  ClampSelection(r);
  // The anchor stays fixed while the other end follows the mouse. An extending click keeps the
  // start of the old selection: with 3 to 6 selected, a click at offset 1 selects 1 to 3.
  int anchor = fExtend ? r.selStart : NearestOffset(hTE, pt.h);
  auto select = [&](int to) {
    r.selStart = int16_t(std::min(anchor, to));
    r.selEnd = int16_t(std::max(anchor, to));
    Draw(hTE);
  };
  select(NearestOffset(hTE, pt.h));
  // Does not return until the button is released; the selection is updated and the field redrawn
  // on each pass.
  while (StillDown()) {
    Point now;
    GetMouse(&now);
    select(NearestOffset(hTE, now.h));
  }
}

void TEIdle(TEHandle) {}

void TEUpdate(const void*, TEHandle hTE) { Draw(hTE); }

void TEDelete(TEHandle hTE) {
  Replace(hTE, nullptr, 0);
  Draw(hTE);
}

void TEInsert(const void* text, int32_t length, TEHandle hTE) {
  TERec& r = **hTE;
  // Collapses the selection to its end so that Replace removes nothing and the new text goes in
  // after what was selected.
  r.selStart = r.selEnd;
  Replace(hTE, static_cast<const char*>(text), std::max<int32_t>(length, 0));
  Draw(hTE);
}

void TETextBox(const void* text, int32_t length, const Rect* box, int16_t just) {
  // Comes before the tests below, so empty text still clears the box.
  EraseRect(box);
  if (!text || length <= 0) return;
  GrafPtr port = tb::CurrentPort();
  if (!port) return;
  const char* bytes = static_cast<const char*>(text);
  FontInfo fi;
  GetFontInfo(&fi);
  const int16_t lineHeight = int16_t(fi.ascent + fi.descent + fi.leading);
  const int16_t width = int16_t(box->right - box->left);
  Rect oldClip = port->clipRect;
  Rect clip;
  tb::Intersect(oldClip, *box, &clip);
  port->clipRect = clip;
  int16_t baseline = int16_t(box->top + fi.ascent);
  for (const TextLine& line : WrapLines(bytes, length, width)) {
    int16_t w = TextWidth(bytes, int16_t(line.start), int16_t(line.length));
    int16_t x = box->left;
    // In a box 100 wide, a line of 60 starts 20 from the left. A line wider than the box starts
    // left of it and is cut by the clip.
    if (just == teCenter) x = int16_t(box->left + (width - w) / 2);
    if (just == teFlushRight) x = int16_t(box->right - w);
    MoveTo(x, baseline);
    DrawText(bytes, int16_t(line.start), int16_t(line.length));
    // Lines below the box are not skipped; the clip set above hides them.
    baseline = int16_t(baseline + lineHeight);
  }
  port->clipRect = oldClip;
}

}  // extern "C"
