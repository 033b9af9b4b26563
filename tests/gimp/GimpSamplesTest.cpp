// The sample layouts a drawable crosses in and the 16-bit mapping onto the
// filter's scale and back.
#include "gimp/GimpSamples.h"

#include <gtest/gtest.h>
#include <libgimp/gimp.h>

#include <cstring>
#include <string>
#include <vector>

#include "pluginapi/PIFilter.h"

namespace {

// The linear rows expect the same primed babl names as the gamma ones, so the layout follows bit
// depth, colour and alpha but not the precision's transfer curve.
TEST(GimpSamples, EightBitPrecisionsCrossAtEightBitsAndEveryOtherAtSixteenInPerceptualSamples) {
  struct Case {
    GimpPrecision precision;
    bool rgb, alpha;
    const char* babl;
    int16_t planes, mode;
    int32_t depth;
  };
  // Planes include alpha while the mode ignores it: RGB with alpha at float precision gives 4
  // planes but still plugInModeRGB48. Wider precisions such as U32 and double come down to u16.
  const Case cases[] = {
      {GIMP_PRECISION_U8_GAMMA, false, false, "Y' u8", 1, plugInModeGrayScale, 8},
      {GIMP_PRECISION_U8_LINEAR, true, true, "R'G'B'A u8", 4, plugInModeRGBColor, 8},
      {GIMP_PRECISION_U16_GAMMA, false, true, "Y'A u16", 2, plugInModeGray16, 16},
      {GIMP_PRECISION_U16_LINEAR, true, false, "R'G'B' u16", 3, plugInModeRGB48, 16},
      {GIMP_PRECISION_HALF_LINEAR, true, false, "R'G'B' u16", 3, plugInModeRGB48, 16},
      {GIMP_PRECISION_U32_GAMMA, false, false, "Y' u16", 1, plugInModeGray16, 16},
      {GIMP_PRECISION_FLOAT_LINEAR, true, true, "R'G'B'A u16", 4, plugInModeRGB48, 16},
      {GIMP_PRECISION_DOUBLE_GAMMA, false, true, "Y'A u16", 2, plugInModeGray16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.babl);
    GimpSampleLayout layout = GimpChooseLayout(c.precision, c.rgb, c.alpha);
    EXPECT_STREQ(layout.babl, c.babl);
    EXPECT_EQ(layout.planes, c.planes);
    EXPECT_EQ(layout.imageMode, c.mode);
    EXPECT_EQ(layout.depth, c.depth);
  }
}

// Copies the samples in the machine's own byte order, two bytes each, because the converters take
// byte buffers at either depth.
std::vector<uint8_t> Bytes(const std::vector<uint16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// The inverse of Bytes. The byte count must be even, since the result holds half as many samples
// while every byte is copied.
std::vector<uint16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  return samples;
}

TEST(GimpSamples, SixteenBitSamplesLandOnTheFiltersScaleRoundedToNearest) {
  const std::vector<uint16_t> gimp = {0, 1, 2, 32767, 32768, 65534, 65535};
  // Full scale is 32768 here, not 65535, so a sample v becomes v * 32768 / 65535. 1 gives just
  // over 0.5 and rounds up to 1; 65534 gives just under 32767.5 and rounds down to 32767.
  const std::vector<uint16_t> host = {0, 1, 1, 16384, 16384, 32767, 32768};
  std::vector<uint8_t> out(gimp.size() * 2);
  GimpSamplesToHost(Bytes(gimp).data(), out.data(), gimp.size(), 16);
  EXPECT_EQ(Samples(out), host);
}

TEST(GimpSamples, ASampleTheFilterLeftAloneKeepsItsSixteenBitsAndAChangedOneIsMappedBack) {
  // 32767 and 32768 land on one host value: left alone, each keeps its own.
  const std::vector<uint16_t> original = {32767, 32768, 1000, 40000, 65535};
  std::vector<uint8_t> host(original.size() * 2);
  // On the host scale 1000 becomes 500 and 40000 becomes 20000, so the two values written below
  // really differ from what the filter was given.
  GimpSamplesToHost(Bytes(original).data(), host.data(), original.size(), 16);
  std::vector<uint16_t> result = Samples(host);
  result[2] = 0;      // marked black
  result[3] = 32768;  // marked white
  std::vector<uint8_t> back(original.size() * 2);
  // The original goes in beside the result because the host value alone cannot tell 32767 from
  // 32768: both arrive as 16384. The count is in samples, not bytes.
  HostSamplesToGimp(Bytes(result).data(), Bytes(original).data(), back.data(), original.size(), 16);
  EXPECT_EQ(Samples(back), std::vector<uint16_t>({32767, 32768, 0, 65535, 65535}));
}

TEST(GimpSamples, EightBitSamplesCrossUnchanged) {
  const std::vector<uint8_t> gimp = {0, 1, 127, 128, 255};
  std::vector<uint8_t> host(gimp.size()), back(gimp.size());
  GimpSamplesToHost(gimp.data(), host.data(), gimp.size(), 8);
  EXPECT_EQ(host, gimp);
  // Only this sample changes; the others must come back as they went in.
  host[1] = 255;
  HostSamplesToGimp(host.data(), gimp.data(), back.data(), gimp.size(), 8);
  EXPECT_EQ(back, std::vector<uint8_t>({0, 255, 127, 128, 255}));
}

}  // namespace
