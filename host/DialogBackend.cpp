// Choosing the dialog's display from the command line, reading the event
// script, and the host's side of the dialog's events.
#include "host/DialogBackend.h"

#include <fstream>
#include <sstream>

#include "host/Host.h"
#include "toolbox/gui/Display.h"
#include "toolbox/gui/Events.h"

namespace {

// The main screen of a scripted run; the dialog is centred on it.
constexpr int16_t kScriptedScreenWidth = 1280;
constexpr int16_t kScriptedScreenHeight = 800;
constexpr size_t kReasonSize = 512;

}  // namespace

bool HostChooseDialogDisplay(const std::string& eventsPath, HostDialogDisplay* chosen, std::string* error) {
  if (eventsPath.empty()) {
    char why[kReasonSize];
    *chosen = TBUseWindowDisplay(why, sizeof why) ? HostDialogDisplay::kWindow : HostDialogDisplay::kNone;
    if (*chosen == HostDialogDisplay::kNone) TBUseNoDisplay();
    return true;
  }
  std::ifstream in(eventsPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    *error = eventsPath + ": the event script cannot be read";
    return false;
  }
  TBUseHeadlessDisplay(kScriptedScreenWidth, kScriptedScreenHeight);
  int32_t line = 0;
  char why[kReasonSize];
  if (!TBSetEventScript(text.str().c_str(), &line, why, sizeof why)) {
    *error = eventsPath + ":" + std::to_string(line) + ": " + why;
    TBUseNoDisplay();
    return false;
  }
  *chosen = HostDialogDisplay::kScripted;
  return true;
}

bool HostDialogLackedADisplay(void) { return TBWindowRefusedForNoDisplay(); }

void HostEventScriptReport(const std::string& eventsPath, std::string* warning, std::string* problem) {
  warning->clear();
  problem->clear();
  if (TBCurrentDisplay() != kTBHeadlessDisplay) return;
  int32_t line = 0;
  char why[kReasonSize];
  if (TBEventScriptProblem(&line, why, sizeof why)) *problem = eventsPath + ":" + std::to_string(line) + ": " + why;
  if (TBEventScriptEnded())
    *warning = eventsPath + ": the event script ended before the dialog closed; Escape closed it";
}

void HostProcessDialogEvent(void* event) {
  auto* e = static_cast<EventRecord*>(event);
  if (!e) return;
  // Ctrl-C in the terminal answers the dialog as its cancel key would; the
  // hook sees the dialog's idle moments, when nothing else waits.
  if (e->what == nullEvent && HostInterrupted()) {
    PostEvent(keyDown, uint32_t(kEscapeCharCode) | uint32_t(kEscapeKeyCode) << 8);
    return;
  }
  if (e->what != updateEvt) return;
  WindowRef window = reinterpret_cast<WindowRef>(e->message);
  BeginUpdate(window);
  EndUpdate(window);
}
