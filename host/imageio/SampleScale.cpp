// The mapping between 16-bit file samples (0..65535) and the host's 16-bit
// scale (0..32768, where 32768 is full intensity), rounded to nearest.
#include <cstdint>
#include <new>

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

namespace {

// The other file sample that gives the same host value as the one the
// writer chooses, or the chosen one itself when the host value has one.
uint16_t OtherFileSample(uint16_t hostSample) {
  const uint16_t chosen = FileSampleFromHost16(hostSample);
  if (chosen < kFileFull16 && HostSampleFromFile16(chosen + 1u, kFileFull16) == hostSample) return uint16_t(chosen + 1);
  if (chosen > 0 && HostSampleFromFile16(chosen - 1u, kFileFull16) == hostSample) return uint16_t(chosen - 1);
  return chosen;
}

}  // namespace

uint16_t HostSampleFromFile16Kept(uint32_t fileSample, HostDocument* doc, size_t index) {
  const uint16_t host = HostSampleFromFile16(fileSample, kFileFull16);
  if (FileSampleFromHost16(host) == fileSample) return host;
  const size_t count = doc->samples.size() / 2;
  if (doc->fileSampleBits.size() != (count + 7) / 8) {
    try {
      doc->fileSampleBits.assign((count + 7) / 8, 0);
    } catch (const std::bad_alloc&) {
      doc->fileSampleBits.clear();
      return host;
    }
  }
  if (index < count) doc->fileSampleBits[index / 8] |= uint8_t(1u << (index % 8));
  return host;
}

uint16_t FileSampleFromHost16Kept(uint16_t hostSample, const HostDocument& doc, size_t index) {
  const bool other = index / 8 < doc.fileSampleBits.size() && (doc.fileSampleBits[index / 8] >> (index % 8)) & 1u;
  return other && hostSample <= kHostFull16 ? OtherFileSample(hostSample) : FileSampleFromHost16(hostSample);
}
