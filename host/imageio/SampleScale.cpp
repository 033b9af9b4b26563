// The mapping between 16-bit file samples (0..65535) and the host's 16-bit
// scale (0..32768, where 32768 is full intensity), rounded to nearest.
#include <cstdint>

#include "host/imageio/ImageIO.h"

namespace {

constexpr uint32_t kHostFull16 = 32768;
constexpr uint32_t kFileFull16 = 65535;

}  // namespace

uint16_t HostSampleFromFile16(uint32_t fileSample, uint32_t maxValue) {
  return uint16_t((uint64_t(fileSample) * kHostFull16 + maxValue / 2) / maxValue);
}

uint16_t FileSampleFromHost16(uint16_t hostSample) {
  // A filter may hand back samples above full intensity; they stay at full.
  uint64_t v = (uint64_t(hostSample) * kFileFull16 + kHostFull16 / 2) / kHostFull16;
  return uint16_t(v > kFileFull16 ? kFileFull16 : v);
}
