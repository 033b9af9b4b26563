// The module's entry point: keeps RunGlobals in the host's data word, copies
// it in and out at every call, and answers the selectors.
#include <cstring>

#include "harness/driver/RunDriver.h"
#include "toolbox/core/Memory.h"

namespace {

constexpr int16_t kParametersFirstValue = 50;

void DoParameters(RunGlobals* globals) {
  FilterRecord* fr = globals->filterRecord;
  if (fr->parameters) {
    reinterpret_cast<int16_t*>(*fr->parameters)[1] = 1;
    return;
  }
  Handle h = NewHandle(2 * sizeof(int16_t));
  if (!h) {
    globals->result = memFullErr;
    return;
  }
  int16_t* values = reinterpret_cast<int16_t*>(*h);
  values[0] = kParametersFirstValue;
  values[1] = 1;
  fr->parameters = h;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, FilterRecord* filterRecord,
                                                                 intptr_t* data, int16_t* result) {
  Handle block = reinterpret_cast<Handle>(*data);
  if (!block) {
    // Zero-filled: phase idle, every pointer null, every flag false.
    block = NewHandleClear(sizeof(RunGlobals));
    if (!block) {
      *result = memFullErr;
      return;
    }
    *data = reinterpret_cast<intptr_t>(block);
  }

  RunGlobals globals;
  std::memcpy(&globals, *block, sizeof globals);
  globals.filterRecord = filterRecord;
  globals.result = 0;

  switch (selector) {
    case filterSelectorAbout:
      break;
    case filterSelectorParameters:
      DoParameters(&globals);
      break;
    case filterSelectorPrepare:
      filterRecord->bufferSpace = 0;
      break;
    case filterSelectorStart:
      globals.result = int16_t(DoStart(&globals));
      break;
    case filterSelectorContinue:
      globals.result = int16_t(DoContinue(&globals));
      break;
    case filterSelectorFinish:
      _ReleaseRun(&globals);
      break;
    default:
      globals.result = filterBadParameters;
      break;
  }

  *result = globals.result;
  // The block may have moved between calls; it is found again through the word.
  std::memcpy(*reinterpret_cast<Handle>(*data), &globals, sizeof globals);
}
