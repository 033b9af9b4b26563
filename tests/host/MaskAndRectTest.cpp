// The area a run works on, from the command line: --mask blends the result
// with the input sample by sample, --rect leaves everything outside it as it
// was, and masks or rectangles that do not fit the image are refused.
#include "tests/host/ImageModeTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/ExpectedMarking.h"

using namespace modetest;
using testsupport::CliWorld;
using testsupport::ExpectedMarking;
using testsupport::FileExists;
using testsupport::FirstDifference;
using testsupport::Levels;

namespace {

// The first three numbers must match kLevelsArgument: the program is run with the text, while
// ExpectedMarking works from these.
const Levels kLevels = {70, 140, 200, 200};
constexpr char kLevelsArgument[] = "70,140,200";

// An 8-bit greyscale mask with fully selected and unselected rows and every
// shade between them elsewhere.
HostDocument MakeMask(int32_t width, int32_t height) {
  HostDocument mask;
  EXPECT_TRUE(HostInitDocument(&mask, width, height, 1, plugInModeGrayScale, 8));
  // Row 0 is fully selected and row 1 not at all; from row 2 on the shade is (37x + 11y) modulo
  // 256, so x = 1, y = 2 gives 59.
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++)
      SetSample(&mask, x, y, 0, y == 0 ? 255 : y == 1 ? 0 : uint32_t(x * 37 + y * 11) % 256);
  return mask;
}

// Input and output are names inside the world's folder, but file names within the options are
// passed on unchanged, so callers must wrap those in world.file themselves.
testsupport::ProgramResult RunWith(const CliWorld& world, std::vector<std::string> options,
                                   const std::string& input, const std::string& output) {
  std::vector<std::string> args = {"--levels", kLevelsArgument};
  // Options go before the two file names, which come last, input first.
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(world.file(input));
  args.push_back(world.file(output));
  return world.Run(args);
}

// Rounds to the nearest whole number; adding 127 before dividing by 255 does that. With 100, 200
// and 128 it is (12700 + 25600 + 127) / 255 = 150. Selected 255 gives exactly the filtered value
// and 0 exactly the original. At 16 bits the sum stays near 32768 x 255, which fits in 32 bits.
uint32_t Blend(uint32_t original, uint32_t filtered, uint32_t selected) {
  return (original * (255 - selected) + filtered * selected + 127) / 255;
}

}  // namespace

TEST(MaskAndRect, TheMaskBlendsEverySampleBetweenTheInputAndTheResult) {
  struct Case {
    const char* what;
    int16_t planes, mode;
    int32_t depth;
    // Lossless types only, as the samples are compared exactly.
    const char* type;
  } cases[] = {
      {"grey 8", 1, plugInModeGrayScale, 8, ".png"},
      {"RGB 16", 3, plugInModeRGB48, 16, ".tif"},
      {"CMYK 8", 4, plugInModeCMYKColor, 8, ".tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    const std::string in = std::string("in") + c.type, whole = std::string("whole") + c.type,
                      masked = std::string("masked") + c.type;
    HostDocument doc = MakeBlocks(21, 13, c.planes, c.mode, c.depth, 23, 3);
    WriteOrFail(world.file(in), doc);
    WriteOrFail(world.file("mask.png"), MakeMask(21, 13));
    // A run without a mask supplies the filtered samples, so this test checks the blending alone
    // and not whether the filter's marks are right.
    auto plain = RunWith(world, {}, in, whole);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    auto result = RunWith(world, {"--mask", world.file("mask.png")}, in, masked);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    HostDocument filtered = ReadOrFail(world.file(whole)), out = ReadOrFail(world.file(masked));
    HostDocument mask = MakeMask(21, 13);
    // SampleAt doesn't check its range, so the size has to be right before the loop.
    ASSERT_EQ(out.samples.size(), doc.samples.size());
    size_t wrong = 0, changed = 0;
    for (int32_t y = 0; y < 13; y++)
      for (int32_t x = 0; x < 21; x++)
        for (int32_t p = 0; p < c.planes; p++) {
          // The mask has one plane, and its sample at a pixel weighs every plane of that pixel
          // alike.
          uint32_t expected = Blend(SampleAt(doc, x, y, p), SampleAt(filtered, x, y, p), SampleAt(mask, x, y, 0));
          wrong += SampleAt(out, x, y, p) != expected;
          changed += SampleAt(out, x, y, p) != SampleAt(doc, x, y, p);
        }
    EXPECT_EQ(wrong, 0u);
    // If the filter changed nothing, every blend would equal the input and the count above would
    // be 0 as well; this makes sure that there was something to blend.
    EXPECT_GT(changed, 100u);
  }
}

TEST(MaskAndRect, AFullMaskGivesTheWholeResultAndAnEmptyOneTheInput) {
  CliWorld world;
  HostDocument doc = MakeBlocks(17, 11, 1, plugInModeGrayScale, 8, 31, 2);
  WriteOrFail(world.file("in.pgm"), doc);
  HostDocument mask;
  ASSERT_TRUE(HostInitDocument(&mask, 17, 11, 1, plugInModeGrayScale, 8));
  // The second pass writes over the mask and the output of the first.
  for (uint32_t selected : {255u, 0u}) {
    SCOPED_TRACE(selected);
    std::fill(mask.samples.begin(), mask.samples.end(), uint8_t(selected));
    WriteOrFail(world.file("mask.pgm"), mask);
    auto result = RunWith(world, {"--mask", world.file("mask.pgm")}, "in.pgm", "out.pgm");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Here the expected image comes from ExpectedMarking and not from another run of the program,
    // so a full mask also checks the marks themselves.
    EXPECT_EQ(FirstDifference(ReadOrFail(world.file("out.pgm")), selected ? ExpectedMarking(doc, kLevels) : doc), "");
  }
}

TEST(MaskAndRect, AMaskThatDoesNotFitTheImageIsRefused) {
  CliWorld world;
  WriteOrFail(world.file("in.png"), MakeBlocks(8, 6, 3, plugInModeRGBColor, 8, 2));
  // One row short of the image; its mode and depth are right, so only the size can be refused.
  WriteOrFail(world.file("small.png"), MakeMask(8, 5));
  WriteOrFail(world.file("rgb.png"), MakeBlocks(8, 6, 3, plugInModeRGBColor, 8, 2));
  WriteOrFail(world.file("deep.png"), MakeBlocks(8, 6, 1, plugInModeGray16, 16, 2));
  // Greyscale mode with two planes: the second is what the message calls an alpha plane.
  WriteOrFail(world.file("alpha.png"), MakeBlocks(8, 6, 2, plugInModeGrayScale, 8, 2));
  struct Case {
    // Also the file name. absent.png is deliberately not written above.
    const char* mask;
    const char* message;
  } cases[] = {
      {"small.png", "the mask is 8 x 5 pixels and the image 8 x 6"},
      {"rgb.png", "a mask is an 8-bit greyscale image without extra planes, and this one is 8-bit RGB"},
      {"deep.png", "and this one is 16-bit greyscale"},
      {"alpha.png", "and this one is 8-bit greyscale with an alpha plane"},
      {"absent.png", "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    auto result = RunWith(world, {"--mask", world.file(c.mask)}, "in.png", "out.png");
    EXPECT_EQ(result.exitCode, 2);
    // The line must name the mask, not the input image, which is fine by itself.
    EXPECT_EQ(result.err.rfind("tessivar: " + world.file(c.mask) + ": ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(LineCount(result.err), 1u) << result.err;
    EXPECT_FALSE(FileExists(world.file("out.png")));
  }
}

TEST(MaskAndRect, OutsideTheRectangleTheOutputIsTheInput) {
  struct Case {
    const char* what;
    int16_t planes, mode;
    int32_t depth;
    // Top, left, bottom, right, with bottom and right just past the last row and column.
    // "3,4,12,17" covers rows 3 to 11 and columns 4 to 16, which is 13 wide and 9 high, so
    // "13x9+4+3" means the same area.
    const char* rect;
    Rect area;
  } cases[] = {
      {"grey 8, inside", 1, plugInModeGrayScale, 8, "3,4,12,17", {3, 4, 12, 17}},
      {"RGB 16, at the bottom right corner", 3, plugInModeRGB48, 16, "9,10,15,20", {9, 10, 15, 20}},
      {"grey 8, the whole image", 1, plugInModeGrayScale, 8, "0,0,15,20", {0, 0, 15, 20}},
      {"RGB 8, one row", 3, plugInModeRGBColor, 8, "5,0,6,20", {5, 0, 6, 20}},
      // ImageMagick's geometry: WIDTHxHEIGHT+X+Y.
      {"grey 8, inside, as a geometry", 1, plugInModeGrayScale, 8, "13x9+4+3", {3, 4, 12, 17}},
      {"RGB 16, the corner, as a geometry", 3, plugInModeRGB48, 16, "10x6+10+9", {9, 10, 15, 20}},
      {"grey 8, a geometry without offset", 1, plugInModeGrayScale, 8, "7X5", {0, 0, 5, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    // 20 wide and 15 high, so a bottom of 15 and a right of 20 touch the edges without crossing
    // them.
    HostDocument doc = MakeBlocks(20, 15, c.planes, c.mode, c.depth, 41, 2);
    WriteOrFail(world.file("in.tif"), doc);
    auto result = RunWith(world, {"--rect", c.rect}, "in.tif", "out.tif");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Compares the whole image: marks inside the rectangle and untouched input outside it.
    EXPECT_EQ(FirstDifference(ReadOrFail(world.file("out.tif")), ExpectedMarking(doc, kLevels, &c.area)), "");
  }
}

TEST(MaskAndRect, ARectangleThatIsEmptyOrReachesOutsideTheImageIsRefused) {
  CliWorld world;
  // 20 wide and 10 high: a bottom of 11 or a right of 21 is one too many, and "5x5+18+0" would end
  // at column 23.
  WriteOrFail(world.file("in.png"), MakeBlocks(20, 10, 1, plugInModeGrayScale, 8, 5));
  struct Case {
    // 4294967301 is 2^32 + 5. Cut to 32 bits it would become 5 and the rectangle would fit, so the
    // number must be refused while it is read. A minus sign is read as part of a number, whereas a
    // plus sign or a space in front is not, though strtol would take both.
    const char* rect;
    // A rectangle with equal or reversed edges "is empty", but a geometry with a height of 0
    // counts as badly written and gets the other message.
    const char* message;
  } cases[] = {
      {"2,3,2,9", "is empty"},
      {"5,5,3,9", "is empty"},
      {"0,7,4,7", "is empty"},
      {"-1,0,4,4", "reaches outside the 20 x 10 image"},
      {"0,0,11,5", "reaches outside the 20 x 10 image"},
      {"0,0,5,21", "reaches outside the 20 x 10 image"},
      {"0,0,99999,5", "reaches outside"},
      {"1,2,3", "takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers"},
      {"1,2,3,4,5", "takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers"},
      {"a,b,c,d", "takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers"},
      {"1,,3,4", "takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers"},
      {" 1,2,3,4", "takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers"},
      {"+1,2,3,4", "takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers"},
      {"1,2,3,4x", "takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers"},
      {"10x0+1+1", "takes WIDTHxHEIGHT+X+Y"},
      {"10x5+1", "takes WIDTHxHEIGHT+X+Y"},
      {"x5+1+1", "takes WIDTHxHEIGHT+X+Y"},
      {"5x5+18+0", "reaches outside the 20 x 10 image"},
      {"0,0,4294967301,5", "takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect);
    auto result = RunWith(world, {"--rect", c.rect}, "in.png", "out.png");
    EXPECT_EQ(result.exitCode, 2);
    // Tells that the option itself was refused, before the message says why.
    EXPECT_EQ(result.err.rfind("tessivar: --rect ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(FileExists(world.file("out.png")));
  }
}
