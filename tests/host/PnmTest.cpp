// Reading and writing binary PGM and PPM files: exact round trips, the 16-bit
// scale, other maxvals, header syntax, and every way a file can be bad.
#include <gtest/gtest.h>

#include <cstring>

#include "host/imageio/ImageIO.h"
#include "tests/host/PnmTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace pnmtest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Gives the samples of a 16-bit document as numbers. They lie in the document's bytes in the
// machine's own order, unlike in the file, and copying them avoids reading the byte buffer through
// a pointer of another type. Not meant for 8-bit documents, where it would join two samples into
// one.
std::vector<uint16_t> HostSamples16(const HostDocument& doc) {
  std::vector<uint16_t> v(doc.samples.size() / 2);
  std::memcpy(v.data(), doc.samples.data(), doc.samples.size());
  return v;
}

}  // namespace

// The expected output is the very string that was written as input, so the header's layout is
// checked along with the pixels.
TEST(PnmFiles, EightBitGreyAndRgbComeBackByteForByte) {
  struct Case {
    const char* magic;
    const char* name;
    int16_t planes;
    int16_t mode;
  } cases[] = {{"P5", "grey.pgm", 1, plugInModeGrayScale}, {"P6", "colour.ppm", 3, plugInModeRGBColor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // One byte for each sample: 15 for the grey image and 45 for the colour one.
    std::string data = Ramp(size_t(5) * 3 * c.planes);
    std::string file = Pnm(c.magic, 5, 3, 255, data);
    WriteFileBytes(dir.file(c.name), file);

    HostDocument doc;
    std::string error;
    ASSERT_TRUE(ReadImageFile(dir.file(c.name), &doc, &error)) << error;
    EXPECT_EQ(doc.width, 5);
    EXPECT_EQ(doc.height, 3);
    EXPECT_EQ(doc.planes, c.planes);
    EXPECT_EQ(doc.imageMode, c.mode);
    EXPECT_EQ(doc.depth, 8);
    EXPECT_EQ(std::string(doc.samples.begin(), doc.samples.end()), data);
    EXPECT_EQ(doc.filePath, dir.file(c.name));

    std::string out = dir.file(std::string("out-") + c.name);
    ASSERT_TRUE(WriteImageFile(out, doc, &error)) << error;
    EXPECT_EQ(ReadFileBytes(out), file);
  }
}

// Tests reading, writing unchanged samples and writing changed ones in that order on one document,
// since the second step depends on the values the document was read from.
TEST(PnmFiles, SixteenBitSamplesMapOntoTheHostScaleAndBack) {
  TempDir dir;
  WriteFileBytes(dir.file("in.pgm"), Pnm("P5", 4, 1, 65535, Samples16({0, 1, 32767, 65535})));
  HostDocument doc;
  std::string error;
  ASSERT_TRUE(ReadImageFile(dir.file("in.pgm"), &doc, &error)) << error;
  EXPECT_EQ(doc.depth, 16);
  EXPECT_EQ(doc.imageMode, plugInModeGray16);
  // The scale runs to 32768 and not 65535: 32767 becomes (32767 * 32768 + 32767) / 65535 = 16384.
  // The file value 32768 would give 16384 as well, yet the unchanged output below must hold 32767
  // again.
  EXPECT_EQ(HostSamples16(doc), (std::vector<uint16_t>{0, 1, 16384, 32768}));

  ASSERT_TRUE(WriteImageFile(dir.file("out.pgm"), doc, &error)) << error;
  // Samples that come back unchanged are the file's own; changed ones a file
  // value that reads back as the host's.
  EXPECT_EQ(ReadFileBytes(dir.file("out.pgm")), Pnm("P5", 4, 1, 65535, Samples16({0, 1, 32767, 65535})));
  // The first three differ from what was read (0, 1, 16384); the last is left at full intensity,
  // so changed and unchanged samples stand side by side in one file.
  std::vector<uint16_t> changed = {1, 2, 16383, 32768};
  std::memcpy(doc.samples.data(), changed.data(), doc.samples.size());
  ASSERT_TRUE(WriteImageFile(dir.file("changed.pgm"), doc, &error)) << error;
  HostDocument back;
  ASSERT_TRUE(ReadImageFile(dir.file("changed.pgm"), &back, &error)) << error;
  EXPECT_EQ(HostSamples16(back), changed);
}

// Going from host to file and back must lose nothing for the 32769 host values. The other way
// cannot hold by the scale alone, as 65536 file values share those 32769.
TEST(PnmFiles, EveryHostSixteenBitValueSurvivesAFileRoundTrip) {
  for (uint32_t h = 0; h <= 32768; h++) {
    // The second argument is the maxval the file value is counted against.
    uint16_t back = HostSampleFromFile16(FileSampleFromHost16(uint16_t(h)), 65535);
    ASSERT_EQ(back, h) << "host sample " << h;
  }
  // A filter may hand back more than full intensity; the file holds full.
  EXPECT_EQ(FileSampleFromHost16(40000), 65535);
  // The largest value 16 bits can hold must be cut to full as well and not wrap round.
  EXPECT_EQ(FileSampleFromHost16(65535), 65535);
}

TEST(PnmFiles, SixteenBitRgbRoundTripsThroughAFile) {
  TempDir dir;
  HostDocument doc;
  ASSERT_TRUE(HostInitDocument(&doc, 7, 2, 3, plugInModeRGB48, 16));
  std::vector<uint16_t> values(doc.samples.size() / 2);
  // The document has 7 * 2 * 3 = 42 samples, from 0 up to 41 * 797 = 32677. All differ and stay
  // within the host's range, so exchanged planes, rows or bytes would show.
  for (size_t i = 0; i < values.size(); i++) values[i] = uint16_t(i * 797 % 32769);
  std::memcpy(doc.samples.data(), values.data(), doc.samples.size());

  std::string error;
  ASSERT_TRUE(WriteImageFile(dir.file("deep.ppm"), doc, &error)) << error;
  HostDocument back;
  ASSERT_TRUE(ReadImageFile(dir.file("deep.ppm"), &back, &error)) << error;
  EXPECT_EQ(back.imageMode, plugInModeRGB48);
  EXPECT_EQ(back.planes, 3);
  EXPECT_EQ(HostSamples16(back), values);
}

// The output does not keep the input's maxval: a file of 15 is written with 255, one of 1000 with
// 65535.
TEST(PnmFiles, OtherMaxvalsAreScaledToTheFullRange) {
  TempDir dir;
  std::string error;

  WriteFileBytes(dir.file("four-bit.pgm"), Pnm("P5", 3, 1, 15, Bytes({0, 7, 15})));
  HostDocument shallow;
  ASSERT_TRUE(ReadImageFile(dir.file("four-bit.pgm"), &shallow, &error)) << error;
  EXPECT_EQ(shallow.depth, 8);
  // 7 of 15 becomes 7 * 255 / 15 = 119.
  EXPECT_EQ(shallow.samples, (std::vector<uint8_t>{0, 119, 255}));
  ASSERT_TRUE(WriteImageFile(dir.file("out8.pgm"), shallow, &error)) << error;
  EXPECT_EQ(ReadFileBytes(dir.file("out8.pgm")), Pnm("P5", 3, 1, 255, Bytes({0, 119, 255})));

  // A maxval above 255 means two bytes a sample, the high one first, and so a 16-bit document even
  // though ten bits would hold the values.
  WriteFileBytes(dir.file("ten-bit.pgm"), Pnm("P5", 3, 1, 1000, Samples16({0, 500, 1000})));
  HostDocument deep;
  ASSERT_TRUE(ReadImageFile(dir.file("ten-bit.pgm"), &deep, &error)) << error;
  EXPECT_EQ(deep.depth, 16);
  // 500 of 1000 is half of 32768. Written on the scale of 65535 the half would be 32767.5, and the
  // output below expects 32768.
  EXPECT_EQ(HostSamples16(deep), (std::vector<uint16_t>{0, 16384, 32768}));
  ASSERT_TRUE(WriteImageFile(dir.file("out16.pgm"), deep, &error)) << error;
  EXPECT_EQ(ReadFileBytes(dir.file("out16.pgm")), Pnm("P5", 3, 1, 65535, Samples16({0, 32768, 65535})));
}

TEST(PnmFiles, HeaderCommentsAndAnyWhiteSpaceAreAccepted) {
  TempDir dir;
  std::string data = Ramp(6);
  // Puts a comment straight after the magic number, one on a line of its own and one behind the
  // width that ends in a carriage return and a line feed. After the maxval only one white-space
  // character may stand, since the next byte is already a pixel.
  WriteFileBytes(dir.file("c.ppm"), "P6# made by hand\n# size follows\n 2\t# wide\r\n1\n\n255\n" + data);
  HostDocument doc;
  std::string error;
  ASSERT_TRUE(ReadImageFile(dir.file("c.ppm"), &doc, &error)) << error;
  EXPECT_EQ(doc.width, 2);
  EXPECT_EQ(doc.height, 1);
  EXPECT_EQ(std::string(doc.samples.begin(), doc.samples.end()), data);
}

// Each case must fail with one line that starts with the path and contains the given fragment, and
// must leave the document without samples.
TEST(PnmFiles, BadInputIsRefusedNamingTheFileAndTheFault) {
  struct Case {
    const char* what;
    std::string bytes;
    // Only a part of the message, enough to tell this fault from the others; where numbers are
    // given, they show that the reader counted rightly, as in 3 bytes of 4 for a 2 by 2 grey
    // image.
    const char* message;
  } cases[] = {
      {"empty file", "", "the file is empty"},
      {"not an image", "hello, world\n", "not an image file"},
      {"plain PGM cut short", "P2\n2 1\n255\n7", "the pixel data is cut short"},
      {"plain PGM with a word for a sample", "P2\n2 1\n255\n7 x\n", "the sample is not a number"},
      {"plain PBM with a 2", "P1\n2 1\n1 2\n", "a sample (2) is above the maxval 1"},
      {"bitmap cut short", "P4\n8 2\n\xff", "the pixel data is cut short"},
      {"PAM without ENDHDR", "P7\nWIDTH 1\n", "cut short before ENDHDR"},
      {"PAM of an unknown tuple type", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\nabcd",
       "tuple type 'CMYK' and depth 4 is not supported"},
      {"PAM cut short", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\na",
       "cut short (1 bytes of 2)"},
      {"no width", "P5\n", "cut short before the width"},
      {"width at the end", "P5\n3", "cut short after the width"},
      {"maxval at the end", "P5 1 1 255", "cut short after the maxval"},
      {"letters for height", "P5\n3 x\n255\n", "the height in the header is not a number"},
      {"negative width", "P5\n-1 1\n255\n", "the width in the header is not a number"},
      {"digits then letters", "P5\n3a 1\n255\n", "the width in the header is not a number"},
      {"comment after maxval", "P5\n1 1\n255#x\n\x01", "does not end in white space"},
      {"zero width", "P5\n0 1\n255\n", "no pixels (0 x 1)"},
      {"zero height", "P6\n4 0\n255\n", "no pixels (4 x 0)"},
      {"too wide", "P5\n32768 1\n255\n", "32768 x 1 pixels is too large (at most 32767 on a side)"},
      {"too high", "P5\n1 40000\n255\n", "too large"},
      {"absurd width", "P5\n99999999999 1\n255\n", "the width in the header is far too large"},
      {"maxval zero", "P5\n1 1\n0\n\x00", "the maxval 0 is out of range"},
      {"maxval too big", "P5\n1 1\n65536\n\x00\x00", "the maxval 65536 is out of range"},
      {"short 8-bit data", Pnm("P5", 2, 2, 255, Bytes({1, 2, 3})), "the pixel data is cut short (3 bytes of 4)"},
      {"short 16-bit data", Pnm("P6", 1, 1, 65535, Bytes({1, 2, 3, 4, 5})), "cut short (5 bytes of 6)"},
      {"sample over maxval", Pnm("P5", 2, 1, 100, Bytes({5, 200})), "a sample (200) is above the maxval 100"},
      {"16-bit sample over maxval", Pnm("P5", 1, 1, 1000, Samples16({1001})), "above the maxval 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The name is the same for all cases, also for those holding P1, P4, P6 or P7 data, so the
    // expected messages depend on the content and not on the extension.
    std::string path = dir.file("bad.pgm");
    WriteFileBytes(path, c.bytes);
    HostDocument doc;
    std::string error;
    EXPECT_FALSE(ReadImageFile(path, &doc, &error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // A refused file must not leave half-read pixels behind for a caller to use.
    EXPECT_TRUE(doc.samples.empty());
  }
}

TEST(PnmFiles, PlainBitmapAndPamFormsAreRead) {
  struct Case {
    const char* what;
    // A string made from a plain literal ends at its first zero byte. Data with zeros in it needs
    // an explicit length, as the 16-bit RGB case has.
    std::string bytes;
    int16_t planes;
    int32_t depth;
    bool alpha;
    // In a bitmap 1 is black, so it becomes 0 and 0 becomes 255. The P4 byte 0xa0 is 1010 0000:
    // its first three bits 1, 0, 1 give 0, 255, 0, and the other five are padding. In the 16-bit
    // RGB case 0x8000 becomes 16384.
    std::vector<uint32_t> samples;  // on the host's scale
  } cases[] = {
      {"plain PBM, 1 is black, digits need no space", "P1\n3 2\n# a comment\n101\n0 1 0\n", 1, 8, false,
       {0, 255, 0, 255, 0, 255}},
      {"bitmap PBM, rows padded to a byte", "P4\n3 2\n\xa0\x40", 1, 8, false, {0, 255, 0, 255, 0, 255}},
      {"plain PGM with another maxval", "P2\n2 2\n15\n0 15\n5 10\n", 1, 8, false, {0, 255, 85, 170}},
      {"plain PPM", "P3\n1 1\n255\n1 2 3\n", 3, 8, false, {1, 2, 3}},
      {"plain 16-bit PGM", "P2\n1 1\n65535\n65535\n", 1, 16, false, {32768}},
      {"PAM grey with alpha", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x01\x02\x03\x04",
       2, 8, true, {1, 2, 3, 4}},
      {"PAM RGB, 16 bits", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 65535\nTUPLTYPE RGB\nENDHDR\n" + std::string("\xff\xff\x00\x00\x80\x00", 6),
       3, 16, false, {32768, 0, 16384}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The file has no extension, so its form can be found only from the first bytes.
    WriteFileBytes(dir.file("in"), c.bytes);
    HostDocument doc;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(ReadImageFile(dir.file("in"), &doc, &error, &notes)) << error;
    EXPECT_EQ(doc.planes, c.planes);
    EXPECT_EQ(doc.depth, c.depth);
    // An empty list counts as no alpha; the check comes first because there is then no element 0
    // to look at.
    EXPECT_EQ(doc.extraKinds.empty() ? false : doc.extraKinds[0] == kHostExtraAlpha, c.alpha);
    std::vector<uint32_t> got;
    // Goes by the length of the expected list, so a new case has to list the samples of all its
    // pixels to be checked in full.
    for (size_t i = 0; i < c.samples.size(); i++) {
      if (c.depth == 8) got.push_back(doc.samples[i]);
      else got.push_back(HostSamples16(doc)[i]);
    }
    EXPECT_EQ(got, c.samples);
  }
}

TEST(PnmFiles, PamHoldsAlphaAndComesBackSampleForSample) {
  for (int32_t depth : {8, 16}) {
    for (int16_t planes : {2, 4}) {
      SCOPED_TRACE(testing::Message() << depth << "-bit, " << planes << " planes");
      HostDocument doc;
      // Two planes are grey with alpha and four are RGB with alpha; the depth then picks the 8-bit
      // or the 16-bit mode.
      int16_t mode = planes == 2 ? (depth == 8 ? plugInModeGrayScale : plugInModeGray16)
                                 : (depth == 8 ? plugInModeRGBColor : plugInModeRGB48);
      ASSERT_TRUE(HostInitDocument(&doc, 5, 3, planes, mode, depth));
      // Keeps each byte below 128, so a 16-bit sample is at most 0x7F7F = 32639 whichever byte
      // comes first. Values above 32768 would be cut to full when written and not come back.
      for (size_t i = 0; i < doc.samples.size(); i++) doc.samples[i] = uint8_t(i * 37 % 128);
      TempDir dir;
      std::string error;
      ASSERT_TRUE(WriteImageFile(dir.file("out.pam"), doc, &error)) << error;
      EXPECT_EQ(ReadFileBytes(dir.file("out.pam")).rfind("P7\nWIDTH 5\nHEIGHT 3\n", 0), 0u);
      HostDocument back;
      ASSERT_TRUE(ReadImageFile(dir.file("out.pam"), &back, &error)) << error;
      EXPECT_EQ(back.planes, planes);
      EXPECT_EQ(back.imageMode, mode);
      EXPECT_TRUE(back.samples == doc.samples);
    }
  }
}

// Both messages are compared whole. The first ends in the system's own text for a missing file; a
// folder gets a message of its own.
TEST(PnmFiles, MissingFilesAndFoldersAreRefused) {
  TempDir dir;
  HostDocument doc;
  std::string error;
  EXPECT_FALSE(ReadImageFile(dir.file("absent.pgm"), &doc, &error));
  EXPECT_EQ(error, dir.file("absent.pgm") + ": cannot be opened: No such file or directory");
  EXPECT_FALSE(ReadImageFile(dir.path(), &doc, &error));
  EXPECT_EQ(error, dir.path() + ": is a folder, not an image file");
}

TEST(PnmFiles, ImagesLargerThanOneReadingPieceAreScaledAndCheckedToTheLastRow) {
  // Rows of 1300 16-bit RGB pixels (7800 bytes): the pixel data runs over
  // several of the pieces a scaled file is read in.
  const int width = 1300, height = 400, maxValue = 1000;
  std::vector<int> values(size_t(width) * 3 * height);
  // The values are multiples of 7 up to 994 and repeat after 143 samples. A row has 3900 samples,
  // which is no multiple of 143, so neighbouring rows start at different values and a row read
  // from the wrong place would show.
  for (size_t i = 0; i < values.size(); i++) values[i] = int(i * 7 % (maxValue + 1));
  TempDir dir;
  std::string error;
  WriteFileBytes(dir.file("wide.ppm"), Pnm("P6", width, height, maxValue, Samples16(values)));
  HostDocument doc;
  ASSERT_TRUE(ReadImageFile(dir.file("wide.ppm"), &doc, &error)) << error;
  std::vector<uint16_t> host = HostSamples16(doc);
  ASSERT_EQ(host.size(), values.size());
  // Checks every sample against the single-value function, so a fault where one piece meets the
  // next would be found, and its index is printed.
  for (size_t i = 0; i < values.size(); i++)
    ASSERT_EQ(host[i], HostSampleFromFile16(uint32_t(values[i]), maxValue)) << i;
  ASSERT_TRUE(WriteImageFile(dir.file("out.ppm"), doc, &error)) << error;
  std::vector<int> written(values.size());
  // The input's maxval is 1000 and the output's 65535, so the expected values are worked out from
  // the host's samples and not taken from the input.
  for (size_t i = 0; i < values.size(); i++) written[i] = FileSampleFromHost16(host[i]);
  EXPECT_EQ(ReadFileBytes(dir.file("out.ppm")), Pnm("P6", width, height, 65535, Samples16(written)));

  // A sample above the maxval in the very last row is still found.
  values.back() = maxValue + 1;
  // Only the last sample is 1001. Reading must therefore check the values up to the end of the
  // last piece and refuse the file even though all the samples before it are good.
  WriteFileBytes(dir.file("bad.ppm"), Pnm("P6", width, height, maxValue, Samples16(values)));
  HostDocument bad;
  EXPECT_FALSE(ReadImageFile(dir.file("bad.ppm"), &bad, &error));
  EXPECT_NE(error.find("a sample (1001) is above the maxval 1000"), std::string::npos) << error;
}

TEST(PnmFiles, EverySixteenBitValueIsScaledAsTheSampleScaleSaysBothWays) {
  // Every file value read, and every host value (also those above full
  // intensity, which a filter may hand back) written.
  std::vector<int> fileValues(65536);
  // 65536 values fill the 256 by 256 image exactly, one pixel for each.
  for (int v = 0; v < 65536; v++) fileValues[size_t(v)] = v;
  TempDir dir;
  std::string error;
  WriteFileBytes(dir.file("all.pgm"), Pnm("P5", 256, 256, 65535, Samples16(fileValues)));
  HostDocument doc;
  ASSERT_TRUE(ReadImageFile(dir.file("all.pgm"), &doc, &error)) << error;
  std::vector<uint16_t> host = HostSamples16(doc);
  // The file reader and the single-value function must agree throughout; the test compares the two
  // with each other and does not state the scale again.
  for (int v = 0; v < 65536; v++) ASSERT_EQ(host[size_t(v)], HostSampleFromFile16(uint32_t(v), 65535)) << v;

  // A document made here, so that no sample recalls a file value of its own.
  HostDocument made;
  ASSERT_TRUE(HostInitDocument(&made, 256, 256, 1, plugInModeGray16, 16));
  // Goes on beyond full intensity, 32768, up to 65535, which a file read through the scale would
  // not give.
  for (int h = 0; h < 65536; h++) {
    uint16_t sample = uint16_t(h);
    std::memcpy(made.samples.data() + 2 * size_t(h), &sample, 2);
  }
  ASSERT_TRUE(WriteImageFile(dir.file("out.pgm"), made, &error)) << error;
  std::vector<int> written(65536);
  // Host values above 32768 are expected as 65535 here, as the round-trip test shows for 40000.
  for (int h = 0; h < 65536; h++) written[size_t(h)] = FileSampleFromHost16(uint16_t(h));
  EXPECT_EQ(ReadFileBytes(dir.file("out.pgm")), Pnm("P5", 256, 256, 65535, Samples16(written)));
}
