// The Contour filter's settings defaults and its per-run parameter handle.
#include "contour/Defaults.h"

#include "toolbox/core/Memory.h"

namespace {

// Truncates towards zero. The slots come from a file shared with other
// filters, so a NaN or a value beyond 32 bits is possible: NaN gives 0 and
// the rest is held to the 32-bit range rather than left undefined.
int32_t TruncatedSlot(float value) {
  if (value != value) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return int32_t(value);
}

}  // namespace

int32_t GetDefaultSettings(ImageInfo* info, SPBlock* block, int32_t) {
  InitializeSPSettings(block, kContourSignature, false, false);
  for (int32_t i = 0; i < 4; i++) {
    int32_t value = TruncatedSlot(info->values[kSlotLevel1 + i].f);
    AddSPInputSettingLong(block, kLevelKeys[i], i, kLevelMax, value);
  }
  return 0;
}

int32_t GetParameters(NamedImage*, ImageInfo*, Handle* runHandle, SPBlock*, Boolean) {
  *runHandle = NewHandle(2);
  return 0;
}
