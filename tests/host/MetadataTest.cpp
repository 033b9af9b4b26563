// Resolution, the ICC profile and Exif (with its orientation) go from the
// input to the output wherever the output type holds them, through the real
// command line.
#include <gtest/gtest.h>

#include <cstring>

#include "host/imageio/ImageIO.h"
#include "tests/host/ImageModeTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/Fixtures.h"

using namespace modetest;
using testsupport::CliWorld;

namespace {

void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*bytes)[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A small profile the libraries take: the header, one tag and filler (libpng
// passes over a profile of little more than zeros as damaged).
std::vector<uint8_t> Profile(const char* colourSpace) {
  std::vector<uint8_t> icc(512, 0);
  for (size_t i = 164; i < icc.size(); i++) icc[i] = uint8_t(i * 7);
  Put32(&icc, 0, uint32_t(icc.size()));
  Put32(&icc, 8, 0x02100000);
  std::memcpy(&icc[12], "mntr", 4);
  std::memcpy(&icc[16], colourSpace, 4);
  std::memcpy(&icc[20], "XYZ ", 4);
  std::memcpy(&icc[36], "acsp", 4);
  Put32(&icc, 68, 0x0000F6D6);  // the D50 white point
  Put32(&icc, 72, 0x00010000);
  Put32(&icc, 76, 0x0000D32D);
  Put32(&icc, 128, 1);  // one tag: the white point, at 144
  std::memcpy(&icc[132], "wtpt", 4);
  Put32(&icc, 136, 144);
  Put32(&icc, 140, 20);
  std::memcpy(&icc[144], "XYZ ", 4);
  return icc;
}

// Exif with its orientation and one more entry, big-endian.
std::vector<uint8_t> Exif(uint16_t orientation) {
  return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2,
          0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, uint8_t(orientation), 0, 0,
          0x01, 0x31, 0, 2, 0, 0, 0, 4, 'a', 'b', 'c', 0,
          0, 0, 0, 0};
}

}  // namespace

TEST(Metadata, ResolutionProfileAndOrientationGoWhereTheOutputHoldsThem) {
  struct Case {
    const char* input;
    const char* output;
    bool exifWhole;  // the output holds the Exif block itself, not only the orientation
  } cases[] = {
      {"in.png", "out.png", true}, {"in.png", "out.jpg", true}, {"in.jpg", "out.png", true},
      {"in.jpg", "out.jpg", true}, {"in.png", "out.tif", false}, {"in.tif", "out.png", false},
      {"in.tif", "out.jpg", false}, {"in.tif", "out.tif", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " to " + c.output);
    CliWorld world;
    HostDocument doc = MakeBlocks(24, 16, 3, plugInModeRGBColor, 8, 9, 4);
    doc.metadata.xDpi = 300;
    doc.metadata.yDpi = 150;
    doc.metadata.icc = Profile("RGB ");
    doc.metadata.exif = Exif(6);
    doc.metadata.orientation = 6;
    WriteOrFail(world.file(c.input), doc);
    auto r = world.Run({"-q", "--levels", "100", world.file(c.input), world.file(c.output)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    HostDocument out = ReadOrFail(world.file(c.output));
    EXPECT_NEAR(out.metadata.xDpi, 300, 0.05);
    EXPECT_NEAR(out.metadata.yDpi, 150, 0.05);
    EXPECT_EQ(out.metadata.icc, doc.metadata.icc);
    EXPECT_EQ(out.metadata.orientation, 6);
    // A TIFF keeps the orientation as a tag of its own; from a TIFF the Exif
    // block holds only the orientation.
    bool fromTiff = std::string(c.input) == "in.tif", toTiff = std::string(c.output) == "out.tif";
    if (c.exifWhole) {
      EXPECT_EQ(out.metadata.exif, doc.metadata.exif);
    }
    if (fromTiff && !toTiff) {
      EXPECT_FALSE(out.metadata.exif.empty());
    }
  }
}

TEST(Metadata, AProfileOfAnotherColourModelIsNotPutOnTheConvertedResult) {
  CliWorld world;
  HostDocument doc = MakeBlocks(12, 8, 4, plugInModeCMYKColor, 8, 9, 4);
  doc.metadata.icc = Profile("CMYK");
  doc.metadata.xDpi = doc.metadata.yDpi = 72;
  WriteOrFail(world.file("in.tif"), doc);
  auto r = world.Run({"-q", "--levels", "100", world.file("in.tif"), world.file("out.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  HostDocument out = ReadOrFail(world.file("out.png"));
  EXPECT_TRUE(out.metadata.icc.empty());
  EXPECT_NEAR(out.metadata.xDpi, 72, 0.05);
  // The same result as a TIFF keeps its CMYK and so its profile.
  r = world.Run({"-q", "--levels", "100", world.file("in.tif"), world.file("out.tif")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadOrFail(world.file("out.tif")).metadata.icc, doc.metadata.icc);
}
