// The mapping between 16-bit file samples (0..65535) and the host's 16-bit
// scale (0..32768, where 32768 is full intensity), rounded to nearest.
#include <algorithm>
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

// The runs without a call per sample. On the full range the mapping has
// closed forms: file sample v gives host (v + 1) / 2, so host h (0 < h <
// 32768) stands for 2h - 1 and 2h; the writer chooses 2h up to h = 16384 and
// 2h - 1 above. So v needs its bit exactly when (v odd) differs from
// (v > 32768), and the writer gives 2h - ((h > 16384) xor bit), with 0 and
// full intensity (one file sample each) and values above it as they were.
// The loops run over blocks of 64 samples with the bits spread to one byte
// each, which the compiler vectorises.
namespace {

constexpr size_t kBlock = 64;

inline uint32_t FileSampleAt(const uint8_t* p, size_t i) { return (uint32_t(p[2 * i]) << 8) | p[2 * i + 1]; }

// Eight bytes of 0 or 1 (the first in the lowest byte) as the eight bits of one byte.
inline uint8_t PackBits(const uint8_t* flags) {
  uint64_t v;
  std::memcpy(&v, flags, 8);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) v = __builtin_bswap64(v);
  return uint8_t((v * 0x0102040810204080ull) >> 56);
}

inline void SpreadBits(uint8_t bits, uint8_t* flags) {
  for (unsigned k = 0; k < 8; k++) flags[k] = (bits >> k) & 1u;
}

}  // namespace

void HostSamplesFromFile16Kept(const uint8_t* fileSamples, size_t count, HostDocument* doc, size_t first,
                               uint8_t* hostSamples) {
  unsigned any = 0;
  for (size_t i = 0; i < count; i++) {
    const uint32_t v = FileSampleAt(fileSamples, i);
    const uint16_t host = uint16_t((v + 1) >> 1);
    std::memcpy(hostSamples + 2 * i, &host, 2);
    any |= (v & 1u) ^ unsigned(v > kHostFull16);
  }
  const size_t total = doc->samples.size() / 2;
  if (!any || (doc->fileSampleBits.size() != (total + 7) / 8 && !MakeKeptBits(doc, total))) return;
  uint8_t* bits = doc->fileSampleBits.data();
  const size_t end = std::min(count, first < total ? total - first : 0);
  auto setOne = [&](size_t i) {
    const uint32_t v = FileSampleAt(fileSamples, i);
    bits[(first + i) / 8] |= uint8_t(((v & 1u) ^ unsigned(v > kHostFull16)) << ((first + i) % 8));
  };
  size_t i = 0;
  for (; i < end && (first + i) % 8 != 0; i++) setOne(i);
  uint8_t flags[kBlock];
  for (; i + kBlock <= end; i += kBlock) {
    const uint8_t* in = fileSamples + 2 * i;
    for (size_t k = 0; k < kBlock; k++) {
      const uint32_t v = FileSampleAt(in, k);
      flags[k] = uint8_t((v & 1u) ^ unsigned(v > kHostFull16));
    }
    uint8_t* out = bits + (first + i) / 8;
    for (size_t k = 0; k < kBlock / 8; k++) out[k] |= PackBits(flags + 8 * k);
  }
  for (; i < end; i++) setOne(i);
}

namespace {

inline uint16_t FileFromHostKept(uint32_t h, uint32_t bit) {
  const uint32_t v = 2 * h - ((unsigned(h > kHostFull16 / 2) ^ bit) & unsigned(h != 0));
  return uint16_t(v > kFileFull16 ? kFileFull16 : v);
}

}  // namespace

void FileSamplesFromHost16Kept(const uint8_t* hostSamples, size_t count, const HostDocument& doc, size_t first,
                               uint8_t* fileSamples) {
  const size_t bytes = doc.fileSampleBits.size();
  const uint8_t* bits = doc.fileSampleBits.data();
  auto bitOf = [&](size_t index) { return index / 8 < bytes ? (bits[index / 8] >> (index % 8)) & 1u : 0u; };
  auto putOne = [&](size_t i, uint32_t bit) {
    uint16_t h;
    std::memcpy(&h, hostSamples + 2 * i, 2);
    const uint16_t v = FileFromHostKept(h, bit);
    fileSamples[2 * i] = uint8_t(v >> 8);
    fileSamples[2 * i + 1] = uint8_t(v);
  };
  size_t i = 0;
  for (; i < count && (first + i) % 8 != 0; i++) putOne(i, bitOf(first + i));
  uint8_t flags[kBlock];
  for (; i + kBlock <= count; i += kBlock) {
    const size_t byte = (first + i) / 8;
    if (byte + kBlock / 8 <= bytes) {
      for (size_t k = 0; k < kBlock / 8; k++) SpreadBits(bits[byte + k], flags + 8 * k);
    } else {
      for (size_t k = 0; k < kBlock; k++) flags[k] = uint8_t(bitOf(first + i + k));
    }
    const uint8_t* in = hostSamples + 2 * i;
    uint8_t* out = fileSamples + 2 * i;
    for (size_t k = 0; k < kBlock; k++) {
      uint16_t h;
      std::memcpy(&h, in + 2 * k, 2);
      const uint16_t v = FileFromHostKept(h, flags[k]);
      out[2 * k] = uint8_t(v >> 8);
      out[2 * k + 1] = uint8_t(v);
    }
  }
  for (; i < count; i++) putOne(i, bitOf(first + i));
}
