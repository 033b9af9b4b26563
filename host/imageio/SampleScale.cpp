// The mapping between 16-bit file samples (0..65535) and the host's 16-bit
// scale (0..32768, where 32768 is full intensity), rounded to nearest.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "host/imageio/ImageIO.h"
#include "host/imageio/SampleScaleForms.h"
#include "host/imageio/SampleScalePrivate.h"

using samplescale::FileFromHost;
using samplescale::HostFromFullRange;
using samplescale::kFileFull16;
using samplescale::kHostFull16;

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

// The runs without a call per sample, in the closed forms of
// SampleScalePrivate.h: portable loops over blocks of 64 samples with the
// bits spread to one byte each, which the compiler vectorises, and AVX-512
// forms where the processor has them.
namespace {

using samplescale::FileFromHostKept;
using samplescale::FileSampleAt;
using samplescale::KeptBit;
using samplescale::NeedsKeptBit;

constexpr size_t kBlock = 64;
// A reader's run goes in pieces this long, so that the kept bits are taken
// while the piece's file samples are still in the cache.
constexpr size_t kPiece = 8192;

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

namespace samplescale::portable {

bool HostFromFile16(const uint8_t* fileSamples, size_t count, uint8_t* hostSamples) {
  unsigned any = 0;
  for (size_t i = 0; i < count; i++) {
    const uint32_t v = FileSampleAt(fileSamples, i);
    const uint16_t host = uint16_t((v + 1) >> 1);
    std::memcpy(hostSamples + 2 * i, &host, 2);
    any |= NeedsKeptBit(v);
  }
  return any != 0;
}

void SetKeptBits16(const uint8_t* fileSamples, size_t count, uint8_t* bits, size_t first) {
  auto setOne = [&](size_t i) {
    bits[(first + i) / 8] |= uint8_t(NeedsKeptBit(FileSampleAt(fileSamples, i)) << ((first + i) % 8));
  };
  size_t i = 0;
  for (; i < count && (first + i) % 8 != 0; i++) setOne(i);
  uint8_t flags[kBlock];
  for (; i + kBlock <= count; i += kBlock) {
    const uint8_t* in = fileSamples + 2 * i;
    for (size_t k = 0; k < kBlock; k++) flags[k] = uint8_t(NeedsKeptBit(FileSampleAt(in, k)));
    uint8_t* out = bits + (first + i) / 8;
    for (size_t k = 0; k < kBlock / 8; k++) out[k] |= PackBits(flags + 8 * k);
  }
  for (; i < count; i++) setOne(i);
}

void FileFromHost16(const uint8_t* hostSamples, size_t count, const uint8_t* bits, size_t bytes, size_t first,
                    uint8_t* fileSamples) {
  auto putOne = [&](size_t i, uint32_t bit) {
    uint16_t h;
    std::memcpy(&h, hostSamples + 2 * i, 2);
    const uint16_t v = FileFromHostKept(h, bit);
    fileSamples[2 * i] = uint8_t(v >> 8);
    fileSamples[2 * i + 1] = uint8_t(v);
  };
  size_t i = 0;
  for (; i < count && (first + i) % 8 != 0; i++) putOne(i, KeptBit(bits, bytes, first + i));
  uint8_t flags[kBlock];
  for (; i + kBlock <= count; i += kBlock) {
    const size_t byte = (first + i) / 8;
    if (byte + kBlock / 8 <= bytes) {
      for (size_t k = 0; k < kBlock / 8; k++) SpreadBits(bits[byte + k], flags + 8 * k);
    } else {
      for (size_t k = 0; k < kBlock; k++) flags[k] = uint8_t(KeptBit(bits, bytes, first + i + k));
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
  for (; i < count; i++) putOne(i, KeptBit(bits, bytes, first + i));
}

}  // namespace samplescale::portable

namespace {

bool HostFromFile16(const uint8_t* fileSamples, size_t count, uint8_t* hostSamples) {
  return samplescale::avx512::Usable() ? samplescale::avx512::HostFromFile16(fileSamples, count, hostSamples)
                                       : samplescale::portable::HostFromFile16(fileSamples, count, hostSamples);
}
void SetKeptBits16(const uint8_t* fileSamples, size_t count, uint8_t* bits, size_t first) {
  if (samplescale::avx512::Usable())
    samplescale::avx512::SetKeptBits16(fileSamples, count, bits, first);
  else
    samplescale::portable::SetKeptBits16(fileSamples, count, bits, first);
}

}  // namespace

void HostSamplesFromFile16Kept(const uint8_t* fileSamples, size_t count, HostDocument* doc, size_t first,
                               uint8_t* hostSamples) {
  const size_t total = doc->samples.size() / 2;
  const size_t withBits = std::min(count, first < total ? total - first : 0);
  bool keeping = true;  // until the room for the bits is refused
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(kPiece, count - done);
    const bool any = HostFromFile16(fileSamples + 2 * done, n, hostSamples + 2 * done);
    if (any && keeping && doc->fileSampleBits.size() != (total + 7) / 8) keeping = MakeKeptBits(doc, total);
    if (any && keeping && done < withBits)
      SetKeptBits16(fileSamples + 2 * done, std::min(n, withBits - done), doc->fileSampleBits.data(), first + done);
    done += n;
  }
}

void FileSamplesFromHost16Kept(const uint8_t* hostSamples, size_t count, const HostDocument& doc, size_t first,
                               uint8_t* fileSamples) {
  const uint8_t* bits = doc.fileSampleBits.data();
  const size_t bytes = doc.fileSampleBits.size();
  if (samplescale::avx512::Usable())
    samplescale::avx512::FileFromHost16(hostSamples, count, bits, bytes, first, fileSamples);
  else
    samplescale::portable::FileFromHost16(hostSamples, count, bits, bytes, first, fileSamples);
}
