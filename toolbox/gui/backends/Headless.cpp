// The headless display: windows live only in memory, and what the user does
// comes from the event script, one command each time input is wanted (or,
// while the button is down, each time the button is looked at).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/gui/DialogsPrivate.h"
#include "toolbox/gui/EventsPrivate.h"
#include "toolbox/gui/QDPrivate.h"
#include "toolbox/gui/backends/DisplayDriver.h"
#include "toolbox/gui/backends/EventScript.h"

namespace {

// Plays a parsed script into the toolbox as mouse state and posted input. Pump runs one command
// per call, while TrackStep feeds movement and release to code that watches the held button; both
// advance the same index and share a click's pending release. Points are resolved against the
// window in front at that moment, and a command that cannot be carried out ends the script. The
// extern "C" functions install the display, hand it a script and report progress, and a script is
// accepted only while this display is the current one.
struct KeyStroke {
  uint8_t character;
  uint8_t keyCode;
  EventModifiers modifiers;
};

KeyStroke StrokeFor(tb::ScriptKey key) {
  switch (key) {
    case tb::ScriptKey::kReturn:
      return {kReturnCharCode, kReturnKeyCode, 0};
    case tb::ScriptKey::kEnter:
      return {kEnterCharCode, kEnterKeyCode, 0};
    case tb::ScriptKey::kEscape:
      return {kEscapeCharCode, kEscapeKeyCode, 0};
    case tb::ScriptKey::kTab:
      return {kTabCharCode, kTabKeyCode, 0};
    case tb::ScriptKey::kBackspace:
      return {kBackspaceCharCode, kDeleteKeyCode, 0};
    case tb::ScriptKey::kCmdPeriod:
      return {'.', kPeriodKeyCode, cmdKey};
  }
  return {0, 0, 0};
}

// Packs the character into the low byte and the key code into the next: 0x41 with key code 0x24 is
// posted as 0x2441.
void PostKey(const KeyStroke& k) {
  tb::PostInput(keyDown, uintptr_t(k.character) | (uintptr_t(k.keyCode) << 8), k.modifiers);
}

int16_t Clamp16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

class HeadlessDisplay : public tb::Display {
 public:
  TBDisplayKind Kind() const override { return kTBHeadlessDisplay; }

  void SetScript(std::vector<tb::ScriptCommand> commands) {
    script_ = std::move(commands);
    next_ = 0;
    ended_ = false;
    problem_ = tb::ScriptError{};
    releasePending_ = false;
  }
  bool Ended() const { return ended_; }
  // A click counts until its release is delivered: after the press of a final click this is still
  // 1.
  int32_t Remaining() const { return int32_t(script_.size() - next_) + (releasePending_ ? 1 : 0); }
  const tb::ScriptError& Problem() const { return problem_; }

  void Pump(int) override {
    if (releasePending_) {
      Release(pendingAt_);
      return;
    }
    // The end is noticed only when input is wanted again, so Ended() stays false right after the
    // last command. Each further call posts another Escape.
    if (next_ >= script_.size()) {
      // The user stands in for a script that ran out: Escape.
      ended_ = true;
      PostKey(StrokeFor(tb::ScriptKey::kEscape));
      return;
    }
    // The index moves on before the command runs, because a failing command sets it to the
    // script's end and a later increment would carry it past.
    Run(script_[next_++]);
  }

  // Takes any snapshots that come next, then at most one movement or release. Other commands stay
  // in place for Pump, once the button is up.
  void TrackStep() override {
    if (releasePending_) {
      Release(pendingAt_);
      return;
    }
    while (next_ < script_.size()) {
      const tb::ScriptCommand& c = script_[next_];
      if (c.kind == tb::ScriptCommand::kSnapshot) {
        // A snapshot that fails empties the script, so the loop ends and the button is let go
        // below.
        Run(script_[next_++]);
        continue;
      }
      if (c.kind != tb::ScriptCommand::kMove && c.kind != tb::ScriptCommand::kRelease) break;
      Point at;
      // The failure has already moved the index to the end, so the next step releases the button.
      if (!Resolve(c, &at)) return;
      // A release elsewhere first moves the mouse there, so the look that
      // follows the movement still finds the button down.
      if (c.kind == tb::ScriptCommand::kMove || !EqualPt(at, tb::MouseGlobal())) {
        tb::SetMouse(at);
        // A release keeps its place here: with the mouse at (10, 10) and a release at (10, 50),
        // this step moves and the next one lets go.
        if (c.kind == tb::ScriptCommand::kMove) ++next_;
        return;
      }
      ++next_;
      Release(at);
      return;
    }
    // Anything else, or the end of the script, lets go of the button where
    // the mouse is.
    Release(tb::MouseGlobal());
  }

 private:
  // The command's point on the screen, from the front window's content.
  bool Resolve(const tb::ScriptCommand& c, Point* global) {
    // Without a front window the origin is (0, 0), so a plain point counts as a screen position,
    // whereas a point by item is an error.
    WindowRef front = FrontWindow();
    Point origin = front ? front->origin : Point{0, 0};
    Point local = c.at;
    if (c.byItem) {
      DialogRef d = front ? GetDialogFromWindow(front) : nullptr;
      const DialogItem* item = d ? tb::ItemAt(d, c.item) : nullptr;
      if (!item) {
        Stop(c, "the front window has no dialog item " + std::to_string(c.item));
        return false;
      }
      const Rect& r = item->rect;
      // The centre ignores the command's offset and rounds by integer division: top 10 and bottom
      // 31 give 20. The other sums are clamped, so 32760 + 20 becomes 32767 instead of wrapping.
      local = c.itemCentre ? Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)}
                           : Point{Clamp16(r.top + c.at.v), Clamp16(r.left + c.at.h)};
    }
    *global = Point{Clamp16(origin.v + local.v), Clamp16(origin.h + local.h)};
    return true;
  }

  // Skips the rest by index and leaves the vector alone, since c refers to an element of it. The
  // next Pump then finds the script ended.
  void Stop(const tb::ScriptCommand& c, const std::string& why) {
    problem_ = tb::ScriptError{c.line, why};
    next_ = script_.size();
    releasePending_ = false;
  }

  void Press(Point at) {
    // A button still down is let go where the mouse is, so a mouseUp comes between two presses.
    if (tb::ButtonDown()) Release(tb::MouseGlobal());
    tb::SetMouse(at);
    tb::SetButton(true);
    tb::PostInput(mouseDown, 0, 0);
  }

  void Release(Point at) {
    releasePending_ = false;
    tb::SetMouse(at);
    // With the button already up only the mouse moves, and no unmatched mouseUp is posted.
    if (!tb::ButtonDown()) return;
    tb::SetButton(false);
    tb::PostInput(mouseUp, 0, 0);
  }

  void Run(const tb::ScriptCommand& c) {
    Point at;
    switch (c.kind) {
      case tb::ScriptCommand::kPress:
        if (Resolve(c, &at)) Press(at);
        break;
      case tb::ScriptCommand::kMove:
        if (Resolve(c, &at)) tb::SetMouse(at);
        break;
      case tb::ScriptCommand::kRelease:
        if (Resolve(c, &at)) Release(at);
        break;
      case tb::ScriptCommand::kClick:
        if (Resolve(c, &at)) {
          Press(at);
          // Set after Press, which may itself call Release and clear the flag. The stored point is
          // a screen position, so the release lands there even if another window has come to the
          // front.
          releasePending_ = true;
          pendingAt_ = at;
        }
        break;
      case tb::ScriptCommand::kType:
        for (char ch : c.text) PostKey(KeyStroke{uint8_t(ch), 0, 0});
        break;
      case tb::ScriptCommand::kKey:
        PostKey(StrokeFor(c.key));
        break;
      case tb::ScriptCommand::kSnapshot: {
        WindowRef front = FrontWindow();
        if (!front)
          Stop(c, "there is no window to take a snapshot of");
        else if (TBSnapshotWindow(front, c.text.c_str()) != noErr)
          Stop(c, "the snapshot " + c.text + " could not be written");
        break;
      }
    }
  }

  std::vector<tb::ScriptCommand> script_;
  size_t next_ = 0;
  bool ended_ = false;
  tb::ScriptError problem_;
  bool releasePending_ = false;  // a click's release, still to come
  Point pendingAt_{0, 0};
};

HeadlessDisplay* Headless() {
  tb::Display& d = tb::CurrentDisplay();
  // The cast relies on no other display class reporting this kind.
  return d.Kind() == kTBHeadlessDisplay ? static_cast<HeadlessDisplay*>(&d) : nullptr;
}

}  // namespace

extern "C" {

void TBUseHeadlessDisplay(int16_t screenWidth, int16_t screenHeight) {
  tb::ReplaceDisplay(std::make_unique<HeadlessDisplay>());
  // Sizes below 1 are raised to 1, and height comes first because a Rect is top, left, bottom,
  // right.
  tb::SetScreenBounds(Rect{0, 0, std::max<int16_t>(screenHeight, 1), std::max<int16_t>(screenWidth, 1)});
}

Boolean TBSetEventScript(const char* text, int32_t* badLine, char* why, size_t whySize) {
  HeadlessDisplay* h = Headless();
  if (!h) {
    if (badLine) *badLine = 0;
    tb::CopyReason("an event script needs the headless display", why, whySize);
    return false;
  }
  // Parsed into a local vector, so a malformed text leaves the script in use untouched.
  std::vector<tb::ScriptCommand> commands;
  tb::ScriptError error;
  if (!tb::ParseEventScript(text ? text : "", &commands, &error)) {
    if (badLine) *badLine = error.line;
    tb::CopyReason(error.why, why, whySize);
    return false;
  }
  h->SetScript(std::move(commands));
  return true;
}

Boolean TBEventScriptEnded(void) {
  HeadlessDisplay* h = Headless();
  return h && h->Ended();
}

int32_t TBEventScriptRemaining(void) {
  HeadlessDisplay* h = Headless();
  return h ? h->Remaining() : 0;
}

Boolean TBEventScriptProblem(int32_t* line, char* why, size_t whySize) {
  HeadlessDisplay* h = Headless();
  if (!h || h->Problem().line == 0) return false;
  if (line) *line = h->Problem().line;
  tb::CopyReason(h->Problem().why, why, whySize);
  return true;
}

}  // extern "C"
