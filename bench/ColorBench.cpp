// Throughput of the colour conversions on host rows, converted in place as
// the run driver does on the way in and on the way out, each beside a memcpy
// of the same row buffers. A batch of rows is converted per pass and
// refreshed outside the timing, so every pass converts valid input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "harness/color/ColorConversion.h"

namespace {

constexpr int32_t kRowPixels = 4096;
constexpr int32_t kRows = 16;  // 256 KiB of 8-bit CMYK rows: they stay in the cache

template <typename Sample>
std::vector<Sample> Source(int maxSample) {
  std::vector<Sample> source(size_t(4) * kRowPixels * kRows);
  for (size_t i = 0; i < source.size(); i++) source[i] = Sample((i * 2654435761u) % unsigned(maxSample + 1));
  return source;
}

template <typename Sample>
void RunRows(benchmark::State& state, void (*convert)(Sample*, int32_t), int maxSample) {
  const std::vector<Sample> source = Source<Sample>(maxSample);
  std::vector<Sample> rows = source;
  const size_t rowSamples = size_t(4) * kRowPixels;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRows; r++) convert(rows.data() + size_t(r) * rowSamples, kRowPixels);
    benchmark::ClobberMemory();
    state.PauseTiming();
    rows = source;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRowPixels * kRows);
}

// The same rows copied whole: a conversion reads and writes at most this.
template <typename Sample>
void CopyRows(benchmark::State& state) {
  const std::vector<Sample> source = Source<Sample>(255);
  std::vector<Sample> rows(source.size());
  const size_t rowBytes = size_t(4) * kRowPixels * sizeof(Sample);
  for (auto _ : state) {
    for (int32_t r = 0; r < kRows; r++)
      std::memcpy(reinterpret_cast<uint8_t*>(rows.data()) + size_t(r) * rowBytes,
                  reinterpret_cast<const uint8_t*>(source.data()) + size_t(r) * rowBytes, rowBytes);
    benchmark::ClobberMemory();
    state.PauseTiming();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRowPixels * kRows);
}

void BM_CopyRows8(benchmark::State& s) { CopyRows<uint8_t>(s); }
void BM_CopyRows16(benchmark::State& s) { CopyRows<uint16_t>(s); }
void BM_LAB8toRGB24(benchmark::State& s) { RunRows<uint8_t>(s, _ConvertLAB8toRGB24, 255); }
void BM_LAB16toRGB48(benchmark::State& s) { RunRows<uint16_t>(s, _ConvertLAB16toRGB48, 32768); }
void BM_CMYK8toRGB24(benchmark::State& s) { RunRows<uint8_t>(s, _ConvertCMYK8toRGB24, 255); }
void BM_CMYK16toRGB48(benchmark::State& s) { RunRows<uint16_t>(s, _ConvertCMYK16toRGB48, 32768); }
void BM_RGB24toLAB8(benchmark::State& s) { RunRows<uint8_t>(s, _ConvertRGB24toLAB8, 255); }
void BM_RGB48toLAB16(benchmark::State& s) { RunRows<uint16_t>(s, _ConvertRGB48toLAB16, 32768); }
void BM_RGB24toCMYK8(benchmark::State& s) { RunRows<uint8_t>(s, _ConvertRGB24toCMYK8, 255); }
void BM_RGB48toCMYK16(benchmark::State& s) { RunRows<uint16_t>(s, _ConvertRGB48toCMYK16, 32768); }

BENCHMARK(BM_CopyRows8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LAB8toRGB24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CMYK8toRGB24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RGB24toLAB8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RGB24toCMYK8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyRows16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LAB16toRGB48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CMYK16toRGB48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RGB48toLAB16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RGB48toCMYK16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
