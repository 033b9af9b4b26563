// A marking run in miniature for the contour engine's tests: a run record, a
// memory image filled from a sample array, a settings block with the four
// levels, and a host record whose progress and abort callbacks write a log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "contour/Contour.h"
#include "contour/MarkRow.h"
#include "harness/imagestore/ImageStore.h"
#include "harness/record/ImageInfo.h"
#include "harness/settings/SPBlock.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/MemoryLimit.h"

namespace contourtest {

// What the host's callbacks saw. The abort callback answers true from call
// number cancelFromCall on (0: never).
struct HostLog {
  std::vector<std::pair<int32_t, int32_t>> progress;
  int abortCalls = 0;
  int cancelFromCall = 0;
};

inline HostLog& Log() {
  static HostLog log;
  return log;
}

inline void RecordProgress(int32_t done, int32_t total) { Log().progress.emplace_back(done, total); }

inline Boolean RecordAbort() {
  HostLog& log = Log();
  ++log.abortCalls;
  return log.cancelFromCall != 0 && log.abortCalls >= log.cancelFromCall;
}

// An image's samples, row after row, pixels interleaved.
template <typename Sample>
struct Picture {
  int16_t cols = 0;
  int16_t rows = 0;
  int16_t planes = 1;
  std::vector<Sample> samples;

  Picture() = default;
  Picture(int16_t c, int16_t r, int16_t p, Sample fill) : cols(c), rows(r), planes(p) {
    samples.assign(size_t(c) * r * p, fill);
  }
  size_t RowSamples() const { return size_t(cols) * planes; }
  Sample* Row(int32_t r) { return samples.data() + size_t(r) * RowSamples(); }
  const Sample* Row(int32_t r) const { return samples.data() + size_t(r) * RowSamples(); }
  Sample& At(int32_t r, int32_t c, int32_t p = 0) { return Row(r)[size_t(c) * planes + p]; }
  Sample At(int32_t r, int32_t c, int32_t p = 0) const { return Row(r)[size_t(c) * planes + p]; }
  bool operator==(const Picture& other) const {
    return cols == other.cols && rows == other.rows && planes == other.planes && samples == other.samples;
  }
};

using Picture8 = Picture<uint8_t>;
using Picture16 = Picture<uint16_t>;

template <typename Sample>
Picture<Sample> RandomPicture(std::mt19937& random, int16_t cols, int16_t rows, int16_t planes, uint32_t lowest,
                              uint32_t highest) {
  Picture<Sample> picture(cols, rows, planes, 0);
  std::uniform_int_distribution<uint32_t> sample(lowest, highest);
  for (Sample& s : picture.samples) s = Sample(sample(random));
  return picture;
}

// What the engine must produce, built row by row with the plain rule.
inline Picture8 ReferenceMarking(const Picture8& source, const int16_t levels[4]) {
  Picture8 result(source.cols, source.rows, source.planes, kContourWhite8);
  for (int32_t r = 1; r < source.rows; r++) {
    MarkRowPlain8(source.Row(r - 1), source.Row(r), source.cols, source.planes, levels, result.Row(r));
  }
  return result;
}

inline Picture16 ReferenceMarking(const Picture16& source, const int32_t levels[4]) {
  Picture16 result(source.cols, source.rows, source.planes, kContourWhite16);
  for (int32_t r = 1; r < source.rows; r++) {
    MarkRowPlain16(source.Row(r - 1), source.Row(r), source.cols, source.planes, levels, result.Row(r));
  }
  return result;
}

// Builds the run around a picture, runs the engine and reads the image back.
// Checks on the way out that every block the run made was released.
class ContourRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveAtStart_ = TBLiveBlockCount();
    Log() = HostLog{};
    record_ = FilterRecord{};
    record_.progressProc = RecordProgress;
    record_.abortProc = RecordAbort;
    info_.reset(new ImageInfo{});
    info_->filterRecord = &record_;
    settings_ = _AllocateSPBlock(22);
    ASSERT_NE(settings_, nullptr);
    SetLevels(0, 0, 0, 0);
  }

  void TearDown() override {
    if (image_) TossImage(image_);
    image_ = nullptr;
    _DisposeSPBlock(settings_);
    settings_ = nullptr;
    TBFailAllocationAfter(0);
    TBSetTempMemoryLimit(-1);
    TBRemoveScratchFolder();
    EXPECT_EQ(TBLiveBlockCount(), liveAtStart_) << "a block was left behind";
  }

  // The settings block as the run orchestration builds it, with these levels.
  void SetLevels(int32_t l1, int32_t l2, int32_t l3, int32_t l4) {
    InitializeSPSettings(settings_, FourCC('T', 'c', 'n', 't'), 0, 0);
    const int32_t levels[4] = {l1, l2, l3, l4};
    for (int32_t i = 0; i < 4; i++) {
      AddSPInputSettingLong(settings_, FourCC('C', 't', 'r', char('1' + i)), i, 255, levels[i]);
    }
  }
  void SetLevels(const int16_t levels[4]) { SetLevels(levels[0], levels[1], levels[2], levels[3]); }
  void SetLevels(const int32_t levels[4]) { SetLevels(levels[0], levels[1], levels[2], levels[3]); }

  template <typename Sample>
  void Load(const Picture<Sample>& picture) {
    if (image_) TossImage(image_);
    image_ = nullptr;
    const int16_t bytesPerPixel = int16_t(picture.planes * sizeof(Sample));
    ASSERT_EQ(MakeImage(picture.cols, picture.rows, bytesPerPixel, &image_), noErr);
    const int32_t rowBytes = int32_t(picture.RowSamples() * sizeof(Sample));
    for (int32_t r = 0; r < picture.rows; r++) PutLine(image_, 0, r, rowBytes, picture.Row(r));
    info_->cols = picture.cols;
    info_->rows = picture.rows;
    info_->storedPlanes = picture.planes;
  }

  template <typename Sample>
  Picture<Sample> Stored(const Picture<Sample>& shape) const {
    Picture<Sample> picture(shape.cols, shape.rows, shape.planes, 0);
    const int32_t rowBytes = int32_t(picture.RowSamples() * sizeof(Sample));
    for (int32_t r = 0; r < picture.rows; r++) GetLine(image_, 0, r, rowBytes, picture.Row(r));
    return picture;
  }

  // Runs the engine on the picture and returns the image as the run left it.
  Picture8 Mark(const Picture8& picture, Boolean silent = 1) {
    Load(picture);
    result_ = ProcessImage(image_, info_.get(), nullptr, settings_, silent);
    return Stored(picture);
  }
  Picture16 Mark(const Picture16& picture, Boolean silent = 1) {
    Load(picture);
    result_ = ProcessImage16_48(image_, info_.get(), nullptr, settings_, silent);
    return Stored(picture);
  }

  int32_t Level(int32_t i) { return GetSPInputSettingLong(settings_, i); }
  float Slot(int32_t i) const { return info_->values[kSlotLevel1 + i].f; }

  FilterRecord record_{};
  std::unique_ptr<ImageInfo> info_;
  SPBlock* settings_ = nullptr;
  NamedImage* image_ = nullptr;
  int32_t result_ = 0;

 private:
  long liveAtStart_ = 0;
};

}  // namespace contourtest
