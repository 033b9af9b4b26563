// The presentation backends behind one interface, chosen at run time: none,
// headless (an event script and PNG snapshots) and a real window (SDL2).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "toolbox/gui/Display.h"
#include "toolbox/gui/Windows.h"

namespace tb {

enum class WindowChange { kCreated, kShown, kHidden, kMoved, kResized, kRetitled, kReordered, kDisposed };

class Display {
 public:
  virtual ~Display() = default;
  virtual TBDisplayKind Kind() const = 0;
  // Takes in what the user did (posting events, moving the mouse); may wait
  // up to waitMs when nothing is there yet.
  virtual void Pump(int waitMs) { (void)waitMs; }
  // The next step of a press while the button is down: a movement or the
  // release.
  virtual void TrackStep() {}
  // A look at the mouse that never waits.
  virtual void Poll() {}
  // Shows what has been drawn since the last time.
  virtual void Present() {}
  virtual void WindowChanged(WindowRef window, WindowChange change) {
    (void)window;
    (void)change;
  }
  virtual void Beep() {}
};

Display& CurrentDisplay();
// The previous display is destroyed first, so it can let go of its windows.
void ReplaceDisplay(std::unique_ptr<Display> display);

// Puts a reason into a caller's buffer of size bytes, cut to fit and ended
// with a zero; a null buffer or a size of 0 takes nothing.
void CopyReason(const std::string& text, char* out, size_t size);

}  // namespace tb
