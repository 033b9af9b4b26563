// The event script of the headless display: parsing its text into commands.
// The commands themselves are described in toolbox/gui/Display.h.
#pragma once

#include <string>
#include <vector>

#include "toolbox/core/MacTypes.h"

namespace tb {

enum class ScriptKey { kReturn, kEnter, kEscape, kTab, kBackspace, kCmdPeriod };

struct ScriptCommand {
  enum Kind { kPress, kMove, kRelease, kClick, kType, kKey, kSnapshot };
  Kind kind = kMove;
  int line = 0;
  bool byItem = false;  // the point is taken from an item of the front dialog
  bool itemCentre = false;
  int16_t item = 0;
  Point at{0, 0};    // the point, or the offset from the item's top-left corner
  std::string text;  // the typed characters (Mac Roman) or the snapshot's file
  ScriptKey key = ScriptKey::kReturn;
};

struct ScriptError {
  int line = 0;
  std::string why;
};

// False at the first malformed line, with its number and what is wrong.
bool ParseEventScript(const std::string& text, std::vector<ScriptCommand>* commands, ScriptError* error);

}  // namespace tb
