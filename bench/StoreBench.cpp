// Throughput of the image store's row transfers: every row of an image put
// and then got back, with the image in memory and in a scratch file (through
// the page cache), beside a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "harness/imagestore/ImageStore.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

constexpr int16_t kWidth = 8000;
constexpr int16_t kHeight = 4000;
constexpr int16_t kBytesPerPixel = 3;
constexpr int32_t kRowBytes = int32_t(kWidth) * kBytesPerPixel;

// The argument: 0 keeps the image in memory, 1 in a scratch file.
void BM_StoreRows(benchmark::State& state) {
  TBSetTempMemoryLimit(state.range(0) ? 0 : -1);
  NamedImage* image = nullptr;
  int error = MakeImage(kWidth, kHeight, kBytesPerPixel, &image);
  TBSetTempMemoryLimit(-1);
  if (error != 0) {
    if (image) TossImage(image);
    state.SkipWithError("the image store refused the image");
    return;
  }
  std::vector<uint8_t> row(size_t(kRowBytes), 7);
  for (auto _ : state) {
    for (int32_t r = 0; r < kHeight; r++) PutLine(image, 0, r, kRowBytes, row.data());
    for (int32_t r = 0; r < kHeight; r++) GetLine(image, 0, r, kRowBytes, row.data());
    benchmark::ClobberMemory();
  }
  TossImage(image);
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kRowBytes * kHeight);
}

// The same bytes, in and out, by memcpy.
void BM_StoreRowsCopy(benchmark::State& state) {
  std::vector<uint8_t> image(size_t(kRowBytes) * kHeight), row(size_t(kRowBytes), 7);
  for (auto _ : state) {
    for (int32_t r = 0; r < kHeight; r++) std::memcpy(image.data() + size_t(r) * kRowBytes, row.data(), kRowBytes);
    for (int32_t r = 0; r < kHeight; r++) std::memcpy(row.data(), image.data() + size_t(r) * kRowBytes, kRowBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kRowBytes * kHeight);
}

BENCHMARK(BM_StoreRows)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreRowsCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TBRemoveScratchFolder();
  return 0;
}
