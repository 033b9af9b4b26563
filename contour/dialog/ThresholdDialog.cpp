// The threshold dialog: opening dialog 1020 over a histogram of the whole
// image, the modal loop with its fields, arrows, scroll bars and scale
// buttons, and the hand-back of the four levels on OK.
#include "contour/dialog/ThresholdDialog.h"

#include <algorithm>
#include <cstdlib>

#include "contour/dialog/ThresholdDialogPrivate.h"
#include "harness/dialog/DialogHelpers.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/Resources.h"
#include "toolbox/gui/Controls.h"
#include "toolbox/gui/Display.h"
#include "toolbox/gui/Events.h"

namespace {

// Everything one dialog holds from opening to closing.
struct DialogState {
  DialogPtr dialog;
  NamedImage* image;
  ImageInfo* info;
  int32_t sampleBytes;
  // Working copies: the caller's own variables stay untouched until the dialog ends with OK.
  int32_t levels[4];
  HistogramCounts histogram;
  int32_t scale;
  Rect hist;
  Rect strips[4];
  Rect preview;
  // Image rows and columns on view. The size is settled at opening; afterwards the rectangle only
  // moves.
  Rect viewport;
  int16_t hOffset, vOffset;
  // Image size less preview size on each axis. At zero or below the axis has no scroll bar and its
  // offset stays 0.
  int16_t hRange, vRange;
  ControlRef hBar, vBar;
  // Set by the item handlers and cleared by the modal loop, which redraws before it waits for the
  // next item.
  Boolean previewDirty, arrowsDirty;
  PreviewBuffers buffers;
  GWorldPtr world;
};

// On failure the buffers that were obtained stay allocated, so the caller must run
// _ReleaseDialogBuffers whatever the result. With 100 columns, 3 planes and 2-byte samples a row
// takes 102 * 3 * 2 = 612 bytes.
Boolean _AllocateDialogBuffers(DialogState* s) {
  const int32_t cols = std::max<int32_t>(s->info->cols, 0);
  const int32_t planes = std::abs(int32_t(s->info->storedPlanes));
  const Size rowBytes = (Size(cols) + 2) * planes * s->sampleBytes;
  const Size brightnessBytes = (Size(cols) + 2) * 2;
  PreviewBuffers* b = &s->buffers;
  b->previous = NewPtrClear(rowBytes);
  b->current = NewPtrClear(rowBytes);
  b->previousBrightness = NewPtrClear(brightnessBytes);
  b->currentBrightness = NewPtrClear(brightnessBytes);
  b->marks = NewPtrClear(brightnessBytes);
  return b->previous && b->current && b->previousBrightness && b->currentBrightness && b->marks;
}

// Copes with a partly filled set and with a second call, since null entries are skipped and
// released ones become null.
void _ReleaseDialogBuffers(DialogState* s) {
  Ptr* all[] = {&s->buffers.previous, &s->buffers.current, &s->buffers.previousBrightness,
                &s->buffers.currentBrightness, &s->buffers.marks};
  for (Ptr* buffer : all) {
    if (*buffer) DisposePtr(*buffer);
    *buffer = nullptr;
  }
}

void _DrawAllArrows(DialogState* s) {
  SetPortDialogPort(s->dialog);
  for (const Rect& strip : s->strips) EraseRect(&strip);
  // The half width comes from the strip's height, so the sides slope at about 45 degrees; strip
  // 0's height serves all four.
  const int16_t halfWidth = int16_t(s->strips[0].bottom - s->strips[0].top - 1);
  for (int32_t k = 0; k < 4; k++) _DrawArrow(&s->strips[k], s->levels[k], s->hist.left, halfWidth);
}

void _UpdateViewport(DialogState* s) {
  if (s->hRange > 0 && s->hBar) SetControlValue(s->hBar, s->hOffset);
  if (s->vRange > 0 && s->vBar) SetControlValue(s->vBar, s->vOffset);
  // Moves by the difference to the wanted corner, which keeps the size: left 10 with offset 30
  // shifts by 20.
  OffsetRect(&s->viewport, int16_t(s->hOffset - s->viewport.left), int16_t(s->vOffset - s->viewport.top));
}

void _LevelField(DialogState* s, int16_t item) {
  const int32_t k = item - kItemFirstLevelField;
  // The mark is XOR-drawn, so it must be drawn again at the old level to vanish before the level
  // changes.
  XDrawThreshLine(s->dialog, s->levels[k]);
  int32_t level = GetDNum(s->dialog, item);
  if (level < kLowestLevel) {
    level = kLowestLevel;  // the field keeps what was typed
  } else if (level > kHighestLevel) {
    // Unlike a value that is too low, one that is too high is corrected on screen: 300 becomes 255
    // in the field too.
    level = kHighestLevel;
    SetDNum(s->dialog, item, level);
  }
  s->levels[k] = level;
  XDrawThreshLine(s->dialog, level);
  s->previewDirty = s->arrowsDirty = true;
  _UpdateViewport(s);
}

// Follows the mouse along the histogram while the button is down; the
// preview waits for the release.
void _ArrowStrip(DialogState* s, int16_t item) {
  const int32_t k = item - kItemFirstArrowStrip;
  const Rect& strip = s->strips[k];
  const int16_t halfWidth = int16_t(strip.bottom - strip.top - 1);
  SetPortDialogPort(s->dialog);
  const int32_t start = s->levels[k];
  int32_t cur = start;
  do {
    Point mouse;
    GetMouse(&mouse);
    // The histogram has one column per level: with its left edge at 40, a mouse at 140 gives 100.
    // Beyond either end the level sticks at 0 or 255.
    const int32_t v = std::clamp<int32_t>(mouse.h - s->hist.left, kLowestLevel, kHighestLevel);
    // A starting level above 255 differs from any clamped value, so a mere click brings it into
    // range.
    if (v != cur) {
      XDrawThreshLine(s->dialog, cur);
      SetDNum(s->dialog, int16_t(kItemFirstLevelField + k), v);
      SetPortDialogPort(s->dialog);
      // The old level may be any 32-bit value on the first move; the clamp keeps the rectangle's
      // edges within 16 bits. Such an arrow lies outside the strip, SectRect finds no overlap and
      // nothing is erased.
      const int32_t oldX = std::clamp<int32_t>(cur + s->hist.left, -16384, 16383);
      // The right edge is exclusive, hence the extra 1: an arrow at 140 clears columns 130 to 149.
      Rect old{strip.top, int16_t(oldX - kArrowEraseLeft), strip.bottom, int16_t(oldX + kArrowEraseRight + 1)};
      Rect erase;
      if (SectRect(&old, &strip, &erase)) EraseRect(&erase);
      _DrawArrow(&strip, v, s->hist.left, halfWidth);
      XDrawThreshLine(s->dialog, v);
      cur = v;
      s->previewDirty = s->arrowsDirty = true;
    }
  } while (StillDown());
  // During the drag only cur follows the mouse; the shared level changes once, after the release.
  s->levels[k] = cur;
  SelectDialogItemText(s->dialog, int16_t(kItemFirstLevelField + k), 0, kSelectAllText);
  if (cur != start) _UpdateViewport(s);
}

void _ScrollBar(DialogState* s, int16_t item) {
  const bool vertical = item == kItemVerticalBar;
  ControlRef bar = vertical ? s->vBar : s->hBar;
  const int16_t range = vertical ? s->vRange : s->hRange;
  if (range <= 0 || !bar) return;
  int16_t* offset = vertical ? &s->vOffset : &s->hOffset;
  // A page click moves by half the preview, so half of the old view stays visible.
  const int16_t halfStep =
      int16_t((vertical ? s->preview.bottom - s->preview.top : s->preview.right - s->preview.left) / 2);
  SetPortDialogPort(s->dialog);
  Point mouse;
  GetMouse(&mouse);
  // Returns once the button is released, with part 0 if that was outside the part pressed. Without
  // an action procedure the offset changes once per click, not repeatedly while held.
  switch (TrackControl(bar, mouse, nullptr)) {
    case kControlUpButtonPart:
      if (*offset > 0) --*offset;
      break;
    case kControlDownButtonPart:
      if (*offset < range - 1) ++*offset;
      break;
    case kControlPageUpPart:
      *offset = int16_t(std::max(0, *offset - halfStep));
      break;
    case kControlPageDownPart:
      *offset = int16_t(std::min(range - 1, *offset + halfStep));
      break;
    // Tracking has already moved the thumb, so the new offset is read from the control.
    case kControlIndicatorPart:
      *offset = int16_t(std::clamp<int32_t>(GetControlValue(bar), 0, range));
      break;
    default:
      break;
  }
  s->previewDirty = true;
  _UpdateViewport(s);
}

// Steps by a factor of 1.5 in integers, so the two buttons are not exact inverses: 100 goes to 66,
// then back to 99. The 64-bit products keep large counts from overflowing.
void _ChangeScale(DialogState* s, int16_t item) {
  if (item == kItemMagnify)
    s->scale = std::max<int32_t>(int32_t(int64_t(s->scale) * 2 / 3), kSmallestHistogramScale);
  else
    s->scale = std::min<int32_t>(int32_t(std::min<int64_t>(int64_t(s->scale) * 3 / 2, INT32_MAX)),
                                 s->histogram.maxCount);
  SetPortDialogPort(s->dialog);
  // Marks come off before the redraw and go on after it, leaving each drawn as later XOR erasing
  // expects.
  for (int32_t level : s->levels) XDrawThreshLine(s->dialog, level);
  _DrawHistogram(s->dialog, &s->histogram, s->scale, true);
  for (int32_t level : s->levels) XDrawThreshLine(s->dialog, level);
}

void _Act(DialogState* s, int16_t item) {
  if (item >= kItemFirstLevelField && item <= kItemLastLevelField)
    _LevelField(s, item);
  else if (item >= kItemFirstArrowStrip && item <= kItemLastArrowStrip)
    _ArrowStrip(s, item);
  else if (item == kItemVerticalBar || item == kItemHorizontalBar)
    _ScrollBar(s, item);
  else if (item == kItemMagnify || item == kItemReduce)
    _ChangeScale(s, item);
}

void _RefreshPreview(DialogState* s) {
  SetPortDialogPort(s->dialog);
  Rect frame = s->preview;
  InsetRect(&frame, -1, -1);
  FrameRect(&frame);
  // Without a world the dialog still works, but no preview is computed.
  if (s->world) _ComputePreview(s->image, s->info, s->sampleBytes, &s->viewport, s->levels, &s->buffers, s->world);
  // The new pixels reach the screen through the item's draw routine when the update is handled.
  InvalItem(s->dialog, kItemPreview);
}

// Opening, the loop and closing; the levels in s->levels are the caller's on
// entry and, when the result is OK, the ones to hand back.
int16_t _RunThresholdDialog(DialogState* s) {
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  const int16_t cols = std::max<int16_t>(s->info->cols, 0), rows = std::max<int16_t>(s->info->rows, 0);
  s->viewport = Rect{0, 0, rows, cols};

  // Stays in force if the user cancels while the histogram is being counted.
  int16_t item = kItemCancel;
  s->dialog = GetNewMooDialog(kThresholdDialogID, nullptr, kFirstWindowOfClass);
  if (!s->dialog) {
    // Without a display or without its template the dialog is cancelled (the
    // host tells why); otherwise its memory was refused and it was never shown.
    const bool noDisplay = TBWindowRefusedForNoDisplay(), noTemplate = ResError() == resNotFound;
    SetGWorld(savedPort, savedDevice);
    return noDisplay || noTemplate ? int16_t(kItemCancel) : kDialogNotShown;
  }
  GetDRect(s->dialog, kItemPreview, &s->preview);
  const int16_t previewWidth = int16_t(s->preview.right - s->preview.left);
  const int16_t previewHeight = int16_t(s->preview.bottom - s->preview.top);
  // The viewport is the smaller of image and preview on each axis.
  if (previewHeight < rows) s->viewport.bottom = previewHeight;
  if (previewWidth < cols) s->viewport.right = previewWidth;

  Rect worldBounds{0, 0, previewHeight, previewWidth};
  if (NewGWorld(&s->world, 32, &worldBounds, nullptr, nullptr, 0) == noErr && s->world) {
    SetGWorld(s->world, nullptr);
    // Grey remains wherever an image smaller than the preview leaves the world uncovered.
    RGBBackColor(&kPreviewMidGrey);
    EraseRect(&worldBounds);
    RGBBackColor(&kDialogWhite);
    RGBForeColor(&kDialogBlack);
    SetGWorld(savedPort, savedDevice);
  } else {
    s->world = nullptr;
  }

  // Buffers refused are a failure of the run, not the user's cancel.
  const bool buffers = _AllocateDialogBuffers(s);
  if (!buffers) item = kDialogNotShown;
  // The preview's current row doubles as scratch space here, as no preview has been computed yet.
  if (buffers && _CountHistogram(s->image, s->info, s->sampleBytes, s->buffers.current, &s->histogram)) {
    // A 1000-column image in a 200-pixel preview gives 800; a 150-column one gives -50 and no bar.
    s->hRange = int16_t(cols - previewWidth);
    s->vRange = int16_t(rows - previewHeight);
    GetDRect(s->dialog, kItemHistogram, &s->hist);
    for (int32_t k = 0; k < 4; k++) GetDRect(s->dialog, int16_t(kItemFirstArrowStrip + k), &s->strips[k]);

    SetPortDialogPort(s->dialog);
    _DrawHistogram(s->dialog, &s->histogram, s->histogram.maxCount, false);
    for (int32_t level : s->levels) XDrawThreshLine(s->dialog, level);
    static const unsigned char kNoTitle[] = "";
    if (s->hRange > 0) {
      Rect r;
      GetDRect(s->dialog, kItemHorizontalBar, &r);
      s->hBar = NewControl(GetDialogWindow(s->dialog), &r, kNoTitle, true, 0, 0, s->hRange, scrollBarProc, nullptr);
    }
    if (s->vRange > 0) {
      Rect r;
      GetDRect(s->dialog, kItemVerticalBar, &r);
      s->vBar = NewControl(GetDialogWindow(s->dialog), &r, kNoTitle, true, 0, 0, s->vRange, scrollBarProc, nullptr);
    }
    for (int32_t k = 0; k < 4; k++) SetDNum(s->dialog, int16_t(kItemFirstLevelField + k), s->levels[k]);
    SelectDialogItemText(s->dialog, kItemFirstLevelField, 0, kSelectAllText);
    SetupProxyDraw(s->dialog, kItemPreview, s->world);
    OutlineButton(s->dialog, kItemOK);
    InitCursor();
    s->hOffset = s->vOffset = 0;
    // Matches the scale the histogram was just drawn at.
    s->scale = s->histogram.maxCount;
    s->previewDirty = s->arrowsDirty = true;

    for (;;) {
      if (s->previewDirty) {
        _RefreshPreview(s);
        s->previewDirty = false;
      }
      if (s->arrowsDirty) {
        _DrawAllArrows(s);
        s->arrowsDirty = false;
      }
      // Cleared so that a return without an item matches no case in _Act.
      item = 0;
      MooModalDialog(s->info, s->dialog, nullptr, &item);
      if (item == kItemOK || item == kItemCancel) break;
      _Act(s, item);
    }
  }

  if (s->world) DisposeGWorld(s->world);
  s->world = nullptr;
  // This global outlives the dialog and would otherwise point at the disposed world.
  gProxyPtr = nullptr;
  // Controls go before the dialog, because disposing of a window also disposes of the controls in
  // it.
  if (s->hBar) DisposeControl(s->hBar);
  if (s->vBar) DisposeControl(s->vBar);
  DisposeDialog(s->dialog);
  _ReleaseDialogBuffers(s);
  SetGWorld(savedPort, savedDevice);
  return item;
}

// The two entry points differ in the width the caller holds its levels in;
// they are handed back only on OK.
template <typename Level>
int16_t RunWithLevels(NamedImage* image, ImageInfo* info, int16_t sampleBytes, Level* const (&levels)[4]) {
  // Zeroed throughout: the cleanup and the scroll bar checks rely on null for whatever was never
  // made.
  DialogState s{};
  s.image = image;
  s.info = info;
  s.sampleBytes = sampleBytes;
  for (int32_t k = 0; k < 4; k++) s.levels[k] = *levels[k];
  int16_t item = _RunThresholdDialog(&s);
  if (item == kItemOK)
    for (int32_t k = 0; k < 4; k++) *levels[k] = Level(s.levels[k]);
  return item;
}

}  // namespace

int16_t InteractiveDialog(NamedImage* image, ImageInfo* info, Handle, int16_t* level1, int16_t* level2,
                          int16_t* level3, int16_t* level4) {
  int16_t* const levels[4] = {level1, level2, level3, level4};
  return RunWithLevels(image, info, 1, levels);
}

int16_t InteractiveDialog16(NamedImage* image, ImageInfo* info, Handle, int32_t* level1, int32_t* level2,
                            int32_t* level3, int32_t* level4) {
  int32_t* const levels[4] = {level1, level2, level3, level4};
  return RunWithLevels(image, info, 2, levels);
}
