// Whole runs of the command line on image files of every mode: CMYK and Lab
// marked on their converted brightness and returned in their own mode,
// transparency and extra planes kept, 32-bit and multichannel images passed
// through, outputs that cannot hold the image refused, and damaged inputs.
#include <algorithm>

#include "harness/color/ColorConversion.h"
#include "host/descriptor/Descriptor.h"
#include "tests/host/ImageModeTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/ExpectedMarking.h"
#include "tests/support/PrefsFile.h"
#include "tests/support/Scripting.h"

using namespace modetest;
using testsupport::CliWorld;
using testsupport::ExpectedMarking;
using testsupport::FileExists;
using testsupport::Levels;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// The preferences slot of the measuring unit, which a first run sets to inches.
constexpr int kUnitSlot = 2;
constexpr float kInchesUnit = 6.0f;

// Joins the levels as the command line takes them: {60, 110, 170, 220} becomes "60,110,170,220".
// The comma goes in front of a level once the text is no longer empty, so none is left at the end.
std::string LevelsArgument(const Levels& levels) {
  std::string text;
  for (int32_t l : levels) text += (text.empty() ? "" : ",") + std::to_string(l);
  return text;
}

// Runs the command line on doc written as input, and reads the output back.
HostDocument RunOn(const CliWorld& world, const HostDocument& doc, const std::string& input,
                   const std::string& output, const Levels& levels, std::vector<std::string> extra = {},
                   std::string* err = nullptr) {
  // The input is written in the format its file name asks for, so the run also depends on that
  // format keeping the document's mode, depth and extra planes.
  WriteOrFail(world.file(input), doc);
  std::vector<std::string> args = {"--levels", LevelsArgument(levels)};
  // Additional options go before the two file names, which have to come last with the input first.
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(world.file(input));
  args.push_back(world.file(output));
  auto result = world.Run(args);
  // A wrong exit code is recorded without stopping, so the error text is still handed back and the
  // output still read. A failed run can therefore report a second failure from the reading.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  if (err) *err = result.err;
  return ReadOrFail(world.file(output));
}

// The colour planes of one pixel in the document's own mode.
std::vector<uint32_t> ColourOfPixel(const HostDocument& doc, int32_t x, int32_t y, int32_t colourPlanes) {
  std::vector<uint32_t> pixel;
  for (int32_t p = 0; p < colourPlanes; p++) pixel.push_back(SampleAt(doc, x, y, p));
  return pixel;
}

// RGB black or white in a CMYK or Lab mode, by the filter's own conversion.
std::vector<uint32_t> FromRgb(int16_t mode, int32_t depth, uint32_t rgb) {
  const bool cmyk = mode == plugInModeCMYKColor || mode == plugInModeCMYK64;
  std::vector<uint32_t> out;
  if (depth == 8) {
    // The one value is used for red, green and blue, which gives black for 0 and white for a full
    // sample. The fourth element is room for the conversion, which works in place and turns three
    // samples into four for CMYK.
    uint8_t s[4] = {uint8_t(rgb), uint8_t(rgb), uint8_t(rgb), 0};
    if (cmyk) _ConvertRGB24toCMYK8(s, 1);
    else _ConvertRGB24toLAB8(s, 1);
    // CMYK takes four samples from the buffer. Lab takes three, leaving out the spare one, so the
    // result compares directly with the colour planes read from an output pixel.
    out.assign(s, s + (cmyk ? 4 : 3));
  } else {
    uint16_t s[4] = {uint16_t(rgb), uint16_t(rgb), uint16_t(rgb), 0};
    if (cmyk) _ConvertRGB48toCMYK16(s, 1);
    else _ConvertRGB48toLAB16(s, 1);
    out.assign(s, s + (cmyk ? 4 : 3));
  }
  return out;
}

// The document as the filter sees it: each row converted to RGB by the
// filter's own conversion routines.
HostDocument ToRgb(const HostDocument& doc) {
  const bool cmyk = doc.imageMode == plugInModeCMYKColor || doc.imageMode == plugInModeCMYK64;
  HostDocument rgb;
  EXPECT_TRUE(HostInitDocument(&rgb, doc.width, doc.height, 3, doc.depth == 8 ? plugInModeRGBColor : plugInModeRGB48,
                               doc.depth));
  const size_t bps = size_t(doc.depth / 8);
  // The buffer has the length of a source row, because each conversion starts from the full row
  // and leaves its result in the same memory.
  std::vector<uint8_t> row(HostRowBytes(&doc));
  for (int32_t y = 0; y < doc.height; y++) {
    // The row is copied out first, so the conversion in place does not alter the document passed
    // in.
    std::memcpy(row.data(), doc.samples.data() + y * HostRowBytes(&doc), row.size());
    if (doc.depth == 8) {
      if (cmyk) _ConvertCMYK8toRGB24(row.data(), doc.width);
      else _ConvertLAB8toRGB24(row.data(), doc.width);
    } else {
      // The bytes of a row are treated as 16-bit samples here; the vector's storage begins at an
      // address aligned well enough for that.
      auto* s = reinterpret_cast<uint16_t*>(row.data());
      if (cmyk) _ConvertCMYK16toRGB48(s, doc.width);
      else _ConvertLAB16toRGB48(s, doc.width);
    }
    // The converted pixels lie packed at the front of the buffer. An 8-bit CMYK row 23 pixels wide
    // holds 92 bytes before and 69 after, and the 23 left over must not be copied.
    std::memcpy(rgb.samples.data() + y * HostRowBytes(&rgb), row.data(), size_t(doc.width) * 3 * bps);
  }
  return rgb;
}

// The colour planes alone, as a greyscale or RGB document.
HostDocument ColourPlanes(const HostDocument& doc, int16_t colour) {
  HostDocument out;
  // A single colour plane gives a greyscale mode and any other count RGB. A depth other than 8 is
  // taken as 16, so 32-bit documents must not be passed in.
  int16_t mode = colour == 1 ? (doc.depth == 8 ? plugInModeGrayScale : plugInModeGray16)
                             : (doc.depth == 8 ? plugInModeRGBColor : plugInModeRGB48);
  EXPECT_TRUE(HostInitDocument(&out, doc.width, doc.height, colour, mode, doc.depth));
  for (int32_t y = 0; y < doc.height; y++)
    for (int32_t x = 0; x < doc.width; x++)
      for (int32_t p = 0; p < colour; p++) SetSample(&out, x, y, p, SampleAt(doc, x, y, p));
  return out;
}

}  // namespace

TEST(ImageModeRuns, CmykAndLabComeBackInTheirOwnModeMarkedOnTheirConvertedBrightness) {
  const Levels levels = {60, 110, 170, 220};
  struct Case {
    const char* what;
    int16_t planes, mode;
    int32_t depth;
  } cases[] = {
      {"CMYK 8", 4, plugInModeCMYKColor, 8},
      {"CMYK 16", 4, plugInModeCMYK64, 16},
      {"Lab 8", 3, plugInModeLabColor, 8},
      {"Lab 16", 3, plugInModeLab48, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    HostDocument doc = MakeBlocks(23, 17, c.planes, c.mode, c.depth, 7, 2);
    HostDocument out = RunOn(world, doc, "in.tif", "out.tif", levels);
    ExpectSameShape(out, doc);
    // The shape check does not stop the test, so a size that differs has to be caught here; the
    // loop below would otherwise read outside the output's samples.
    if (out.samples.size() != doc.samples.size()) continue;

    // The filter judges CMYK and Lab by their RGB equivalent, so the expected contours are
    // computed on the converted image and then looked up pixel by pixel in the original mode.
    const HostDocument expected = ExpectedMarking(ToRgb(doc), levels);
    // Black and white are put through the filter's conversion and not written as constants,
    // because in CMYK and Lab they are not simply all zeros or all full samples.
    const std::vector<uint32_t> black = FromRgb(c.mode, c.depth, 0);
    const std::vector<uint32_t> white = FromRgb(c.mode, c.depth, FullSample(c.depth));
    size_t blacks = 0, whites = 0, wrong = 0;
    std::string first;
    for (int32_t y = 0; y < doc.height; y++)
      for (int32_t x = 0; x < doc.width; x++) {
        // The expected image holds just black and white, so its first plane alone tells whether a
        // pixel is marked.
        bool marked = SampleAt(expected, x, y, 0) == 0;
        std::vector<uint32_t> got = ColourOfPixel(out, x, y, c.planes);
        (marked ? blacks : whites)++;
        // The right side is evaluated only on a mismatch, so wrong counts every mismatch while the
        // text describes the first one. This gives one readable failure in place of up to 391.
        if (got != (marked ? black : white) && wrong++ == 0)
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is not " + (marked ? "black" : "white");
      }
    EXPECT_EQ(wrong, 0u) << "first: " << first;
    // The image has contours and space between them.
    EXPECT_GT(blacks, 20u);
    // Both counts are needed: an image entirely of one colour could match its expectation without
    // showing that the marking worked.
    EXPECT_GT(whites, 20u);
  }
}

TEST(ImageModeRuns, ATransparentPixelStaysTransparentAndIsJudgedWhite) {
  // Four equal levels act as one threshold, which leaves a single contour between dark and bright
  // to reason about.
  const Levels levels = {100, 100, 100, 100};
  for (int32_t depth : {8, 16}) {
    SCOPED_TRACE(depth);
    CliWorld world;
    // A fifth of the full value is 51 in 8 bits, well under the level of 100, so dark and white
    // lie on opposite sides of it.
    const uint32_t full = FullSample(depth), dark = full / 5;
    HostDocument doc;
    ASSERT_TRUE(HostInitDocument(&doc, 12, 9, 2, depth == 8 ? plugInModeGrayScale : plugInModeGray16, depth));
    for (int32_t y = 0; y < 9; y++)
      for (int32_t x = 0; x < 12; x++) {
        SetSample(&doc, x, y, 0, x >= 8 ? full : dark);
        // The alpha falls from full by at most 11 + 8 = 19, so it is never zero here, and these
        // pixels must be judged by their own brightness.
        SetSample(&doc, x, y, 1, full - uint32_t(x + y));  // partly transparent is not transparent
      }
    // One pixel in the middle of the dark area, away from the edge at column 8, becomes fully
    // transparent. Any marking around it can come only from its being judged white.
    SetSample(&doc, 4, 3, 1, 0);
    HostDocument out = RunOn(world, doc, "in.png", "out.png", levels);
    ExpectSameShape(out, doc);

    HostDocument judged = ColourPlanes(doc, 1);
    // The expected image is computed as if the pixel's colour were white, without any alpha, which
    // is the rule under test.
    SetSample(&judged, 4, 3, 0, full);
    const HostDocument expected = ExpectedMarking(judged, levels);
    // The transparent pixel marks its right and lower neighbours.
    ASSERT_EQ(SampleAt(expected, 5, 3, 0), 0u);
    // These two checks are on the expectation itself: were no neighbour marked, the comparison
    // below would also pass for a filter that ignores transparency.
    ASSERT_EQ(SampleAt(expected, 4, 4, 0), 0u);
    for (int32_t y = 0; y < 9; y++)
      for (int32_t x = 0; x < 12; x++) {
        EXPECT_EQ(SampleAt(out, x, y, 0), SampleAt(expected, x, y, 0)) << "(" << x << ", " << y << ")";
        // The alpha has to come back exactly, including the zero at (4, 3), even though that pixel
        // was judged as white.
        EXPECT_EQ(SampleAt(out, x, y, 1), SampleAt(doc, x, y, 1)) << "(" << x << ", " << y << ")";
      }
  }
}

TEST(ImageModeRuns, ExtraPlanesComeBackSampleForSampleAndOnlyAlphaWhitens) {
  const Levels levels = {90, 160, 160, 160};
  using K = std::vector<HostExtraKind>;
  struct Case {
    const char* what;
    // Here colour is the number of colour planes and so also the index of the first extra plane,
    // while planes counts both kinds together.
    int16_t colour, planes, mode;
    int32_t depth;
    K kinds;
  } cases[] = {
      {"RGB + alpha + spot 8", 3, 5, plugInModeRGBColor, 8, {kHostExtraAlpha, kHostExtraChannel}},
      {"RGB + alpha + spot 16", 3, 5, plugInModeRGB48, 16, {kHostExtraAlpha, kHostExtraChannel}},
      {"RGB + two spots 8", 3, 5, plugInModeRGBColor, 8, {kHostExtraChannel, kHostExtraChannel}},
      {"grey + spot 16", 1, 2, plugInModeGray16, 16, {kHostExtraChannel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    HostDocument doc = MakeBlocks(16, 11, c.planes, c.mode, c.depth, 13, 3);
    doc.extraKinds = c.kinds;
    // A zero in the first extra plane: transparent when it is alpha, ink-free
    // when a spot. The pixels are black below white ones, so whitening shows.
    for (int32_t x = 6; x < 9; x++) {
      // Columns 6 to 8 of row 5 get the zero, and just these three pixels tell an alpha plane from
      // a spot channel.
      SetSample(&doc, x, 5, c.colour, 0);
      for (int32_t p = 0; p < c.colour; p++) {
        SetSample(&doc, x, 4, p, FullSample(c.depth));
        SetSample(&doc, x, 5, p, 0);
      }
    }
    HostDocument out = RunOn(world, doc, "in.tif", "out.tif", levels);
    ExpectSameShape(out, doc);
    // The kinds are compared as well as the samples, since a file could keep the values and still
    // give an alpha plane back as a plain channel.
    EXPECT_EQ(out.extraKinds, c.kinds);

    HostDocument judged = ColourPlanes(doc, c.colour);
    // The three pixels turn white in the expectation only for alpha. For a spot channel they stay
    // black, so a filter that whitened on any zero in an extra plane would fail those cases.
    if (c.kinds[0] == kHostExtraAlpha)
      for (int32_t x = 6; x < 9; x++)
        for (int32_t p = 0; p < c.colour; p++) SetSample(&judged, x, 5, p, FullSample(c.depth));
    const HostDocument expected = ExpectedMarking(judged, levels);
    EXPECT_EQ(testsupport::FirstDifference(ColourPlanes(out, c.colour), expected), "");
    // Differences are counted and checked once after the loop, so a misplaced plane gives one
    // failure and not one for each sample.
    size_t extraDifferences = 0;
    for (int32_t y = 0; y < doc.height; y++)
      for (int32_t x = 0; x < doc.width; x++)
        for (int32_t p = c.colour; p < c.planes; p++)
          extraDifferences += SampleAt(out, x, y, p) != SampleAt(doc, x, y, p);
    EXPECT_EQ(extraDifferences, 0u);
  }
}

TEST(ImageModeRuns, FloatAndMultichannelImagesPassThroughUnmarkedAndTheRunStillRecordsAndSaves) {
  const Levels levels = {50, 100, 150, 200};
  struct Case {
    const char* what;
    int16_t planes, mode;
    int32_t depth;
    std::vector<HostExtraKind> kinds;
  } cases[] = {
      {"grey float", 1, plugInModeGray32, 32, {}},
      {"RGB float + alpha", 4, plugInModeRGB96, 32, {kHostExtraAlpha}},
      {"multichannel 8", 4, plugInModeMultichannel, 8, {}},
      {"multichannel 16", 2, plugInModeDeepMultichannel, 16, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    HostDocument doc = MakeBlocks(14, 9, c.planes, c.mode, c.depth, 17, 2);
    doc.extraKinds = c.kinds;
    // An opaque-enough alpha, so that no pixel is whitened as transparent.
    if (!c.kinds.empty())
      for (int32_t y = 0; y < 9; y++)
        for (int32_t x = 0; x < 14; x++) SetFloat(&doc, x, y, 3, 0.25f + float(x) / 20.0f);
    std::string err;
    HostDocument out = RunOn(world, doc, "in.tif", "out.tif", levels, {"--record", world.file("levels.json")}, &err);
    ExpectSameShape(out, doc);
    // The run that did nothing says so, in one line of its own.
    EXPECT_EQ(err, "tessivar: levels 50 100 150 200\ntessivar: warning: " + world.file("in.tif") + ": " +
                       DescribeDocument(doc) +
                       " passes through unmarked (the filter marks 8- and 16-bit greyscale, RGB, CMYK and Lab)\n");
    // 32-bit samples are scaled by 255 on the way in and back on the way out.
    EXPECT_EQ(CountDifferences(out, doc, c.depth == 32 ? 1e-6 : 0), 0u);

    HostAction recorded;
    std::string error;
    ASSERT_TRUE(HostReadActionFile(world.file("levels.json"), &recorded, &error)) << error;
    // The recorded levels must be the ones asked for, although no pixel was marked with them.
    EXPECT_EQ(testsupport::ActionLevels(recorded), std::vector<int32_t>(levels.begin(), levels.end()));
    // The preferences are saved, with the unit a first run sets; the levels
    // of the last run stay, as only marking writes them.
    std::string prefs = ReadFileBytes(world.prefsFile());
    // The size is asserted before the slots are read, because a shorter file would not hold them.
    ASSERT_EQ(prefs.size(), testsupport::kWholePrefsFileSize);
    EXPECT_EQ(testsupport::PrefsSlotFloat(prefs, kUnitSlot), kInchesUnit);
    // Zero and not 50, 100, 150 and 200 shows that a run which passes the image through does not
    // store its levels as the last used.
    for (int i = 0; i < 4; i++) EXPECT_EQ(testsupport::PrefsSlotFloat(prefs, testsupport::kPrefsLevelSlot + i), 0.0f);
  }
}

TEST(ImageModeRuns, AnOutputTypeThatCannotHoldTheImageIsRefusedNamingOneThatCan) {
  // When no kinds are given, an extra plane counts as alpha: the greyscale case with two planes
  // below is described as having an alpha plane. Spot channels therefore have to be named.
  auto make = [](int16_t planes, int16_t mode, int32_t depth, std::vector<HostExtraKind> kinds = {}) {
    HostDocument doc = MakeBlocks(4, 3, planes, mode, depth, 1, 1);
    doc.extraKinds = kinds;
    return doc;
  };
  struct Case {
    const char* what;
    HostDocument doc;
    const char* input;
    const char* output;
    // A part of the expected message, searched for anywhere in the line. It ends with the file
    // types that could hold the image, so that advice is tested too.
    const char* message;
  } cases[] = {
      {"CMYK into PNG", make(4, plugInModeCMYKColor, 8), "in.tif", "out.png",
       "with at most an alpha plane, and this image is 8-bit CMYK (use .tif or .jpg)"},
      {"16 bits into JPEG", make(1, plugInModeGray16, 16), "in.png", "out.jpg",
       "JPEG files hold 8 bits per sample, not 16 (use .png, .tif, .pgm or .pam)"},
      {"16-bit CMYK into JPEG", make(4, plugInModeCMYK64, 16), "in.tif", "out.jpeg", "(use .tif)"},
      {"Lab into JPEG", make(3, plugInModeLabColor, 8), "in.tif", "out.jpg", "8-bit Lab (use .tif)"},
      {"grey with alpha into JPEG", make(2, plugInModeGrayScale, 8), "in.png", "out.jpg",
       "without extra planes, and this image is 8-bit greyscale with an alpha plane (use .png, .tif or .pam)"},
      {"floats into PNG", make(3, plugInModeRGB96, 32), "in.tif", "out.png", "not 32 (use .tif)"},
      {"multichannel into PNG", make(4, plugInModeMultichannel, 8), "in.tif", "out.png",
       "8-bit multichannel (4 planes) (use .tif)"},
      {"a spot channel into PNG", make(4, plugInModeRGBColor, 8, {kHostExtraChannel}), "in.tif", "out.png",
       "8-bit RGB with an extra channel (use .tif)"},
      {"RGBA into PPM", make(4, plugInModeRGB48, 16), "in.png", "out.ppm",
       "16-bit RGB with an alpha plane (use .png, .tif or .pam)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    WriteOrFail(world.file(c.input), c.doc);
    auto result = world.Run({"--strict", "--levels", "100", world.file(c.input), world.file(c.output)});
    EXPECT_EQ(result.exitCode, 2);
    // The message starts with the output's name and not the input's, because it is the output type
    // that does not fit.
    EXPECT_EQ(result.err.rfind("tessivar: " + world.file(c.output) + ": ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // A run that goes through also prints its levels, so a single line shows that the refusal came
    // in place of that report.
    EXPECT_EQ(LineCount(result.err), 1u) << result.err;
    // A refusal must not leave an empty or partial output behind.
    EXPECT_FALSE(FileExists(world.file(c.output)));
  }
}

// Without --strict a result the output type cannot hold is converted as
// ImageMagick would, and one line says what was changed.
constexpr int kJpegEdgeLoss = 24;

TEST(ImageModeRuns, AResultTheOutputTypeCannotHoldIsConvertedWithOneLineSayingHow) {
  auto make = [](int16_t planes, int16_t mode, int32_t depth, std::vector<HostExtraKind> kinds = {}) {
    HostDocument doc = MakeBlocks(6, 5, planes, mode, depth, 1, 1);
    doc.extraKinds = kinds;
    return doc;
  };
  struct Case {
    const char* what;
    HostDocument doc;
    const char* input;
    const char* output;
    const char* written;  // the description of the file read back
    // The wording of the change, which goes into the middle of the message built below.
    const char* changes;
  } cases[] = {
      {"CMYK into PNG", make(4, plugInModeCMYKColor, 8), "in.tif", "out.png", "8-bit RGB", "converted to RGB"},
      {"16 bits into JPEG", make(1, plugInModeGray16, 16), "in.png", "out.jpg", "8-bit greyscale",
       "16-bit samples rounded to 8 bits"},
      {"16-bit CMYK into JPEG", make(4, plugInModeCMYK64, 16), "in.tif", "out.jpeg", "8-bit CMYK",
       "16-bit samples rounded to 8 bits"},
      {"Lab into JPEG", make(3, plugInModeLabColor, 8), "in.tif", "out.jpg", "8-bit RGB", "converted to RGB"},
      {"grey with alpha into JPEG", make(2, plugInModeGrayScale, 8), "in.png", "out.jpg", "8-bit greyscale",
       "extra planes dropped"},
      {"floats into PNG", make(3, plugInModeRGB96, 32), "in.tif", "out.png", "16-bit RGB",
       "32-bit samples made 16-bit"},
      {"a spot channel into PNG", make(4, plugInModeRGBColor, 8, {kHostExtraChannel}), "in.tif", "out.png",
       "8-bit RGB", "extra planes dropped"},
      {"RGBA into PPM", make(4, plugInModeRGB48, 16), "in.png", "out.ppm", "16-bit RGB", "extra planes dropped"},
      {"grey into PPM", make(1, plugInModeGrayScale, 8), "in.pgm", "out.ppm", "8-bit RGB", "grey made RGB"},
      {"RGB into PGM", make(3, plugInModeRGBColor, 8), "in.ppm", "out.pgm", "8-bit greyscale", "made grey"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    WriteOrFail(world.file(c.input), c.doc);
    auto result = world.Run({"--levels", "100", world.file(c.input), world.file(c.output)});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // For the first case the line ends "8-bit CMYK written as 8-bit RGB (converted to RGB;
    // --strict refuses instead)", after the program's name and the output path.
    const std::string said = "tessivar: " + world.file(c.output) + ": " + DescribeDocument(c.doc) + " written as " +
                             c.written + " (" + c.changes + "; --strict refuses instead)\n";
    EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    // The levels, the change, and for floats the word that they pass through unmarked.
    EXPECT_EQ(LineCount(result.err), c.doc.depth == 32 ? 3u : 2u) << result.err;
    // The file is read back and described anew, so the message is held against what was really
    // written and not just against the table.
    EXPECT_EQ(DescribeDocument(ReadOrFail(world.file(c.output))), c.written);
  }
  // A marked 16-bit grey image keeps black and white through the rounding
  // (and the JPEG's own losses at the edges).
  CliWorld world;
  HostDocument deep = make(1, plugInModeGray16, 16);
  // The input is 16-bit and the JPEG 8-bit, so this run goes through the same rounding as the
  // second case, this time with the samples themselves compared.
  HostDocument out = RunOn(world, deep, "in.png", "out.jpg", {100, 100, 100, 100});
  HostDocument marked = ExpectedMarking(deep, {100, 100, 100, 100});
  for (int32_t y = 0; y < out.height; y++)
    for (int32_t x = 0; x < out.width; x++) EXPECT_NEAR(SampleAt(out, x, y, 0), SampleAt(marked, x, y, 0) ? 255 : 0, kJpegEdgeLoss);
}

TEST(ImageModeRuns, DamagedInputsOfEveryTypeEndWithOneLineAndExitTwo) {
  CliWorld world;
  HostDocument doc = MakeBlocks(40, 30, 3, plugInModeRGBColor, 8, 3, 1);
  std::vector<std::string> names;
  for (const char* type : {"png", "tif", "jpg"}) {
    WriteOrFail(world.file(std::string("whole.") + type), doc);
    const std::string bytes = ReadFileBytes(world.file(std::string("whole.") + type));
    // Four bytes end inside the signature of a PNG and the header of a TIFF, thirty inside a PNG's
    // first chunk, and half the file among its later contents, so reading fails at different
    // stages.
    for (size_t cut : {size_t(4), size_t(30), bytes.size() / 2}) {
      std::string name = "cut" + std::to_string(cut) + "." + type;
      WriteFileBytes(world.file(name), bytes.substr(0, cut));
      // The damaged copies are listed and the whole files are not; those serve only as the source
      // to cut from.
      names.push_back(name);
    }
  }
  // A file whose name promises a PNG but whose contents are plain text, so the extension alone
  // must not be enough to accept it.
  WriteFileBytes(world.file("text.png"), "this is not an image\n");
  names.push_back("text.png");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto result = world.Run({"--levels", "100", world.file(name), world.file("out.tif")});
    EXPECT_EQ(result.exitCode, 2);
    // Here the message names the input, in contrast to an output type that does not fit, though
    // both end with exit code 2.
    EXPECT_EQ(result.err.rfind("tessivar: " + world.file(name) + ": ", 0), 0u) << result.err;
    EXPECT_EQ(LineCount(result.err), 1u) << result.err;
    // The runs share one output name, so a file left by any earlier run would also show up here.
    EXPECT_FALSE(FileExists(world.file("out.tif")));
  }
}
