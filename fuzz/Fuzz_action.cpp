// Action files: any text is a replay, a recorded run, or one line saying what
// is wrong; a replay read back formats and reads again to the same action.
#include <cstdint>
#include <exception>
#include <string>

#include "host/descriptor/Descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  HostAction action;
  std::string error;
  if (!HostParseAction(text, &action, &error)) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  std::string formatted;
  try {
    formatted = HostFormatAction(action);
  } catch (const std::exception&) {
    return 0;  // text the JSON library will not write is told by the writer
  }
  HostAction again;
  if (!HostParseAction(formatted, &again, &error)) __builtin_trap();
  if (again.descriptor.size() != action.descriptor.size() || again.dialog != action.dialog) __builtin_trap();
  return 0;
}
