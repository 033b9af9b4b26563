// The threshold dialog's two passes over pixels: the preview of a 400 x 300
// viewport beside the marking of an image of that size, and the histogram
// pass over an 8000 x 8000 image beside a plain copy of its bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "contour/Contour.h"
#include "contour/dialog/ThresholdDialogPrivate.h"
#include "harness/imagestore/ImageStore.h"
#include "harness/record/ImageInfo.h"
#include "harness/settings/SPBlock.h"
#include "toolbox/core/Memory.h"

namespace {

constexpr int16_t kPreviewWidth = 400;
constexpr int16_t kPreviewHeight = 300;
constexpr int16_t kLargeSide = 8000;
const int32_t kLevels[4] = {64, 128, 192, 250};

void NoProgress(int32_t, int32_t) {}
Boolean NeverCancel() { return false; }

// A smooth picture with noise on it, so that the levels cross it often.
std::vector<uint8_t> TestSamples(size_t count, int32_t planes) {
  std::vector<uint8_t> samples(count);
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> noise(-8, 8);
  for (size_t i = 0; i < count; i++) {
    int32_t value = int32_t((i / size_t(planes)) % 997) * 255 / 996 + noise(random);
    samples[i] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
  }
  return samples;
}

// An 8-bit image in the image store and the run record around it.
struct ImageRig {
  ImageRig(int16_t cols, int16_t rows, int16_t planes) {
    record.progressProc = NoProgress;
    record.abortProc = NeverCancel;
    info->filterRecord = &record;
    info->cols = cols;
    info->rows = rows;
    info->storedPlanes = planes;
    rowBytes = int32_t(cols) * planes;
    source = TestSamples(size_t(rowBytes) * rows, planes);
    error = MakeImage(cols, rows, planes, &image);
    if (error == 0) Refill();
    const Size bufferBytes = (Size(cols) + 2) * planes * 2;
    for (Ptr* p : {&buffers.previous, &buffers.current, &buffers.previousBrightness, &buffers.currentBrightness,
                   &buffers.marks})
      *p = NewPtrClear(bufferBytes);
  }
  ~ImageRig() {
    if (image) TossImage(image);
    for (Ptr p : {buffers.previous, buffers.current, buffers.previousBrightness, buffers.currentBrightness,
                  buffers.marks})
      DisposePtr(p);
  }
  void Refill() {
    for (int32_t r = 0; r < info->rows; r++) PutLine(image, 0, r, rowBytes, source.data() + size_t(r) * rowBytes);
  }

  FilterRecord record{};
  std::unique_ptr<ImageInfo> info{new ImageInfo{}};
  NamedImage* image = nullptr;
  int error = 0;
  int32_t rowBytes = 0;
  std::vector<uint8_t> source;
  PreviewBuffers buffers{};
};

// The preview of a 400 x 300 viewport in the middle of a 2000 x 1500 image:
// its cost follows the viewport, whatever the image around it.
void BM_Preview(benchmark::State& state) {
  ImageRig rig(2000, 1500, int16_t(state.range(0)));
  GWorldPtr world = nullptr;
  Rect bounds{0, 0, kPreviewHeight, kPreviewWidth};
  if (rig.error != 0 || NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) {
    state.SkipWithError("no image or no world");
    return;
  }
  Rect viewport{600, 800, 600 + kPreviewHeight, 800 + kPreviewWidth};
  for (auto _ : state) {
    _ComputePreview(rig.image, rig.info.get(), 1, &viewport, kLevels, &rig.buffers, world);
    benchmark::ClobberMemory();
  }
  DisposeGWorld(world);
  state.SetItemsProcessed(int64_t(state.iterations()) * kPreviewWidth * kPreviewHeight);
}

// The marking run over the same number of pixels: a 400 x 300 image.
void BM_MarkSamePixels(benchmark::State& state) {
  ImageRig rig(kPreviewWidth, kPreviewHeight, int16_t(state.range(0)));
  SPBlock* settings = _AllocateSPBlock(22);
  InitializeSPSettings(settings, FourCC('T', 'c', 'n', 't'), 0, 0);
  for (int32_t i = 0; i < 4; i++)
    AddSPInputSettingLong(settings, FourCC('C', 't', 'r', char('1' + i)), i, 255, kLevels[i]);
  for (auto _ : state) {
    state.PauseTiming();
    rig.Refill();
    state.ResumeTiming();
    int32_t result = ProcessImage(rig.image, rig.info.get(), nullptr, settings, 1);
    benchmark::DoNotOptimize(result);
  }
  _DisposeSPBlock(settings);
  state.SetItemsProcessed(int64_t(state.iterations()) * kPreviewWidth * kPreviewHeight);
}

void BM_HistogramPass(benchmark::State& state) {
  ImageRig rig(kLargeSide, kLargeSide, int16_t(state.range(0)));
  if (rig.error != 0) {
    state.SkipWithError("the image store refused the image");
    return;
  }
  HistogramCounts histogram;
  for (auto _ : state) {
    Boolean done = _CountHistogram(rig.image, rig.info.get(), 1, rig.buffers.current, &histogram);
    benchmark::DoNotOptimize(done);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rig.source.size()));
}

// The image's bytes copied once, at memory speed.
void BM_CopyLargeImage(benchmark::State& state) {
  const int32_t planes = int32_t(state.range(0));
  const std::vector<uint8_t> source = TestSamples(size_t(kLargeSide) * kLargeSide * planes, planes);
  std::vector<uint8_t> copy(source.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

// The argument is the plane count: 1 for greyscale, 3 for RGB.
BENCHMARK(BM_Preview)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkSamePixels)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistogramPass)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyLargeImage)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
