// TIFF files in and out: every mode and depth, the sample conventions of each
// colour model in both directions, strips, tiles, separate planes and
// compressions, what extra samples say, the compression an output keeps, and
// damaged or unsupported files refused with one line.
#include <tiffio.h>
#include <zlib.h>

#include <cmath>

#include "tests/host/ImageModeTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/Fixtures.h"

using namespace modetest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A TIFF file as libtiff itself writes and reads it, so the tests see the
// file's own samples and tags apart from the host's codec.
struct RawTiff {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t samples = 1;
  uint16_t bits = 8;
  // Says how the bits are read: 32-bit samples count as float only with SAMPLEFORMAT_IEEEFP, and
  // the same size as unsigned integers is one of the refused cases.
  uint16_t format = SAMPLEFORMAT_UINT;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  // Affects how WriteRawTiff lays out the file, not how data is held: data stays interleaved, and
  // Gather picks out single planes.
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t predictor = PREDICTOR_NONE;
  uint16_t inkset = 0;       // written when not 0
  uint32_t rowsPerStrip = 0;  // 0: one strip
  uint32_t tileSize = 0;      // not 0: square tiles of this size
  // Kept apart from extras so that a file without the tag can be told from one that has it, which
  // decides the image mode in the ExtraSamples test.
  bool hasExtras = false;     // an ExtraSamples tag, holding extras
  std::vector<uint16_t> extras;
  // For sample sizes that are not whole bytes, this holds the bytes of the single strip instead,
  // passed on unchanged.
  std::vector<uint8_t> data;  // interleaved samples, machine byte order
};

// Right for whole-byte sizes only: 12 bits would give 1 and 1 bit would give 0. WriteRawTiff
// therefore handles odd sizes and returns before it calls this.
size_t SampleBytes(const RawTiff& r) { return r.bits / 8; }

// libtiff's own warnings about the odd files made here are no news.
const bool kQuietWarnings = (TIFFSetWarningHandler(nullptr), true);

// Copies sample s of every pixel of a block, or every sample when s < 0.
void Gather(const RawTiff& r, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, int s, uint32_t stride,
            std::vector<uint8_t>* block) {
  // One step in the block is a whole pixel or a single sample. With four 16-bit samples, a pixel
  // is 8 bytes, so out is 8 for s = -1 and 2 for one plane.
  const size_t bytes = SampleBytes(r), pixel = bytes * r.samples, out = s < 0 ? pixel : bytes;
  // Both loops stop at the image's edge and leave the rest of the block as the caller had it. In
  // an image 37 wide, a tile of 16 that starts at column 32 gets 5 columns, and 11 stay untouched.
  for (uint32_t y = 0; y < h && y0 + y < r.height; y++)
    for (uint32_t x = 0; x < w && x0 + x < r.width; x++) {
      const uint8_t* from = r.data.data() + (size_t(y0 + y) * r.width + x0 + x) * pixel + (s < 0 ? 0 : s * bytes);
      // The stride counts pixels of the block, not bytes, and is the full tile width even where
      // fewer columns are copied, so rows keep their place.
      std::memcpy(block->data() + (size_t(y) * stride + x) * out, from, out);
    }
}

// Returns void because ASSERT needs that. A failed ASSERT leaves only this function, and the
// calling test goes on. The planes loop runs once for contiguous files and once per sample for
// separate ones, with Gather cutting each strip or tile out of the interleaved data.
void WriteRawTiff(const std::string& path, const RawTiff& r) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, r.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, r.height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, r.samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, r.bits);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, r.format);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, r.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, r.planar);
  // The compression has to be set before the predictor and the JPEG settings, because libtiff
  // knows those tags only once the codec they belong to is chosen.
  TIFFSetField(t, TIFFTAG_COMPRESSION, r.compression);
  if (r.predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, r.predictor);
  if (r.inkset) TIFFSetField(t, TIFFTAG_INKSET, r.inkset);
  // libtiff takes this tag as a count followed by an array, and the count must be a 16-bit value.
  if (r.hasExtras) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(r.extras.size()), r.extras.data());
  if (r.compression == COMPRESSION_JPEG) {
    // Lets the test hand over RGB samples for a YCbCr file: libtiff converts them while
    // compressing.
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
  }
  if (r.photometric == PHOTOMETRIC_PALETTE) {
    // A colour map has one entry for each possible sample, 256 for 8 bits. The colours don't
    // matter to the test, so red, green and blue share one array of zeros.
    std::vector<uint16_t> map(size_t(1) << r.bits, 0);
    TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
  }
  if (r.bits % 8 != 0) {
    // Samples of odd sizes: the data is the strip's bytes as they are.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, r.height);
    // The cast is needed because libtiff's write calls take a pointer to non-const data.
    EXPECT_GE(TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(r.data.data()), tmsize_t(r.data.size())), 0);
    TIFFClose(t);
    return;
  }
  const bool separate = r.planar == PLANARCONFIG_SEPARATE;
  const int planes = separate ? r.samples : 1;
  // Bytes of one pixel within a strip or tile. For four 16-bit samples, that is 8 in one
  // contiguous plane, or 2 in each of four separate planes.
  const size_t unit = SampleBytes(r) * (separate ? 1 : r.samples);
  if (r.tileSize) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, r.tileSize);
    TIFFSetField(t, TIFFTAG_TILELENGTH, r.tileSize);
    std::vector<uint8_t> tile(size_t(r.tileSize) * r.tileSize * unit);
    for (int p = 0; p < planes; p++)
      for (uint32_t y = 0; y < r.height; y += r.tileSize)
        for (uint32_t x = 0; x < r.width; x += r.tileSize) {
          // The buffer is reused, and Gather skips what lies outside the image. Without clearing
          // it, a partial tile at the right or bottom would carry pixels of the tile before it.
          std::fill(tile.begin(), tile.end(), 0);
          Gather(r, x, y, r.tileSize, r.tileSize, separate ? p : -1, r.tileSize, &tile);
          // libtiff numbers the tiles of one plane after those of another. An image of 37 x 21 in
          // tiles of 16 has 3 x 2 = 6 tiles a plane, so plane 1 starts at tile 6. For contiguous
          // files, p is 0.
          uint32_t index = TIFFComputeTile(t, x, y, 0, uint16_t(p));
          ASSERT_GE(TIFFWriteEncodedTile(t, index, tile.data(), tmsize_t(tile.size())), 0);
        }
  } else {
    const uint32_t rows = r.rowsPerStrip ? r.rowsPerStrip : r.height;
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
    for (int p = 0; p < planes; p++)
      for (uint32_t y = 0; y < r.height; y += rows) {
        // The last strip holds just the rows that are left: 21 rows in strips of 5 give four full
        // strips and one of a single row.
        uint32_t n = std::min(rows, r.height - y);
        std::vector<uint8_t> strip(size_t(n) * r.width * unit);
        Gather(r, 0, y, r.width, n, separate ? p : -1, r.width, &strip);
        uint32_t index = TIFFComputeStrip(t, y, uint16_t(p));
        ASSERT_GE(TIFFWriteEncodedStrip(t, index, strip.data(), tmsize_t(strip.size())), 0);
      }
  }
  // Closing also writes the directory, so the file can't be read back before this.
  TIFFClose(t);
}

// Reads the tags and, for the contiguous strips the host writes, the samples.
RawTiff ReadRawTiff(const std::string& path) {
  // A tag read with plain TIFFGetField leaves the default set in RawTiff when the file lacks it,
  // so an inkset of 0 means that there is no such tag. The Defaulted calls fill in the value that
  // TIFF gives to a missing tag.
  RawTiff r;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(t, nullptr);
  if (!t) return r;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &r.width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &r.height);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &r.samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &r.bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &r.format);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &r.photometric);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &r.planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &r.compression);
  // The predictor belongs to the LZW and Deflate codecs. For uncompressed and PackBits files the
  // question is skipped, and the field stays PREDICTOR_NONE.
  if (r.compression != COMPRESSION_NONE && r.compression != COMPRESSION_PACKBITS)
    TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &r.predictor);
  TIFFGetField(t, TIFFTAG_INKSET, &r.inkset);
  uint16_t count = 0;
  uint16_t* values = nullptr;
  r.hasExtras = TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &values) != 0;
  // libtiff owns the array behind values, so it is copied here, before TIFFClose releases it.
  if (r.hasExtras) r.extras.assign(values, values + count);
  // Reading by scanline works for strips and not for tiles, and the row size below holds only for
  // interleaved samples, so both are checked first.
  EXPECT_FALSE(TIFFIsTiled(t));
  EXPECT_EQ(r.planar, PLANARCONFIG_CONTIG);
  const size_t row = size_t(r.width) * r.samples * SampleBytes(r);
  r.data.resize(row * r.height);
  // Rows are read from the top down, since a compressed strip can in general only be decoded in
  // order.
  for (uint32_t y = 0; y < r.height; y++) EXPECT_EQ(TIFFReadScanline(t, r.data.data() + y * row, y, 0), 1);
  TIFFClose(t);
  return r;
}

// Samples given as numbers, stored in the file's form.
std::vector<uint8_t> Pack(const std::vector<double>& values, uint16_t bits) {
  // Converts the type without scaling, so 8-bit and 16-bit values must already be whole numbers in
  // range. A size other than 8 or 16 is stored as a 4-byte float.
  std::vector<uint8_t> out(values.size() * (bits / 8));
  for (size_t i = 0; i < values.size(); i++) {
    if (bits == 8) {
      out[i] = uint8_t(values[i]);
    } else if (bits == 16) {
      uint16_t v = uint16_t(values[i]);
      std::memcpy(&out[2 * i], &v, 2);
    } else {
      float v = float(values[i]);
      std::memcpy(&out[4 * i], &v, 4);
    }
  }
  return out;
}

// Meant for documents of a single row, as y is fixed at 0. With 3 planes, value 4 is plane 1 of
// pixel 1. Integer and float samples both come back as double so that one table can hold the
// expected values.
double HostValue(const HostDocument& doc, size_t i) {
  int32_t x = int32_t(i / size_t(doc.planes)), p = int32_t(i % size_t(doc.planes));
  return doc.depth == 32 ? double(FloatAt(doc, x, 0, p)) : double(SampleAt(doc, x, 0, p));
}

// Maps 0..65535 to the host's 0..32768, rounded to the nearest: 65535 gives 32768, and 32768 gives
// 16384. Both 1 and 2 give 1, so the scale alone can't bring each file value back. The largest
// sum, 65535 * 32768 + 32767 = 2147483647, still fits in 32 bits.
uint32_t From16(uint32_t fileSample) { return (fileSample * 32768 + 32767) / 65535; }

// A TIFF put together byte by byte, little-endian: the header, one directory
// right after it whose entries each hold one value, then the pixels, so that a
// cut in the file falls in the pixel data; kAtTheData stands for the data's
// offset.
constexpr uint32_t kAtTheData = 0xFFFFFFFF;
struct TiffEntry {
  uint16_t tag, type;  // type 3: SHORT, 4: LONG
  uint32_t value;
};
// Entries are written in the order given, and TIFF wants them sorted by tag, so callers list them
// that way.
std::string HandMadeTiff(const std::vector<TiffEntry>& entries, const std::string& pixels) {
  auto le16 = [](uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
  auto le32 = [&](uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
  // Header 8, entry count 2, 12 for each entry and 4 for the link to the next directory. With the
  // nine entries of the greyscale file, the pixels start at 8 + 2 + 108 + 4 = 122.
  const uint32_t dataOffset = uint32_t(8 + 2 + entries.size() * 12 + 4);
  // The length of 4 is needed because a string made from the literal alone would stop at its zero
  // byte. The directory offset of 8 points right behind the header.
  std::string f = std::string("II*\0", 4) + le32(8) + le16(uint32_t(entries.size()));
  for (const TiffEntry& e : entries) {
    uint32_t value = e.value == kAtTheData ? dataOffset : e.value;
    // The count is 1, so the value sits in the entry itself. A SHORT fills the first two of its
    // four bytes, and zeros follow.
    f += le16(e.tag) + le16(e.type) + le32(1) + (e.type == 3 ? le16(value) + le16(0) : le32(value));
  }
  // A next-directory offset of 0 ends the chain, so the file holds one image.
  return f + le32(0) + pixels;
}

// The buffer starts at compressBound's worst case; compress then sets size to what it used, and
// the string is cut to that. The result is a zlib stream, the form that TIFF's Deflate compression
// holds.
std::string DeflatedZeros(size_t count) {
  std::vector<uint8_t> zeros(count, 0);
  uLongf size = compressBound(uLong(count));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, zeros.data(), uLong(count));
  out.resize(size);
  return out;
}

// Greyscale in one strip; claimedBytes is what the directory says it holds.
std::string HandMadeGreyTiff(uint32_t width, uint32_t height, const std::string& pixels, uint32_t claimedBytes) {
  // Rows per strip (278) equals the height, which makes it a single strip. The claimed byte count
  // (279) is given separately from the pixels, and width and height aren't checked against them,
  // so a directory can promise more than the file holds.
  return HandMadeTiff({{256, 4, width},
                       {257, 4, height},
                       {258, 3, 8},
                       {259, 3, COMPRESSION_NONE},
                       {262, 3, PHOTOMETRIC_MINISBLACK},
                       {273, 4, kAtTheData},
                       {277, 3, 1},
                       {278, 4, height},
                       {279, 4, claimedBytes}},
                      pixels);
}

// One square Deflate tile of the given side, claimed to hold the bytes given.
std::string HandMadeTiledGreyTiff(uint32_t width, uint32_t height, uint32_t tileSide, const std::string& pixels) {
  // With one offset and one byte count, the directory describes one tile, so the side has to cover
  // the image in both directions. The pixels go in as they are: for a readable tile they would
  // have to be compressed already.
  return HandMadeTiff({{256, 4, width},
                       {257, 4, height},
                       {258, 3, 8},
                       {259, 3, COMPRESSION_ADOBE_DEFLATE},
                       {262, 3, PHOTOMETRIC_MINISBLACK},
                       {277, 3, 1},
                       {322, 4, tileSide},
                       {323, 4, tileSide},
                       {324, 4, kAtTheData},
                       {325, 4, uint32_t(pixels.size())}},
                      pixels);
}

}  // namespace

// Writes a document through the host and reads it back through the host. Symmetric mistakes would
// cancel out here, so the next test compares against numbers that libtiff stores.
TEST(TiffFiles, EveryModeAndDepthComesBackSampleForSample) {
  using K = std::vector<HostExtraKind>;
  struct Case {
    const char* what;
    int16_t planes, mode;
    int32_t depth;
    // One kind for each plane beyond the colour model's own: RGB with 5 planes lists two.
    // Multichannel documents list none, as their planes belong to no colour model.
    K kinds;
  } cases[] = {
      {"grey 8", 1, plugInModeGrayScale, 8, {}},
      {"grey 16", 1, plugInModeGray16, 16, {}},
      {"grey float", 1, plugInModeGray32, 32, {}},
      {"RGB 8", 3, plugInModeRGBColor, 8, {}},
      {"RGB 16", 3, plugInModeRGB48, 16, {}},
      {"RGB float", 3, plugInModeRGB96, 32, {}},
      {"CMYK 8", 4, plugInModeCMYKColor, 8, {}},
      {"CMYK 16", 4, plugInModeCMYK64, 16, {}},
      {"Lab 8", 3, plugInModeLabColor, 8, {}},
      {"Lab 16", 3, plugInModeLab48, 16, {}},
      {"grey + alpha, float", 2, plugInModeGray32, 32, {kHostExtraAlpha}},
      {"RGB + alpha + spot 8", 5, plugInModeRGBColor, 8, {kHostExtraAlpha, kHostExtraChannel}},
      {"RGB + alpha + spot 16", 5, plugInModeRGB48, 16, {kHostExtraAlpha, kHostExtraChannel}},
      {"RGB + premultiplied alpha", 4, plugInModeRGBColor, 8, {kHostExtraPremultipliedAlpha}},
      {"CMYK + spot 16", 5, plugInModeCMYK64, 16, {kHostExtraChannel}},
      {"multichannel 8", 5, plugInModeMultichannel, 8, {}},
      {"multichannel 16", 2, plugInModeDeepMultichannel, 16, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    HostDocument doc = MakeBlocks(19, 6, c.planes, c.mode, c.depth, 3, 1);
    doc.extraKinds = c.kinds;
    WriteOrFail(dir.file("out.tif"), doc);
    HostDocument back = ReadOrFail(dir.file("out.tif"));
    ExpectSameShape(back, doc);
    EXPECT_EQ(back.samples, doc.samples);
    // Compared separately because equal samples would not show an alpha plane that came back as a
    // plain channel.
    EXPECT_EQ(back.extraKinds, c.kinds);
  }
}

TEST(TiffFiles, SamplesFollowEachColourModelsConventionBothWays) {
  struct Case {
    const char* what;
    uint16_t photometric, bits, format;
    int16_t mode;
    // What libtiff stores, and what the host must make of it. 8-bit ink 100 becomes 255 - 100 =
    // 155. In CIELab, the byte 253 is -3 and becomes 128 - 3 = 125. In 16-bit CIELab, -1000 is
    // first shifted to 32768 - 1000 = 31768 and then scaled by From16. Min-is-white float 0.25
    // becomes 1 - 0.25 = 0.75.
    std::vector<double> file, host;
  } cases[] = {
      // 8-bit CMYK: the file holds ink, the host 255 for no ink.
      {"CMYK 8", PHOTOMETRIC_SEPARATED, 8, SAMPLEFORMAT_UINT, plugInModeCMYKColor, {0, 255, 100, 30},
       {255, 0, 155, 225}},
      // 16-bit CMYK: 0 is no ink in both.
      {"CMYK 16", PHOTOMETRIC_SEPARATED, 16, SAMPLEFORMAT_UINT, plugInModeCMYK64, {0, 65535, 32768, 2},
       {0, 32768, double(From16(32768)), double(From16(2))}},
      // CIELab: a and b signed about 0 in the file, about 128 or 16384 in the host.
      {"CIELab 8", PHOTOMETRIC_CIELAB, 8, SAMPLEFORMAT_UINT, plugInModeLabColor, {200, 256 - 3, 5},
       {200, 128 - 3, 128 + 5}},
      {"ICC Lab 8", PHOTOMETRIC_ICCLAB, 8, SAMPLEFORMAT_UINT, plugInModeLabColor, {200, 125, 133}, {200, 125, 133}},
      // The 16-bit file values are ones that a host sample maps back to exactly.
      {"CIELab 16", PHOTOMETRIC_CIELAB, 16, SAMPLEFORMAT_UINT, plugInModeLab48, {65535, 65536 - 1000, 1001},
       {32768, double(From16(32768 - 1000)), double(From16(32768 + 1001))}},
      {"ICC Lab 16", PHOTOMETRIC_ICCLAB, 16, SAMPLEFORMAT_UINT, plugInModeLab48, {65535, 32768, 0}, {32768, 16384, 0}},
      {"min-is-white 8", PHOTOMETRIC_MINISWHITE, 8, SAMPLEFORMAT_UINT, plugInModeGrayScale, {0, 200}, {255, 55}},
      {"min-is-white 16", PHOTOMETRIC_MINISWHITE, 16, SAMPLEFORMAT_UINT, plugInModeGray16, {0, 65535}, {32768, 0}},
      {"min-is-white float", PHOTOMETRIC_MINISWHITE, 32, SAMPLEFORMAT_IEEEFP, plugInModeGray32, {0.25, 1.0},
       {0.75, 0.0}},
      {"grey float", PHOTOMETRIC_MINISBLACK, 32, SAMPLEFORMAT_IEEEFP, plugInModeGray32, {0.5, 0.125}, {0.5, 0.125}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RawTiff raw;
    raw.photometric = c.photometric;
    raw.bits = c.bits;
    raw.format = c.format;
    raw.samples = uint16_t(c.photometric == PHOTOMETRIC_SEPARATED  ? 4
                           : c.photometric == PHOTOMETRIC_CIELAB ||
                                   c.photometric == PHOTOMETRIC_ICCLAB ? 3
                                                                       : 1);
    // The table gives samples, not pixels: three CIELab values make one pixel, and two
    // min-is-white values make two.
    raw.width = uint32_t(c.file.size() / raw.samples);
    raw.height = 1;
    raw.data = Pack(c.file, c.bits);
    WriteRawTiff(dir.file("in.tif"), raw);

    HostDocument doc = ReadOrFail(dir.file("in.tif"));
    // An ASSERT, as the loop below reads samples by the document's planes and depth and would mean
    // nothing in another mode.
    ASSERT_EQ(doc.imageMode, c.mode);
    ASSERT_EQ(doc.samples.size(), c.host.size() * size_t(c.bits / 8));
    for (size_t i = 0; i < c.host.size(); i++) EXPECT_EQ(HostValue(doc, i), c.host[i]) << "sample " << i;

    WriteOrFail(dir.file("out.tif"), doc);
    RawTiff out = ReadRawTiff(dir.file("out.tif"));
    // The document goes back out in the photometric form it came in, so min-is-white input is
    // written min-is-white again and its data can be compared byte for byte.
    EXPECT_EQ(out.photometric, c.photometric);
    if (c.photometric == PHOTOMETRIC_SEPARATED) {
      EXPECT_EQ(out.inkset, INKSET_CMYK);
    }
    EXPECT_EQ(out.data, raw.data);
  }
}

TEST(TiffFiles, StripsTilesSeparatePlanesAndCompressionsAllReadAlike) {
  TempDir dir;
  // RGB with alpha, 37 x 21: tiles of 16 leave partial tiles at the right and bottom.
  HostDocument source = MakeBlocks(37, 21, 4, plugInModeRGBColor, 8, 9, 2);
  // Each layout stores the same picture, so one expected result serves all of them. The tile size
  // of 16 and the strips of 5 and 4 rows don't divide 37 x 21, which brings in the partial parts.
  struct Case {
    const char* what;
    uint16_t planar, compression, predictor;
    uint32_t rowsPerStrip, tileSize;
    uint16_t bits;
  } cases[] = {
      {"one strip", PLANARCONFIG_CONTIG, COMPRESSION_NONE, PREDICTOR_NONE, 0, 0, 8},
      {"a strip a row", PLANARCONFIG_CONTIG, COMPRESSION_NONE, PREDICTOR_NONE, 1, 0, 8},
      {"strips of 5 rows, LZW with predictor", PLANARCONFIG_CONTIG, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 5, 0, 8},
      {"tiles", PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE, 0, 16, 8},
      {"separate planes in strips", PLANARCONFIG_SEPARATE, COMPRESSION_PACKBITS, PREDICTOR_NONE, 4, 0, 8},
      {"separate planes in tiles", PLANARCONFIG_SEPARATE, COMPRESSION_LZW, PREDICTOR_NONE, 0, 16, 8},
      {"16-bit tiles, deflate with predictor", PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL, 0,
       16, 16},
      {"16-bit separate planes", PLANARCONFIG_SEPARATE, COMPRESSION_NONE, PREDICTOR_NONE, 3, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawTiff raw;
    raw.width = 37;
    raw.height = 21;
    raw.samples = 4;
    raw.bits = c.bits;
    raw.photometric = PHOTOMETRIC_RGB;
    raw.hasExtras = true;
    // Marks the fourth sample as alpha. Without the tag, the file would count as multichannel, as
    // the ExtraSamples test shows.
    raw.extras = {EXTRASAMPLE_UNASSALPHA};
    raw.planar = c.planar;
    raw.compression = c.compression;
    raw.predictor = c.predictor;
    raw.rowsPerStrip = c.rowsPerStrip;
    raw.tileSize = c.tileSize;
    // 16-bit files hold each 8-bit value times 257, which the host scale holds as v * 128.5.
    std::vector<double> values(source.samples.begin(), source.samples.end());
    // 255 * 257 = 65535, so full intensity stays full. A source value of 1 is stored as 257, and
    // From16 makes it 129, which is 128.5 rounded up.
    if (c.bits == 16)
      for (double& v : values) v *= 257;
    raw.data = Pack(values, c.bits);
    WriteRawTiff(dir.file("in.tif"), raw);

    HostDocument doc = ReadOrFail(dir.file("in.tif"));
    ASSERT_EQ(doc.planes, 4);
    ASSERT_EQ(doc.depth, int32_t(c.bits));
    // Counts the wrong samples instead of checking them one by one: 37 * 21 * 4 = 3108 samples
    // could otherwise fill the log with failures.
    size_t wrong = 0;
    for (int32_t y = 0; y < 21; y++)
      for (int32_t x = 0; x < 37; x++)
        for (int32_t p = 0; p < 4; p++) {
          uint32_t v = SampleAt(source, x, y, p);
          wrong += SampleAt(doc, x, y, p) != (c.bits == 8 ? v : From16(v * 257));
        }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(TiffFiles, JpegCompressedYCbCrIsReadAsRgb) {
  TempDir dir;
  HostDocument source = MakeBlocks(48, 32, 3, plugInModeRGBColor, 8, 4, 16);
  RawTiff raw;
  raw.width = 48;
  raw.height = 32;
  raw.samples = 3;
  // The file is YCbCr, although the data given below is RGB: WriteRawTiff turns on libtiff's
  // colour conversion for JPEG.
  raw.photometric = PHOTOMETRIC_YCBCR;
  raw.compression = COMPRESSION_JPEG;
  // With colour subsampled by two in both directions, JPEG works in squares of 16 x 16 pixels, so
  // strips have to be a multiple of 16 rows high.
  raw.rowsPerStrip = 16;
  raw.data = source.samples;
  WriteRawTiff(dir.file("in.tif"), raw);
  HostDocument doc = ReadOrFail(dir.file("in.tif"));
  ExpectSameShape(doc, source);
  // Inside each flat block, away from the edges that the subsampled colour
  // smears, the lossy compression keeps the colour all but exactly.
  EXPECT_EQ(InteriorDifferences(doc, source, 16, 2, 4), 0u);
}

TEST(TiffFiles, TheOutputKeepsALosslessCompressionAndReplacesALossyOne) {
  struct Case {
    const char* what;
    uint16_t compression, predictor, photometric;
    // Differs from the input's compression for JPEG alone, which the output replaces by LZW
    // without a predictor.
    uint16_t wantCompression, wantPredictor;
  } cases[] = {
      {"LZW with predictor", COMPRESSION_LZW, PREDICTOR_HORIZONTAL, PHOTOMETRIC_RGB, COMPRESSION_LZW,
       PREDICTOR_HORIZONTAL},
      {"deflate", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE,
       PREDICTOR_NONE},
      {"PackBits", COMPRESSION_PACKBITS, PREDICTOR_NONE, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, PREDICTOR_NONE},
      {"none", COMPRESSION_NONE, PREDICTOR_NONE, PHOTOMETRIC_RGB, COMPRESSION_NONE, PREDICTOR_NONE},
      {"JPEG", COMPRESSION_JPEG, PREDICTOR_NONE, PHOTOMETRIC_YCBCR, COMPRESSION_LZW, PREDICTOR_NONE},
  };
  HostDocument source = MakeBlocks(16, 16, 3, plugInModeRGBColor, 8, 2, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RawTiff raw;
    raw.width = raw.height = 16;
    raw.samples = 3;
    raw.photometric = c.photometric;
    raw.compression = c.compression;
    raw.predictor = c.predictor;
    raw.data = source.samples;
    WriteRawTiff(dir.file("in.tif"), raw);
    HostDocument doc = ReadOrFail(dir.file("in.tif"));
    // The writer gets nothing but the document, so the compression and predictor to keep must have
    // been stored there by the reader.
    WriteOrFail(dir.file("out.tif"), doc);
    RawTiff out = ReadRawTiff(dir.file("out.tif"));
    EXPECT_EQ(out.compression, c.wantCompression);
    EXPECT_EQ(out.predictor, c.wantPredictor);
    EXPECT_EQ(out.photometric, PHOTOMETRIC_RGB);
    // Compared with the document that was read and not with the source, because JPEG has already
    // changed the samples by then.
    EXPECT_EQ(out.data, doc.samples);
  }
  // An image from another type of file gets lossless LZW.
  TempDir dir;
  // The same picture goes through a PNG file first, so the document read from it carries no TIFF
  // compression to keep.
  WriteOrFail(dir.file("in.png"), source);
  WriteOrFail(dir.file("out.tif"), ReadOrFail(dir.file("in.png")));
  EXPECT_EQ(ReadRawTiff(dir.file("out.tif")).compression, COMPRESSION_LZW);
}

TEST(TiffFiles, ExtraSamplesSayWhetherAPlaneIsTransparencyOrAChannel) {
  using K = std::vector<HostExtraKind>;
  struct Case {
    const char* what;
    bool tagged;
    // In file order: an unspecified sample becomes a plain channel, unassociated alpha becomes
    // alpha, and associated alpha becomes premultiplied alpha. The order has to survive too, as a
    // spot channel may come before the alpha.
    std::vector<uint16_t> extras;
    int16_t mode;
    K kinds;
  } cases[] = {
      {"no tag: multichannel", false, {}, plugInModeMultichannel, {}},
      {"a spot channel before alpha", true, {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNASSALPHA}, plugInModeRGBColor,
       {kHostExtraChannel, kHostExtraAlpha}},
      {"premultiplied alpha and a channel", true, {EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNSPECIFIED},
       plugInModeRGBColor, {kHostExtraPremultipliedAlpha, kHostExtraChannel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Serves just as a source of five interleaved samples a pixel. What they mean is decided by
    // the tags set below.
    HostDocument source = MakeBlocks(7, 5, 5, plugInModeMultichannel, 8, 6, 1);
    RawTiff raw;
    raw.width = 7;
    raw.height = 5;
    raw.samples = 5;
    raw.photometric = PHOTOMETRIC_RGB;
    raw.hasExtras = c.tagged;
    raw.extras = c.extras;
    raw.data = source.samples;
    WriteRawTiff(dir.file("in.tif"), raw);

    HostDocument doc = ReadOrFail(dir.file("in.tif"));
    EXPECT_EQ(doc.imageMode, c.mode);
    EXPECT_EQ(doc.planes, 5);
    EXPECT_EQ(doc.extraKinds, c.kinds);
    EXPECT_EQ(doc.samples, source.samples);

    // Written back, the file says of its samples what the input said.
    WriteOrFail(dir.file("out.tif"), doc);
    RawTiff out = ReadRawTiff(dir.file("out.tif"));
    // Also holds for the untagged file: it is read as multichannel, yet it is written as RGB with
    // no ExtraSamples tag, as it came.
    EXPECT_EQ(out.photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(out.hasExtras, c.tagged);
    EXPECT_EQ(out.extras, c.extras);
    EXPECT_EQ(out.data, source.samples);
  }
}

TEST(TiffFiles, OnlyTheFirstOfSeveralImagesIsReadAndTheUserIsTold) {
  TempDir dir;
  // Written with libtiff directly, since WriteRawTiff puts a single image in a file.
  TIFF* t = TIFFOpen(dir.file("pages.tif").c_str(), "w");
  ASSERT_NE(t, nullptr);
  // The loop value is the single pixel of its image, so the sample read back tells which image it
  // came from.
  for (uint8_t page : {11, 22}) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFWriteScanline(t, &page, 0, 0);
    // Ends one image and starts the next with no tags set, which is why the fields are set anew on
    // each turn.
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  std::vector<std::string> notes;
  HostDocument doc = ReadOrFail(dir.file("pages.tif"), &notes);
  EXPECT_EQ(doc.samples, std::vector<uint8_t>{11});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0],
            dir.file("pages.tif") + ": only the first of its images is read, and the output holds only that one");
  // Emptied so that the first file's note can't be mistaken for one about the output, which holds
  // a single image and must give none.
  notes.clear();
  WriteOrFail(dir.file("one.tif"), doc);
  ReadOrFail(dir.file("one.tif"), &notes);
  EXPECT_TRUE(notes.empty());
}

TEST(TiffFiles, DamagedAndUnsupportedFilesAreRefusedWithOneLine) {
  TempDir dir;
  const std::string pixels(12 * 10, '\x50');
  const std::string good = HandMadeGreyTiff(12, 10, pixels, uint32_t(pixels.size()));
  WriteFileBytes(dir.file("good.tif"), good);
  // Shows that the hand-made form is readable when intact. The refusals of its damaged variants
  // then come from the damage and not from the way the file is put together.
  ASSERT_EQ(ReadOrFail(dir.file("good.tif")).samples, std::vector<uint8_t>(pixels.begin(), pixels.end()));

  struct Unsupported {
    const char* what;
    uint16_t photometric, samples, bits, format;
    uint16_t inkset;
    // A part of the expected message; the loop at the end searches for it anywhere after the path.
    const char* message;
  } unsupported[] = {
      {"1-bit", PHOTOMETRIC_MINISBLACK, 1, 1, SAMPLEFORMAT_UINT, 0, "1-bit samples are not supported"},
      {"12-bit", PHOTOMETRIC_MINISBLACK, 1, 12, SAMPLEFORMAT_UINT, 0, "12-bit samples are not supported"},
      {"32-bit integers", PHOTOMETRIC_MINISBLACK, 1, 32, SAMPLEFORMAT_UINT, 0, "32-bit samples are not supported"},
      {"16-bit signed", PHOTOMETRIC_MINISBLACK, 1, 16, SAMPLEFORMAT_INT, 0, "16-bit signed samples"},
      {"32-bit CMYK", PHOTOMETRIC_SEPARATED, 4, 32, SAMPLEFORMAT_IEEEFP, 0, "32-bit CMYK files are not supported"},
      {"32-bit multichannel", PHOTOMETRIC_MINISBLACK, 3, 32, SAMPLEFORMAT_IEEEFP, 0, "32-bit multichannel"},
      {"palette", PHOTOMETRIC_PALETTE, 1, 8, SAMPLEFORMAT_UINT, 0, "palette (indexed-colour) TIFF files"},
      {"uncompressed YCbCr", PHOTOMETRIC_YCBCR, 3, 8, SAMPLEFORMAT_UINT, 0, "YCbCr TIFF files are read only"},
      {"other inks", PHOTOMETRIC_SEPARATED, 4, 8, SAMPLEFORMAT_UINT, INKSET_MULTIINK, "inks other than CMYK"},
      {"too few samples for RGB", PHOTOMETRIC_RGB, 2, 8, SAMPLEFORMAT_UINT, 0, "do not suit its colour model"},
  };
  struct Case {
    std::string what;
    std::string bytes;
    std::string message;
  };
  // The good file is 122 + 120 = 242 bytes, so "header only" keeps an offset with nothing behind
  // it, and the cut one loses 30 pixels. "Directory past the end" points to byte 240 of a 72-byte
  // file. The 30000 parts in one message are single rows, although the directory declares one
  // strip. The Deflate data unpacks to 1000 bytes, while the first row needs 65534 in the strip
  // case and 32768 in the tile case.
  std::vector<Case> cases = {
      {"header only", good.substr(0, 8), "not a readable TIFF file"},
      {"directory past the end", std::string("II*\0\xF0\x00\x00\x00", 8) + std::string(64, '\0'),
       "not a readable TIFF file"},
      {"cut in the pixel data", good.substr(0, good.size() - 30), "the pixel data is damaged or cut short"},
      {"far too wide", HandMadeGreyTiff(40000, 10, pixels, uint32_t(pixels.size())), "too large"},
      // Refused before the memory the header claims is asked for: 900 million
      // pixels in a file of 120, and a 16 GiB tile for a 12 x 10 image.
      {"far more pixels than bytes", HandMadeGreyTiff(30000, 30000, pixels, uint32_t(pixels.size())),
       "the pixel data is damaged or cut short: part 1 of 30000 lies beyond the end of the file"},
      {"tiles far larger than the image", HandMadeTiledGreyTiff(12, 10, 131072, pixels),
       "tiles of 131072 x 131072 pixels for an image of 12 x 10"},
      // A strip or tile inside the file that cannot give even the first row
      // of the 32767 x 32767 pixels claimed: told before the image is made.
      {"a Deflate strip far shorter than its image", HandMadeTiff({{256, 4, 32767},
                                                                   {257, 4, 32767},
                                                                   {258, 3, 16},
                                                                   {259, 3, COMPRESSION_ADOBE_DEFLATE},
                                                                   {262, 3, PHOTOMETRIC_MINISBLACK},
                                                                   {273, 4, kAtTheData},
                                                                   {277, 3, 1},
                                                                   {278, 4, 32767},
                                                                   {279, 4, uint32_t(DeflatedZeros(1000).size())}},
                                                                  DeflatedZeros(1000)),
       "already in its first row"},
      {"a Deflate tile far shorter than its image", HandMadeTiledGreyTiff(32767, 32767, 32768, DeflatedZeros(1000)),
       "already in its first row"},
  };
  // These files are well formed, so libtiff writes them. Their bytes then join the damaged ones in
  // one list, and both kinds go through the same checks.
  for (const Unsupported& u : unsupported) {
    std::string path = dir.file(std::string(u.what) + ".tif");
    RawTiff raw;
    raw.width = 8;
    raw.height = 2;
    raw.photometric = u.photometric;
    raw.samples = u.samples;
    raw.bits = u.bits;
    raw.format = u.format;
    raw.inkset = u.inkset;
    // Rounding up to whole bytes makes the data at least as long as the strip: 16 samples of 12
    // bits need 24 bytes and get 32.
    raw.data.assign(size_t(8 * 2 * u.samples * ((u.bits + 7) / 8)), 0);
    WriteRawTiff(path, raw);
    cases.push_back({u.what, ReadFileBytes(path), u.message});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file(c.what + ".tif");
    WriteFileBytes(path, c.bytes);
    HostDocument doc;
    std::string error;
    EXPECT_FALSE(ReadImageFile(path, &doc, &error));
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the file's path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The message must stay on a single line, so libtiff text passed on in it may not bring a line
    // break.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Every 16-bit value in an alpha plane and a spot channel, and in the colour
// samples outside the filter rectangle, comes back bit for bit; the marked
// samples inside are black or white.
TEST(TiffFiles, SixteenBitSamplesTheFilterDoesNotChangeComeBackBitForBit) {
  testsupport::CliWorld world;
  RawTiff in;
  // 256 x 256 gives 65536 pixels, as many as there are 16-bit values. The spot sample is the pixel
  // number times 5, cut to 16 bits; as 5 is odd, that plane takes each value once.
  in.width = 256;
  in.height = 256;
  in.samples = 5;  // RGB, alpha, spot
  in.bits = 16;
  in.photometric = PHOTOMETRIC_RGB;
  in.hasExtras = true;
  in.extras = {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_UNSPECIFIED};
  std::vector<uint16_t> samples(size_t(in.width) * in.height * in.samples);
  for (size_t p = 0; p < size_t(in.width) * in.height; p++)
    for (size_t s = 0; s < in.samples; s++) samples[p * in.samples + s] = uint16_t(p * (s + 1) + (s == 3 ? 1 : 0));
  for (size_t p = 0; p < size_t(in.width) * in.height; p++) samples[p * in.samples + 3] |= 1;  // no pixel transparent
  in.data.resize(samples.size() * 2);
  std::memcpy(in.data.data(), samples.data(), in.data.size());
  WriteRawTiff(world.file("in.tif"), in);
  testsupport::ProgramResult r =
      world.Run({"-q", "--levels", "100", "--rect", "10,10,20,20", world.file("in.tif"), world.file("out.tif")});
  // Stops here on failure, since there may be no output file to read; the program's error text
  // goes into the message.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  RawTiff out = ReadRawTiff(world.file("out.tif"));
  // Must come before the copy below, which writes as many bytes as the output holds into a buffer
  // of the input's size.
  ASSERT_EQ(out.data.size(), in.data.size());
  std::vector<uint16_t> back(samples.size());
  std::memcpy(back.data(), out.data.data(), out.data.size());
  size_t differing = 0;
  for (size_t p = 0; p < size_t(in.width) * in.height; p++) {
    const size_t x = p % in.width, y = p / in.width;
    // The rectangle is half-open: 10,10,20,20 covers columns and rows 10 to 19, so row and column
    // 20 already have to be unchanged.
    const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
    for (size_t s = 0; s < in.samples; s++) {
      const size_t i = p * in.samples + s;
      // Inside the rectangle, just the three colour samples are filtered. Alpha and spot fall
      // through to the comparison there too, like the samples outside.
      if (inside && s < 3) {
        // Host values 0 and 32768 must come out as the ends of the file's scale. A full-intensity
        // value that fell one short, 65534, would fail here.
        EXPECT_TRUE(back[i] == 0 || back[i] == 65535) << "pixel " << p;
      } else if (back[i] != samples[i]) {
        differing++;
      }
    }
  }
  EXPECT_EQ(differing, 0u);
}

// Rows of an odd number of samples start part-way through a byte of the kept
// bits, and min-is-white and CIELab turn every sample on the way in and out:
// every 16-bit value below the filtered first row still comes back bit for bit.
TEST(TiffFiles, SixteenBitTurnedSamplesInRowsOfOddLengthComeBackBitForBit) {
  struct Case {
    const char* name;
    uint16_t photometric;
    uint16_t samples;
  };
  const Case cases[] = {{"min-is-white grey", PHOTOMETRIC_MINISWHITE, 1}, {"CIELab", PHOTOMETRIC_CIELAB, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::CliWorld world;
    RawTiff in;
    // Odd, and times 3 samples still odd (753), so successive rows begin at different places
    // within a byte of bits.
    in.width = 251;
    // Gives 265 rows of 251 samples, or 89 rows of 753. Without the first row, both leave 66264
    // samples, more than the 65536 values to be covered.
    in.height = 263 / c.samples + 2;
    in.samples = c.samples;
    in.bits = 16;
    in.photometric = c.photometric;
    // Strips also begin inside a byte: the second one starts at sample 7 * 251 = 1757 for grey,
    // which is 5 bits into a byte, and at 5271 for CIELab, 7 bits in.
    in.rowsPerStrip = 7;
    std::vector<uint16_t> samples(size_t(in.width) * in.height * in.samples);
    // Every value, odd and even, once the rows below the first are counted.
    for (size_t i = 0; i < samples.size(); i++) samples[i] = uint16_t((i * 251) & 0xFFFF);
    in.data.resize(samples.size() * 2);
    std::memcpy(in.data.data(), samples.data(), in.data.size());
    WriteRawTiff(world.file("in.tif"), in);
    // Top, left, bottom, right: just row 0 at full width, so the filter has something to change
    // while the other rows must pass through untouched.
    const std::string rect = "0,0,1," + std::to_string(in.width);
    testsupport::ProgramResult r =
        world.Run({"-q", "--levels", "100", "--rect", rect, world.file("in.tif"), world.file("out.tif")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    RawTiff out = ReadRawTiff(world.file("out.tif"));
    // The stored numbers can be compared only if the output uses the same photometric form; turned
    // to min-is-black, equal pixels would have different samples.
    EXPECT_EQ(out.photometric, c.photometric);
    ASSERT_EQ(out.data.size(), in.data.size());
    std::vector<uint16_t> back(samples.size());
    std::memcpy(back.data(), out.data.data(), out.data.size());
    size_t differing = 0;
    // Starts at the first sample of row 1, which is 251 for grey and 753 for CIELab, because row 0
    // was filtered.
    for (size_t i = size_t(in.width) * in.samples; i < samples.size(); i++) differing += back[i] != samples[i];
    EXPECT_EQ(differing, 0u);
  }
}
