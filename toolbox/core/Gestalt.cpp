// Gestalt's answers: a table made on first use, holding the system version
// of the platform this toolbox stands in for.
#include "toolbox/core/Gestalt.h"

#include <map>

namespace {

// Mac OS X 10.4.9, in the binary-coded form 'sysv' answers with.
constexpr int32_t kSystemVersion = 0x1049;

std::map<OSType, int32_t>& Answers() {
  static std::map<OSType, int32_t> answers{{gestaltSystemVersion, kSystemVersion}};
  return answers;
}

}  // namespace

extern "C" {

OSErr Gestalt(OSType selector, int32_t* response) {
  auto found = Answers().find(selector);
  if (found == Answers().end()) {
    if (response) *response = 0;
    return gestaltUndefSelectorErr;
  }
  if (response) *response = found->second;
  return noErr;
}

OSErr NewGestaltValue(OSType selector, int32_t newValue) {
  if (!Answers().emplace(selector, newValue).second) return gestaltDupSelectorErr;
  return noErr;
}

OSErr ReplaceGestaltValue(OSType selector, int32_t replacementValue) {
  auto found = Answers().find(selector);
  if (found == Answers().end()) return gestaltUndefSelectorErr;
  found->second = replacementValue;
  return noErr;
}

OSErr SetGestaltValue(OSType selector, int32_t newValue) {
  Answers()[selector] = newValue;
  return noErr;
}

OSErr DeleteGestaltValue(OSType selector) {
  if (Answers().erase(selector) == 0) return gestaltUndefSelectorErr;
  return noErr;
}

}  // extern "C"
