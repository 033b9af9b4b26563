// The cursor: the arrow and the cursor last set, which the window backend
// shows as the window system's own arrow.
#include "toolbox/gui/QuickDraw.h"

namespace tb {
bool gCursorIsArrow = true;
}  // namespace tb

namespace {

constexpr Cursor kArrow = {{0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00,
                            0x4600, 0x0600, 0x0300, 0x0300, 0x0000},
                           {0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00, 0xFF80, 0xFFC0, 0xFFE0, 0xFE00,
                            0xEF00, 0xCF00, 0x8780, 0x0780, 0x0380},
                           {1, 1}};

bool IsArrow(const Cursor* c) {
  for (int i = 0; i < 16; ++i)
    if (c->data[i] != kArrow.data[i] || c->mask[i] != kArrow.mask[i]) return false;
  return c->hotSpot.h == kArrow.hotSpot.h && c->hotSpot.v == kArrow.hotSpot.v;
}

}  // namespace

extern "C" {

void InitCursor(void) { tb::gCursorIsArrow = true; }

void SetCursor(const Cursor* crsr) {
  if (crsr) tb::gCursorIsArrow = IsArrow(crsr);
}

Cursor* GetQDGlobalsArrow(Cursor* arrow) {
  *arrow = kArrow;
  return arrow;
}

}  // extern "C"
