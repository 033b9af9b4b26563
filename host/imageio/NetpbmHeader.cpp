// The check every netpbm header passes before its image is made.
#include "host/imageio/NetpbmPrivate.h"

#include "host/Host.h"

// Refuses a header with a zero side, a side above kHostMaxDimension or a maxval outside 1 to
// 65535, and puts the reason in error, which stays untouched on success. The PAM reader divides by
// maxval afterwards, so zero must stop here.
bool NetpbmHeaderUsable(uint32_t width, uint32_t height, uint32_t maxValue, std::string* error) {
  if (width == 0 || height == 0) {
    *error = "the image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  if (width > uint32_t(kHostMaxDimension) || height > uint32_t(kHostMaxDimension)) {
    *error = std::to_string(width) + " x " + std::to_string(height) + " pixels is too large (at most " +
             std::to_string(kHostMaxDimension) + " on a side)";
    return false;
  }
  if (maxValue == 0 || maxValue > kMaxValue16) {
    *error = "the maxval " + std::to_string(maxValue) + " is out of range (1 to 65535)";
    return false;
  }
  return true;
}
