// Private to imageio/ and its tests: the two forms of the run-level 16-bit
// loops behind HostSamplesFromFile16Kept and FileSamplesFromHost16Kept, a
// portable one and one written for AVX-512 (F, BW), which runs where
// avx512::Usable() says the processor has it. Both give the single-sample
// mappings' results.
//
// HostFromFile16: the host samples (machine order) of count big-endian file
// samples, and whether any of them needs its kept bit.
// SetKeptBits16: sets the kept bits of count file samples, the first of them
// sample `first` of the document.
// FileFromHost16: the big-endian file samples of count host samples, with
// the document's kept bits (bytes long, none past them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace samplescale {

namespace portable {
bool HostFromFile16(const uint8_t* fileSamples, size_t count, uint8_t* hostSamples);
void SetKeptBits16(const uint8_t* fileSamples, size_t count, uint8_t* bits, size_t first);
void FileFromHost16(const uint8_t* hostSamples, size_t count, const uint8_t* bits, size_t bytes, size_t first,
                    uint8_t* fileSamples);
}  // namespace portable

namespace avx512 {
// Whether this processor runs the routines below (tested once).
bool Usable();
bool HostFromFile16(const uint8_t* fileSamples, size_t count, uint8_t* hostSamples);
void SetKeptBits16(const uint8_t* fileSamples, size_t count, uint8_t* bits, size_t first);
void FileFromHost16(const uint8_t* hostSamples, size_t count, const uint8_t* bits, size_t bytes, size_t first,
                    uint8_t* fileSamples);
}  // namespace avx512

}  // namespace samplescale
