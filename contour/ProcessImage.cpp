// The filter's marking at one and two bytes per sample: fetch the levels, let
// the user change them, hand them back, then mark the image store row by row.
// At two bytes (16-bit greyscale, 48-bit RGB) samples run from 0 to 32768 and
// the levels, still on the 0 to 255 scale, are compared as level x 128.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "contour/Contour.h"
#include "contour/ContourPrivate.h"
#include "contour/MarkRow.h"
#include "contour/dialog/ThresholdDialog.h"

namespace {

// What differs between the depths: the sample, the width the levels are held
// in (16 bits beside one-byte samples, 32 beside two-byte ones), white, the
// kernels and the dialog.
struct OneByte {
  using Sample = uint8_t;
  using Level = int16_t;
  static constexpr Sample kWhite = kContourWhite8;
  static void Brightness(const Sample* row, int32_t cols, int32_t planes, Sample* out) {
    BrightnessRow8(row, cols, planes, out);
  }
  static void Mark(const Sample* up, const Sample* row, int32_t cols, int32_t planes, const Level* levels,
                   Sample* out) {
    MarkRowFast8(up, row, cols, planes, levels, out);
  }
  static int16_t Dialog(NamedImage* image, ImageInfo* info, Handle parameters, Level* l) {
    return InteractiveDialog(image, info, parameters, &l[0], &l[1], &l[2], &l[3]);
  }
};

struct TwoBytes {
  using Sample = uint16_t;
  using Level = int32_t;
  static constexpr Sample kWhite = kContourWhite16;
  static void Brightness(const Sample* row, int32_t cols, int32_t planes, Sample* out) {
    BrightnessRow16(row, cols, planes, out);
  }
  static void Mark(const Sample* up, const Sample* row, int32_t cols, int32_t planes, const Level* levels,
                   Sample* out) {
    MarkRowFast16(up, row, cols, planes, levels, out);
  }
  static int16_t Dialog(NamedImage* image, ImageInfo* info, Handle parameters, Level* l) {
    return InteractiveDialog16(image, info, parameters, &l[0], &l[1], &l[2], &l[3]);
  }
};

// With one plane a row is its own brightness row; otherwise it is formed in
// the scratch row.
template <typename Depth>
const typename Depth::Sample* RowBrightness(const typename Depth::Sample* row, int32_t cols, int32_t planes,
                                            typename Depth::Sample* scratch) {
  if (planes == 1) return row;
  Depth::Brightness(row, cols, planes, scratch);
  return scratch;
}

template <typename Depth>
int32_t MarkImage(NamedImage* image, ImageInfo* info, Handle parameters, SPBlock* settings, Boolean silent) {
  using Sample = typename Depth::Sample;
  const int32_t cols = std::max<int32_t>(info->cols, 0);
  const int32_t rows = info->rows;
  const int32_t planes = std::abs(int32_t(info->storedPlanes));
  const int32_t samples = cols * planes;
  const int32_t rowBytes = samples * int32_t(sizeof(Sample));

  MarkingBuffers buffers;
  OSErr err = _AllocateMarkingBuffers(&buffers, cols, planes, sizeof(Sample));
  if (err != noErr) return err;

  typename Depth::Level levels[kContourLevelCount];
  for (int32_t i = 0; i < kContourLevelCount; i++)
    levels[i] = typename Depth::Level(GetSPInputSettingLong(settings, i));

  int16_t item = kDialogItemOK;
  if (!silent) item = Depth::Dialog(image, info, parameters, levels);

  const int32_t finalLevels[kContourLevelCount] = {levels[0], levels[1], levels[2], levels[3]};
  _StoreLevels(info, settings, finalLevels);
  if (item != kDialogItemOK) {
    _ReleaseMarkingBuffers(&buffers);
    return item == kDialogNotShown ? OSErr(memFullErr) : OSErr(userCanceledErr);
  }

  // The buffers come from the allocator, aligned for any sample type.
  auto* previous = reinterpret_cast<Sample*>(buffers.previous);
  auto* current = reinterpret_cast<Sample*>(buffers.current);
  auto* output = reinterpret_cast<Sample*>(buffers.output);
  auto* previousScratch = reinterpret_cast<Sample*>(buffers.previousBrightness);
  auto* currentScratch = reinterpret_cast<Sample*>(buffers.currentBrightness);

  // Row 0 has no row above it and is white in every sample.
  GetLine(image, 0, 0, rowBytes, previous);
  const Sample* upBrightness = RowBrightness<Depth>(previous, cols, planes, previousScratch);
  std::fill(output, output + samples, Depth::kWhite);
  PutLine(image, 0, 0, rowBytes, output);

  for (int32_t r = 1; r < rows; r++) {
    DoProgress(info, r + rows, 2 * rows);
    if (CommandPeriod(info)) {
      _ReleaseMarkingBuffers(&buffers);
      return userCanceledErr;
    }
    GetLine(image, 0, r, rowBytes, current);
    const Sample* brightness = RowBrightness<Depth>(current, cols, planes, currentScratch);
    Depth::Mark(upBrightness, brightness, cols, planes, levels, output);
    PutLine(image, 0, r, rowBytes, output);
    // This row is the next one's upper row; its brightness stays where it is.
    std::swap(previous, current);
    std::swap(previousScratch, currentScratch);
    upBrightness = brightness;
  }

  _ReleaseMarkingBuffers(&buffers);
  return noErr;
}

}  // namespace

int32_t ProcessImage(NamedImage* image, ImageInfo* info, Handle parameters, SPBlock* settings, Boolean silent) {
  return MarkImage<OneByte>(image, info, parameters, settings, silent);
}

int32_t ProcessImage16_48(NamedImage* image, ImageInfo* info, Handle parameters, SPBlock* settings,
                          Boolean silent) {
  return MarkImage<TwoBytes>(image, info, parameters, settings, silent);
}
