// The sample layouts and the 16-bit mapping between GIMP and the filter.
#include "gimp/GimpSamples.h"

#include <libgimp/gimp.h>

#include <cstring>

#include "host/imageio/ImageIO.h"
#include "pluginapi/PIFilter.h"

namespace {

// The highest 16-bit sample on GIMP's side. Both conversions below must map with the same value,
// or HostSamplesToGimp would no longer recognise the samples the filter left alone.
constexpr uint32_t kGimpFull16 = 65535;

struct LayoutRow {
  bool rgb;
  bool alpha;
  const char* babl8;
  const char* babl16;
  int16_t planes;
};

// The planes include alpha, so grey with alpha takes 2 and RGB with alpha 4.
constexpr LayoutRow kLayouts[] = {
    {false, false, "Y' u8", "Y' u16", 1},
    {false, true, "Y'A u8", "Y'A u16", 2},
    {true, false, "R'G'B' u8", "R'G'B' u16", 3},
    {true, true, "R'G'B'A u8", "R'G'B'A u16", 4},
};

}  // namespace

const char* const kGimpSelectionFormat = "Y u8";

GimpSampleLayout GimpChooseLayout(int precision, bool rgb, bool alpha) {
  const bool eightBit = precision == GIMP_PRECISION_U8_LINEAR || precision == GIMP_PRECISION_U8_GAMMA;
  for (const LayoutRow& row : kLayouts) {
    if (row.rgb != rgb || row.alpha != alpha) continue;
    GimpSampleLayout layout;
    layout.babl = eightBit ? row.babl8 : row.babl16;
    layout.planes = row.planes;
    layout.depth = eightBit ? 8 : 16;
    // Alpha plays no part in the mode; only the plane count tells the filter of it.
    if (rgb)
      layout.imageMode = eightBit ? plugInModeRGBColor : plugInModeRGB48;
    else
      layout.imageMode = eightBit ? plugInModeGrayScale : plugInModeGray16;
    return layout;
  }
  return GimpSampleLayout{};  // not reached: the table covers every combination
}

void GimpSamplesToHost(const uint8_t* gimp, uint8_t* host, size_t count, int32_t depth) {
  if (depth == 8) {
    std::memcpy(host, gimp, count);
    return;
  }
  // Copied by memcpy because a byte pointer need not be aligned for 16 bits. Each sample is read
  // before its place is written, so this loop can work in place.
  for (size_t i = 0; i < count; i++) {
    uint16_t v;
    std::memcpy(&v, gimp + 2 * i, 2);
    v = HostSampleFromFile16(v, kGimpFull16);
    std::memcpy(host + 2 * i, &v, 2);
  }
}

void HostSamplesToGimp(const uint8_t* host, const uint8_t* original, uint8_t* gimp, size_t count, int32_t depth) {
  if (depth == 8) {
    std::memcpy(gimp, host, count);
    return;
  }
  for (size_t i = 0; i < count; i++) {
    uint16_t v, before;
    std::memcpy(&v, host + 2 * i, 2);
    std::memcpy(&before, original + 2 * i, 2);
    // 65536 GIMP values share 32769 host values, so converting back cannot tell which one a sample
    // had. An unchanged host value therefore takes the original sample.
    uint16_t out = v == HostSampleFromFile16(before, kGimpFull16) ? before : FileSampleFromHost16(v);
    std::memcpy(gimp + 2 * i, &out, 2);
  }
}
