// The current display: none until the host chooses one. Replacing it lets
// the old one go first, then tells the new one about the open windows.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "toolbox/gui/EventsPrivate.h"
#include "toolbox/gui/WindowsPrivate.h"
#include "toolbox/gui/backends/DisplayDriver.h"

namespace tb {
extern bool gCursorIsArrow;
extern bool gRefusedForNoDisplay;
}  // namespace tb

namespace {

class NoDisplay : public tb::Display {
 public:
  TBDisplayKind Kind() const override { return kTBNoDisplay; }
};

std::unique_ptr<tb::Display>& Slot() {
  static std::unique_ptr<tb::Display> display;
  return display;
}

}  // namespace

namespace tb {

Display& CurrentDisplay() {
  std::unique_ptr<Display>& slot = Slot();
  if (!slot) slot = std::make_unique<NoDisplay>();
  return *slot;
}

void ReplaceDisplay(std::unique_ptr<Display> display) {
  std::unique_ptr<Display>& slot = Slot();
  slot.reset();
  slot = std::move(display);
  gRefusedForNoDisplay = false;
  ResetEvents();
  const std::vector<WindowRef>& windows = WindowList();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) slot->WindowChanged(*it, WindowChange::kCreated);
}

void CopyReason(const std::string& text, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace tb

extern "C" {

TBDisplayKind TBCurrentDisplay(void) { return tb::CurrentDisplay().Kind(); }

void TBUseNoDisplay(void) { tb::ReplaceDisplay(std::make_unique<NoDisplay>()); }

Boolean TBCursorIsArrow(void) { return tb::gCursorIsArrow; }

Boolean TBWindowRefusedForNoDisplay(void) { return tb::gRefusedForNoDisplay; }

}  // extern "C"
