// The mapping between 16-bit file samples (0..65535) and the host's 16-bit
// scale (0..32768, where 32768 is full intensity), rounded to nearest.
#include <cstdint>
#include <cstring>
#include <new>

#include "host/imageio/ImageIO.h"

namespace {

constexpr uint32_t kHostFull16 = 32768;
constexpr uint32_t kFileFull16 = 65535;

// The full-range forms with their divisors as constants, which the compiler
// turns into multiplications; in 32 bits, since no product can pass 2^32.
inline uint16_t HostFromFullRange(uint32_t fileSample) {
  return uint16_t((fileSample * kHostFull16 + kFileFull16 / 2) / kFileFull16);
}

// A filter may hand back samples above full intensity; they stay at full.
inline uint16_t FileFromHost(uint16_t hostSample) {
  uint32_t v = (uint32_t(hostSample) * kFileFull16 + kHostFull16 / 2) / kHostFull16;
  return uint16_t(v > kFileFull16 ? kFileFull16 : v);
}

}  // namespace

uint16_t HostSampleFromFile16(uint32_t fileSample, uint32_t maxValue) {
  if (maxValue == kFileFull16 && fileSample <= kFileFull16) return HostFromFullRange(fileSample);
  return uint16_t((uint64_t(fileSample) * kHostFull16 + maxValue / 2) / maxValue);
}

uint16_t FileSampleFromHost16(uint16_t hostSample) { return FileFromHost(hostSample); }

namespace {

// The other file sample that gives the same host value as the one the
// writer chooses, or the chosen one itself when the host value has one.
// Worked out without branches (the samples that need it fall at random), so
// that the loops over every sample do not stall on them.
inline uint16_t OtherFileSample(uint16_t hostSample) {
  const uint32_t chosen = FileFromHost(hostSample);
  const bool up = (chosen < kFileFull16) & (HostFromFullRange(chosen + 1u) == hostSample);
  const bool down = (chosen > 0) & (HostFromFullRange(chosen - 1u) == hostSample);
  return uint16_t(up ? chosen + 1 : down ? chosen - 1 : chosen);
}

}  // namespace

namespace {

// One bit for every sample of the document, made on the first sample that
// needs one; false when the memory is refused.
__attribute__((noinline)) bool MakeKeptBits(HostDocument* doc, size_t count) {
  try {
    doc->fileSampleBits.assign((count + 7) / 8, 0);
    return true;
  } catch (const std::bad_alloc&) {
    doc->fileSampleBits.clear();
    return false;
  }
}

}  // namespace

uint16_t HostSampleFromFile16Kept(uint32_t fileSample, HostDocument* doc, size_t index) {
  const uint16_t host =
      fileSample <= kFileFull16 ? HostFromFullRange(fileSample) : HostSampleFromFile16(fileSample, kFileFull16);
  const bool differs = FileFromHost(host) != fileSample;
  const size_t count = doc->samples.size() / 2;
  if (doc->fileSampleBits.size() != (count + 7) / 8 && (!differs || !MakeKeptBits(doc, count))) return host;
  if (index < count) doc->fileSampleBits[index / 8] |= uint8_t(unsigned(differs) << (index % 8));
  return host;
}

uint16_t FileSampleFromHost16Kept(uint16_t hostSample, const HostDocument& doc, size_t index) {
  const bool other = index / 8 < doc.fileSampleBits.size() && (doc.fileSampleBits[index / 8] >> (index % 8)) & 1u;
  const uint16_t chosen = FileFromHost(hostSample);
  const uint16_t kept = OtherFileSample(hostSample);
  return other & (hostSample <= kHostFull16) ? kept : chosen;
}

// The runs without a call per sample; a reader's bits are set a byte at a
// time, and only once some sample of the run needs one.
void HostSamplesFromFile16Kept(const uint8_t* fileSamples, size_t count, HostDocument* doc, size_t first,
                               uint8_t* hostSamples) {
  auto fileSample = [&](size_t i) { return (uint32_t(fileSamples[2 * i]) << 8) | fileSamples[2 * i + 1]; };
  bool any = false;
  for (size_t i = 0; i < count; i++) {
    const uint32_t v = fileSample(i);
    const uint16_t host = HostFromFullRange(v);
    std::memcpy(hostSamples + 2 * i, &host, 2);
    any |= FileFromHost(host) != v;
  }
  const size_t total = doc->samples.size() / 2;
  if (!any || (doc->fileSampleBits.size() != (total + 7) / 8 && !MakeKeptBits(doc, total))) return;
  uint8_t* bits = doc->fileSampleBits.data();
  auto differs = [&](size_t i) {
    const uint32_t v = fileSample(i);
    return unsigned(FileFromHost(HostFromFullRange(v)) != v);
  };
  auto setOne = [&](size_t i) { bits[(first + i) / 8] |= uint8_t(differs(i) << ((first + i) % 8)); };
  size_t i = 0;
  for (; i < count && first + i < total && (first + i) % 8 != 0; i++) setOne(i);
  // Whole bytes: eight samples gathered, then one store.
  for (; i + 8 <= count && first + i + 8 <= total; i += 8) {
    unsigned gathered = 0;
    for (unsigned k = 0; k < 8; k++) gathered |= differs(i + k) << k;
    bits[(first + i) / 8] |= uint8_t(gathered);
  }
  for (; i < count && first + i < total; i++) setOne(i);
}

void FileSamplesFromHost16Kept(const uint8_t* hostSamples, size_t count, const HostDocument& doc, size_t first,
                               uint8_t* fileSamples) {
  const size_t bytes = doc.fileSampleBits.size();
  const uint8_t* bits = doc.fileSampleBits.data();
  for (size_t i = 0; i < count; i++) {
    uint16_t h;
    std::memcpy(&h, hostSamples + 2 * i, 2);
    const size_t index = first + i;
    const bool other = index / 8 < bytes && (bits[index / 8] >> (index % 8)) & 1u;
    const uint16_t v = other & (h <= kHostFull16) ? OtherFileSample(h) : FileFromHost(h);
    fileSamples[2 * i] = uint8_t(v >> 8);
    fileSamples[2 * i + 1] = uint8_t(v);
  }
}
