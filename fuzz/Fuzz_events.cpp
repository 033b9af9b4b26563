// Event scripts: any text gives commands or the first malformed line.
#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/gui/backends/EventScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<tb::ScriptCommand> commands;
  tb::ScriptError error;
  if (!tb::ParseEventScript(text, &commands, &error) && (error.line < 1 || error.why.empty())) __builtin_trap();
  return 0;
}
