// JPEG files in and out: greyscale, RGB and CMYK close to the source, CMYK
// turned round exactly when the file has no Adobe marker, and damaged or
// unsupported files refused with one line.
#include <cstdio>
#include <jpeglib.h>

#include "tests/host/ImageModeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace modetest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A JPEG file written by libjpeg straight from the samples given, in the
// file's own colour space; what the test wants of the file is set here.
struct RawJpeg {
  // The tests fill this struct by position, so the order of the fields matters.
  int width = 0;
  int height = 0;
  // Samples per pixel in the input, which must agree with the input colour space; JCS_UNKNOWN
  // takes other counts, such as the two channels used below.
  int components = 1;
  J_COLOR_SPACE input = JCS_GRAYSCALE;  // the samples' colour space
  J_COLOR_SPACE stored = JCS_GRAYSCALE;  // the file's colour space
  bool adobeMarker = false;
  bool progressive = false;
  // Must hold width x height x components bytes, row after row without padding: WriteRawJpeg reads
  // that many without checking.
  std::vector<uint8_t> samples;
  // Stands last so that lists which stop at the samples leave it false.
  bool arithmetic = false;
};

// The ASSERT leaves only this function; the calling test goes on and meets the absent file itself.
// Errors inside libjpeg go to its standard handler, which ends the process, so only settings that
// libjpeg accepts may be passed.
void WriteRawJpeg(const std::string& path, const RawJpeg& raw) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  // Set before the compressor is created, because creating it can already report an error.
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(raw.width);
  c.image_height = JDIMENSION(raw.height);
  c.input_components = raw.components;
  c.in_color_space = raw.input;
  // Needs the input colour space, and resets the other settings, so everything chosen by the test
  // comes after it.
  jpeg_set_defaults(&c);
  // Also decides by itself whether an Adobe marker is written, and turns it on for CMYK and YCCK.
  // The test's own choice must therefore be assigned after this call.
  jpeg_set_colorspace(&c, raw.stored);
  jpeg_set_quality(&c, 98, TRUE);
  c.write_Adobe_marker = raw.adobeMarker;
  // The list of scans depends on the stored colour space and its components, so this has to follow
  // jpeg_set_colorspace.
  if (raw.progressive) jpeg_simple_progression(&c);
  c.arith_code = raw.arithmetic;
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < raw.height; y++) {
    // libjpeg's row type isn't const, though the compressor only reads the row.
    JSAMPROW row = const_cast<uint8_t*>(raw.samples.data()) + size_t(y) * raw.width * raw.components;
    jpeg_write_scanlines(&c, &row, 1);
  }
  // Writes out what is still buffered and the end marker, so the file can be closed only
  // afterwards; libjpeg doesn't close it.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// The samples as the file holds them, with no colour conversion but the
// YCbCr-to-RGB and YCCK-to-CMYK that libjpeg always does.
struct StoredJpeg {
  bool adobeMarker = false;
  // The colour space in the file, not that of the samples: for a YCCK file this says YCCK while
  // the samples are already CMYK.
  J_COLOR_SPACE space = JCS_UNKNOWN;
  std::vector<uint8_t> samples;
};

StoredJpeg ReadStoredJpeg(const std::string& path) {
  StoredJpeg stored;
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  // EXPECT doesn't leave the function, and ASSERT can't be used in one that returns a value, hence
  // the return by hand.
  if (!f) return stored;
  jpeg_decompress_struct d;
  jpeg_error_mgr errors;
  d.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  stored.adobeMarker = d.saw_Adobe_marker;
  stored.space = d.jpeg_color_space;
  jpeg_start_decompress(&d);
  // The output size is known only once decompression has started.
  const size_t row = size_t(d.output_width) * size_t(d.output_components);
  stored.samples.resize(row * d.output_height);
  // libjpeg moves output_scanline on after each row, so it serves both as the loop counter and as
  // the row's place in the buffer.
  while (d.output_scanline < d.output_height) {
    JSAMPROW at = stored.samples.data() + size_t(d.output_scanline) * row;
    jpeg_read_scanlines(&d, &at, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return stored;
}

// Counts pixels, not bytes: 256 pixels of four samples give the 1024 bytes of a 16 x 16 CMYK
// image.
std::vector<uint8_t> Flat(int pixels, const std::vector<uint8_t>& pixel) {
  std::vector<uint8_t> samples;
  for (int i = 0; i < pixels; i++) samples.insert(samples.end(), pixel.begin(), pixel.end());
  return samples;
}

}  // namespace

TEST(JpegFiles, GreyRgbAndCmykComeBackCloseToTheSource) {
  struct Case {
    const char* what;
    int16_t planes, mode;
  } cases[] = {
      {"grey", 1, plugInModeGrayScale},
      {"RGB", 3, plugInModeRGBColor},
      {"CMYK", 4, plugInModeCMYKColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Blocks of 16 pixels line up with JPEG's 8 x 8 transform blocks, so none of those holds an
    // edge between two colours.
    HostDocument doc = MakeBlocks(48, 32, c.planes, c.mode, 8, 21, 16);
    WriteOrFail(dir.file("out.jpg"), doc);
    HostDocument back = ReadOrFail(dir.file("out.jpg"));
    ExpectSameShape(back, doc);
    // Leaves out 2 pixels at each block's edges, where colour planes stored at lower resolution
    // may mix neighbours. The 12 x 12 pixels inside must be within 4.
    EXPECT_EQ(InteriorDifferences(back, doc, 16, 2, 4), 0u);
  }
}

TEST(JpegFiles, TheWrittenCmykIsInvertedAndCarriesTheAdobeMarker) {
  TempDir dir;
  HostDocument doc;
  ASSERT_TRUE(HostInitDocument(&doc, 16, 16, 4, plugInModeCMYKColor, 8));
  doc.samples = Flat(16 * 16, {255, 40, 200, 0});  // no cyan, much magenta, little yellow, all black
  WriteOrFail(dir.file("out.jpg"), doc);
  StoredJpeg stored = ReadStoredJpeg(dir.file("out.jpg"));
  EXPECT_TRUE(stored.adobeMarker);
  EXPECT_EQ(stored.space, JCS_CMYK);
  HostDocument asStored = doc;
  // Put into a copy of the document so that CountDifferences sees equal shapes. The stored numbers
  // must equal the host's: in both, 255 means no ink. A sample count that differs gives SIZE_MAX
  // and fails.
  asStored.samples = stored.samples;
  EXPECT_EQ(CountDifferences(asStored, doc, 2), 0u);
}

TEST(JpegFiles, CmykIsTurnedRoundOnlyWhenTheFileHasNoAdobeMarker) {
  // Ink amounts: 200 of cyan, 50 of magenta, none of yellow, full black.
  const std::vector<uint8_t> ink = {200, 50, 0, 255};
  // 255 minus each ink amount: 200 becomes 55, 50 becomes 205, 0 becomes 255 and 255 becomes 0.
  // This is how the host holds CMYK, so all the CMYK cases below expect it, and only the file
  // without a marker needs turning round.
  const std::vector<uint8_t> inverted = {55, 205, 255, 0};
  const std::vector<uint8_t> grey = {90};
  struct Case {
    const char* what;
    RawJpeg raw;
    std::vector<uint8_t> hostPixel;
  } cases[] = {
      {"ink amounts without a marker", {16, 16, 4, JCS_CMYK, JCS_CMYK, false, false, Flat(256, ink)}, inverted},
      {"inverted with the Adobe marker", {16, 16, 4, JCS_CMYK, JCS_CMYK, true, false, Flat(256, inverted)},
       inverted},
      {"inverted YCCK with the Adobe marker", {16, 16, 4, JCS_CMYK, JCS_YCCK, true, false, Flat(256, inverted)},
       inverted},
      {"progressive greyscale", {16, 16, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, true, Flat(256, grey)}, grey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteRawJpeg(dir.file("in.jpg"), c.raw);
    HostDocument doc = ReadOrFail(dir.file("in.jpg"));
    // Checked first, as the expected samples are laid out with this many planes.
    ASSERT_EQ(doc.planes, int16_t(c.hostPixel.size()));
    HostDocument expected = doc;
    expected.samples = Flat(256, c.hostPixel);
    EXPECT_EQ(CountDifferences(doc, expected, 2), 0u);
  }
}

TEST(JpegFiles, DamagedAndUnsupportedFilesAreRefusedWithOneLine) {
  TempDir dir;
  // Blocks of one pixel are noise that compresses badly, so the file is long and its middle lies
  // in the pixel data, where one case cuts it.
  HostDocument doc = MakeBlocks(64, 64, 3, plugInModeRGBColor, 8, 8, 1);
  WriteOrFail(dir.file("good.jpg"), doc);
  const std::string good = ReadFileBytes(dir.file("good.jpg"));
  ASSERT_GT(good.size(), 1000u);
  RawJpeg twoChannels{8, 8, 2, JCS_UNKNOWN, JCS_UNKNOWN, false, false, std::vector<uint8_t>(128, 7)};
  WriteRawJpeg(dir.file("two.jpg"), twoChannels);
  // The frame header given a length shorter than its own length field.
  std::string badLength = good;
  size_t frame = good.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  // The two bytes after the marker are the segment's length, high byte first. It counts itself, so
  // 2 is the least it can be, and this makes it 1.
  badLength[frame + 2] = 0;
  badLength[frame + 3] = 1;

  // Small files whose frame header is made to claim 32767 x 32767 pixels:
  // told at once, without the memory such an image takes.
  auto claimingHuge = [&](bool progressive, bool arithmetic) {
    RawJpeg raw{64, 64, 3, JCS_RGB, JCS_YCbCr, false, progressive, std::vector<uint8_t>(64 * 64 * 3, 90), arithmetic};
    // Replaces the flat 90 with changing values, so that the file carries real pixel data.
    for (size_t i = 0; i < raw.samples.size(); i++) raw.samples[i] = uint8_t(i * 13);
    WriteRawJpeg(dir.file("huge.jpg"), raw);
    std::string bytes = ReadFileBytes(dir.file("huge.jpg"));
    // Looks for the frame header, whose marker differs with the coding: C0 for baseline, C2 for
    // progressive, C9 and CA for their arithmetic forms. C4, C8 and CC lie in the same range but
    // are not frame headers.
    for (size_t i = 0; i + 9 < bytes.size(); i++) {
      const uint8_t marker = uint8_t(bytes[i + 1]);
      if (uint8_t(bytes[i]) == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
          marker != 0xCC) {
        // After the marker (2 bytes), the length (2) and the precision (1) come height and width,
        // two bytes each, high byte first. 7F FF is 32767.
        bytes.replace(i + 5, 4, "\x7F\xFF\x7F\xFF");
        break;
      }
    }
    return bytes;
  };

  // The huge files fail differently by coding. A progressive image is built up over several scans,
  // so its coefficients must all be kept, and the memory is refused beforehand. The others are
  // decoded row by row and run out of data instead.
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"claiming 32767 x 32767, baseline", claimingHuge(false, false), "premature end of data segment"},
      {"claiming 32767 x 32767, arithmetic", claimingHuge(false, true), "the pixel data is cut short"},
      {"claiming 32767 x 32767, progressive", claimingHuge(true, false), "need more memory than a file of"},
      {"claiming 32767 x 32767, progressive arithmetic", claimingHuge(true, true), "need more memory than a file of"},
      {"start of image only", good.substr(0, 3), "the file is cut short in its header"},
      {"cut in the header", good.substr(0, 120), "the file is cut short in its header"},
      {"cut in the pixel data", good.substr(0, good.size() / 2), "the pixel data is cut short"},
      {"a segment too short for itself", badLength, "not a readable JPEG file"},
      {"two channels", ReadFileBytes(dir.file("two.jpg")), "colour space is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's description becomes the file name, so it must not contain a slash.
    std::string path = dir.file(std::string(c.what) + ".jpg");
    WriteFileBytes(path, c.bytes);
    HostDocument back;
    std::string error;
    EXPECT_FALSE(ReadImageFile(path, &back, &error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}
