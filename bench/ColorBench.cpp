// Throughput of the colour conversions on one host row, converted in place
// as the run driver does on the way in and on the way out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "harness/color/ColorConversion.h"

namespace {

constexpr int32_t kRowPixels = 4096;

template <typename Sample>
void RunRow(benchmark::State& state, void (*convert)(Sample*, int32_t), int maxSample) {
  std::vector<Sample> row(4 * kRowPixels);
  std::vector<Sample> source(row.size());
  for (size_t i = 0; i < source.size(); i++) source[i] = Sample((i * 2654435761u) % (maxSample + 1));
  for (auto _ : state) {
    // A fresh copy each time, so every pass converts valid input.
    row = source;
    convert(row.data(), kRowPixels);
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRowPixels);
}

void BM_LAB8toRGB24(benchmark::State& s) { RunRow<uint8_t>(s, _ConvertLAB8toRGB24, 255); }
void BM_LAB16toRGB48(benchmark::State& s) { RunRow<uint16_t>(s, _ConvertLAB16toRGB48, 32768); }
void BM_CMYK8toRGB24(benchmark::State& s) { RunRow<uint8_t>(s, _ConvertCMYK8toRGB24, 255); }
void BM_CMYK16toRGB48(benchmark::State& s) { RunRow<uint16_t>(s, _ConvertCMYK16toRGB48, 32768); }
void BM_RGB24toLAB8(benchmark::State& s) { RunRow<uint8_t>(s, _ConvertRGB24toLAB8, 255); }
void BM_RGB48toLAB16(benchmark::State& s) { RunRow<uint16_t>(s, _ConvertRGB48toLAB16, 32768); }
void BM_RGB24toCMYK8(benchmark::State& s) { RunRow<uint8_t>(s, _ConvertRGB24toCMYK8, 255); }
void BM_RGB48toCMYK16(benchmark::State& s) { RunRow<uint16_t>(s, _ConvertRGB48toCMYK16, 32768); }

BENCHMARK(BM_LAB8toRGB24);
BENCHMARK(BM_LAB16toRGB48);
BENCHMARK(BM_CMYK8toRGB24);
BENCHMARK(BM_CMYK16toRGB48);
BENCHMARK(BM_RGB24toLAB8);
BENCHMARK(BM_RGB48toLAB16);
BENCHMARK(BM_RGB24toCMYK8);
BENCHMARK(BM_RGB48toCMYK16);

}  // namespace

BENCHMARK_MAIN();
