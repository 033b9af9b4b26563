// Throughput of the host: the row exchange, a whole run through the host
// library with the image in memory (acquisition, processing, write-back), and
// each codec's read and write of a 64-megapixel image. Each case sits beside
// a memcpy of the same bytes in the same program, so its figure reads as a
// ratio to the cost of moving those bytes once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/HostPrivate.h"
#include "host/descriptor/Descriptor.h"
#include "host/imageio/ImageIO.h"
#include "toolbox/core/Folders.h"

namespace {

constexpr int32_t kSide = 8000;
const int32_t kLevels[4] = {51, 102, 153, 204};

// A smooth picture with a ripple, so that the levels cross it often and the
// compressed formats have something to compress.
HostDocument Picture(int16_t planes) {
  HostDocument doc;
  HostInitDocument(&doc, kSide, kSide, planes, planes == 1 ? plugInModeGrayScale : plugInModeRGBColor, 8);
  for (int32_t y = 0; y < kSide; y++) {
    uint8_t* row = doc.samples.data() + size_t(y) * HostRowBytes(&doc);
    for (int32_t x = 0; x < kSide * planes; x++) row[x] = uint8_t((x / planes + y) / 40 + ((x * 7 + y * 3) & 15));
  }
  return doc;
}

void CopyBytes(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The exchange of a whole image, row by row, as a filter asks for it: every
// plane of one row in and out per call.
void BM_RowExchange(benchmark::State& state) {
  HostDocument doc = Picture(int16_t(state.range(0)));
  HostRunOptions options;
  OSErr error = noErr;
  HostSession* session = HostOpenSession(nullptr, &doc, &options, &error);
  if (!session) {
    state.SkipWithError("the session could not be opened");
    return;
  }
  FilterRecord* fr = HostSessionRecord(session);
  fr->inHiPlane = fr->outHiPlane = int16_t(doc.planes - 1);
  for (auto _ : state) {
    for (int16_t y = 0; y < kSide; y++) {
      fr->inRect = fr->outRect = Rect{y, 0, int16_t(y + 1), int16_t(kSide)};
      HostExchangeRows(session);
      benchmark::DoNotOptimize(fr->inData);
    }
  }
  HostCloseSession(session);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.samples.size()));
}
void BM_RowExchangeCopy(benchmark::State& state) { CopyBytes(state, size_t(kSide) * kSide * size_t(state.range(0))); }

std::string ModulePath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::filesystem::path exe(std::string(self, n > 0 ? size_t(n) : 0));
  return (exe.parent_path().parent_path() / "lib" / HostDefaultModuleName()).string();
}

// A whole silent run with four levels, as the command line makes it.
void BM_WholeRun(benchmark::State& state) {
  const int16_t planes = int16_t(state.range(0));
  std::string why;
  HostModule* module = HostLoadModule(ModulePath().c_str(), &why);
  if (!module) {
    state.SkipWithError(("the filter module could not be loaded: " + why).c_str());
    return;
  }
  const std::filesystem::path prefs = std::filesystem::temp_directory_path() / ("tessivar-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(prefs);
  TBSetPreferencesFolder(prefs.c_str());
  HostAction replay;
  for (int i = 0; i < 4; i++) {
    HostDescriptorItem item;
    item.key = FourCC('C', 't', 'r', char('1' + i));
    item.integer = kLevels[i];
    replay.descriptor.push_back(item);
  }
  const HostDocument source = Picture(planes);
  for (auto _ : state) {
    state.PauseTiming();
    HostDocument doc = source;
    PIDescriptorParameters scripting{};
    HostBeginScripting(&scripting, &replay);
    HostRunOptions options;
    options.descriptorParameters = &scripting;
    options.handleProcs = HostHandleSuite();
    options.resultInPlace = true;
    state.ResumeTiming();
    OSErr code = HostRunFilter(module, &doc, &options, nullptr);
    state.PauseTiming();
    HostAction recorded;
    HostEndScripting(&scripting, &recorded);
    if (code != noErr) state.SkipWithError("the run failed");
    state.ResumeTiming();
  }
  HostUnloadModule(module);
  TBSetPreferencesFolder(nullptr);
  std::filesystem::remove_all(prefs);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.samples.size()));
}
void BM_WholeRunCopy(benchmark::State& state) { CopyBytes(state, size_t(kSide) * kSide * size_t(state.range(0))); }

// Each codec's read and write of the 8000 x 8000 greyscale picture, through
// the page cache.
const char* const kExtensions[] = {".pgm", ".png", ".tif", ".jpg"};

std::string CodecFile(int64_t codec) {
  return (std::filesystem::temp_directory_path() / ("tessivar-bench-" + std::to_string(getpid()) + kExtensions[codec]))
      .string();
}

void BM_WriteFile(benchmark::State& state) {
  const HostDocument doc = Picture(1);
  const std::string path = CodecFile(state.range(0));
  std::string error;
  for (auto _ : state)
    if (!WriteImageFile(path, doc, &error)) state.SkipWithError(error.c_str());
  std::filesystem::remove(path);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.samples.size()));
}

void BM_ReadFile(benchmark::State& state) {
  const std::string path = CodecFile(state.range(0));
  std::string error;
  if (!WriteImageFile(path, Picture(1), &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    HostDocument doc;
    if (!ReadImageFile(path, &doc, &error)) state.SkipWithError(error.c_str());
    bytes = doc.samples.size();
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
void BM_FileCopy(benchmark::State& state) { CopyBytes(state, size_t(kSide) * kSide); }

// The argument is the plane count (1 grey, 3 RGB) or the codec (0 PGM, 1 PNG,
// 2 TIFF, 3 JPEG).
BENCHMARK(BM_RowExchange)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RowExchangeCopy)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRun)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRunCopy)->ArgName("planes")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFile)->ArgName("codec")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFile)->ArgName("codec")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TBRemoveScratchFolder();
  return 0;
}
