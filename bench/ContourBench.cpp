// Throughput of the contour engine: a whole 8000 x 8000 image marked in the
// image store beside a plain copy of the same bytes, and the fast row kernel
// beside the plain per-pixel rule on one row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "contour/Contour.h"
#include "contour/MarkRow.h"
#include "harness/imagestore/ImageStore.h"
#include "harness/record/ImageInfo.h"
#include "harness/settings/SPBlock.h"

namespace {

constexpr int16_t kImageSide = 8000;
constexpr int32_t kRowPixels = 8000;
const int16_t kLevels8[kContourLevelCount] = {64, 128, 192, 250};
const int32_t kLevels16[kContourLevelCount] = {64, 128, 192, 250};

// A smooth picture with noise on it, so that the levels cross it often.
template <typename Sample>
std::vector<Sample> TestSamples(size_t count, int32_t planes, uint32_t white) {
  std::vector<Sample> samples(count);
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> noise(-int32_t(white) / 32, int32_t(white) / 32);
  for (size_t i = 0; i < count; i++) {
    int64_t value = int64_t((i / size_t(planes)) % 997) * white / 996 + noise(random);
    samples[i] = Sample(value < 0 ? 0 : value > white ? white : value);
  }
  return samples;
}

void NoProgress(int32_t, int32_t) {}
Boolean NeverCancel() { return false; }

// One image in the image store, its source bytes, and the run around it.
struct MarkingRig {
  explicit MarkingRig(int16_t planes, int16_t sampleBytes = 1) {
    record.progressProc = NoProgress;
    record.abortProc = NeverCancel;
    info->filterRecord = &record;
    info->cols = kImageSide;
    info->rows = kImageSide;
    info->storedPlanes = planes;
    rowBytes = int32_t(kImageSide) * planes * sampleBytes;
    if (sampleBytes == 1) {
      source = TestSamples<uint8_t>(size_t(rowBytes) * kImageSide, planes, 255);
    } else {
      std::vector<uint16_t> deep = TestSamples<uint16_t>(size_t(rowBytes / 2) * kImageSide, planes, 32768);
      source.resize(deep.size() * 2);
      memcpy(source.data(), deep.data(), source.size());
    }
    settings = _AllocateSPBlock(22);
    InitializeSPSettings(settings, FourCC('T', 'c', 'n', 't'), 0, 0);
    for (int32_t i = 0; i < kContourLevelCount; i++) {
      AddSPInputSettingLong(settings, FourCC('C', 't', 'r', char('1' + i)), i, 255, kLevels8[i]);
    }
    error = MakeImage(kImageSide, kImageSide, int16_t(planes * sampleBytes), &image);
  }
  ~MarkingRig() {
    if (image) TossImage(image);
    _DisposeSPBlock(settings);
  }
  void Refill() {
    for (int32_t r = 0; r < kImageSide; r++) PutLine(image, 0, r, rowBytes, source.data() + size_t(r) * rowBytes);
  }

  FilterRecord record{};
  std::unique_ptr<ImageInfo> info{new ImageInfo{}};
  SPBlock* settings = nullptr;
  NamedImage* image = nullptr;
  int error = 0;
  int32_t rowBytes = 0;
  std::vector<uint8_t> source;
};

// A whole marking run of the store's image at 1 or 2 bytes per sample.
using MarkingEntry = int32_t (*)(NamedImage*, ImageInfo*, Handle, SPBlock*, Boolean);

void MarkImage(benchmark::State& state, int bytesPerSample, MarkingEntry entry) {
  MarkingRig rig(int16_t(state.range(0)), int16_t(bytesPerSample));
  if (rig.error != 0) {
    state.SkipWithError("the image store refused the image");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    rig.Refill();
    state.ResumeTiming();
    int32_t result = entry(rig.image, rig.info.get(), nullptr, rig.settings, 1);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rig.source.size()));
}

void BM_MarkImage8(benchmark::State& state) { MarkImage(state, 1, ProcessImage); }
void BM_MarkImage16(benchmark::State& state) { MarkImage(state, 2, ProcessImage16_48); }

// What the marking run moves, read once and written once, at memory speed.
// The second argument is the bytes per sample.
void BM_CopyImage(benchmark::State& state) {
  const int32_t planes = int32_t(state.range(0));
  const std::vector<uint8_t> source =
      TestSamples<uint8_t>(size_t(kImageSide) * kImageSide * planes * size_t(state.range(1)), planes, 255);
  std::vector<uint8_t> copy(source.size());
  for (auto _ : state) {
    memcpy(copy.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

// One row and the row above it, as the marking loop holds them.
template <typename Sample>
struct RowRig {
  RowRig(int32_t planes, uint32_t white) : planes(planes) {
    const size_t samples = size_t(kRowPixels) * planes;
    std::vector<Sample> both = TestSamples<Sample>(2 * samples, planes, white);
    up.assign(both.begin(), both.begin() + samples);
    row.assign(both.begin() + samples, both.end());
    out.resize(samples);
    upBrightness.resize(kRowPixels);
    brightness.resize(kRowPixels);
  }
  int32_t planes;
  std::vector<Sample> up, row, out, upBrightness, brightness;
};

void BM_MarkRowPlain8(benchmark::State& state) {
  RowRig<uint8_t> rig(int32_t(state.range(0)), 255);
  for (auto _ : state) {
    MarkRowPlain8(rig.up.data(), rig.row.data(), kRowPixels, rig.planes, kLevels8, rig.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRowPixels);
}

// The engine forms each row's brightness once, so a row costs one brightness
// pass (none for one plane) and one marking pass.
void BM_MarkRowFast8(benchmark::State& state) {
  RowRig<uint8_t> rig(int32_t(state.range(0)), 255);
  BrightnessRow8(rig.up.data(), kRowPixels, rig.planes, rig.upBrightness.data());
  for (auto _ : state) {
    const uint8_t* brightness = rig.row.data();
    if (rig.planes != 1) {
      BrightnessRow8(rig.row.data(), kRowPixels, rig.planes, rig.brightness.data());
      brightness = rig.brightness.data();
    }
    const uint8_t* up = rig.planes == 1 ? rig.up.data() : rig.upBrightness.data();
    MarkRowFast8(up, brightness, kRowPixels, rig.planes, kLevels8, rig.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRowPixels);
}

void BM_MarkRowPlain16(benchmark::State& state) {
  RowRig<uint16_t> rig(int32_t(state.range(0)), 32768);
  for (auto _ : state) {
    MarkRowPlain16(rig.up.data(), rig.row.data(), kRowPixels, rig.planes, kLevels16, rig.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRowPixels);
}

void BM_MarkRowFast16(benchmark::State& state) {
  RowRig<uint16_t> rig(int32_t(state.range(0)), 32768);
  BrightnessRow16(rig.up.data(), kRowPixels, rig.planes, rig.upBrightness.data());
  for (auto _ : state) {
    const uint16_t* brightness = rig.row.data();
    if (rig.planes != 1) {
      BrightnessRow16(rig.row.data(), kRowPixels, rig.planes, rig.brightness.data());
      brightness = rig.brightness.data();
    }
    const uint16_t* up = rig.planes == 1 ? rig.up.data() : rig.upBrightness.data();
    MarkRowFast16(up, brightness, kRowPixels, rig.planes, kLevels16, rig.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRowPixels);
}

// The argument is the plane count: 1 for greyscale, 3 for RGB.
BENCHMARK(BM_MarkImage8)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkImage16)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyImage)
    ->ArgNames({"planes", "bytes"})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Args({1, 2})
    ->Args({3, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MarkRowPlain8)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkRowFast8)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkRowPlain16)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkRowFast16)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
