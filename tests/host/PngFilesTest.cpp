// PNG files in and out: every mode and depth the format holds, the 16-bit
// scale, palette and low-bit images expanded with a note, and damaged files
// refused with one line.
#include <png.h>
#include <zlib.h>

#include <csetjmp>

#include "tests/host/ImageModeTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/Fixtures.h"

using namespace modetest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A PNG file as the file holds it, written and read by libpng without any
// transformation, so the tests see the bytes the host's codec made or reads.
struct RawPng {
  // The brace lists in the tests fill this struct by position, so the order of the fields matters:
  // width, height, colour type, depth, rows, palette, palette alpha, then the grey key.
  uint32_t width = 0;
  uint32_t height = 0;
  int colourType = PNG_COLOR_TYPE_GRAY;
  int depth = 8;
  // Bytes as the file packs them: 16-bit samples with the high byte first, several low-bit pixels
  // to a byte with the first in the high bits. The height must match the number of rows when
  // writing, as WriteRaw writes the rows that are here.
  std::vector<std::vector<uint8_t>> rows;
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;  // tRNS for a palette image
  bool hasGreyKey = false;            // tRNS for a greyscale image
  uint16_t greyKey = 0;
};

// libpng requires that an error handler does not return, so this jumps to the setjmp in WriteRaw
// or ReadRaw, which then returns false. The text of the error is dropped.
void RawError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Keeps the setjmp apart from the code that owns the file and the libpng structs: an error only
// ends this function, and WriteRawPng still frees and closes everything.
bool WriteRaw(png_structp png, png_infop info, RawPng* raw) {
  // Must come before the first libpng call below; an error in one of those calls comes back here
  // with 1.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, raw->width, raw->height, raw->depth, raw->colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!raw->palette.empty()) png_set_PLTE(png, info, raw->palette.data(), int(raw->palette.size()));
  if (!raw->paletteAlpha.empty())
    png_set_tRNS(png, info, raw->paletteAlpha.data(), int(raw->paletteAlpha.size()), nullptr);
  png_color_16 key{};
  key.gray = raw->greyKey;
  // A greyscale image gives its transparent value through the colour struct, where a palette image
  // passes an array of alphas. Without the flag a key of 0 could not be told from no key.
  if (raw->hasGreyKey) png_set_tRNS(png, info, nullptr, 0, &key);
  png_write_info(png, info);
  for (auto& row : raw->rows) png_write_row(png, row.data());
  png_write_end(png, info);
  return true;
}

// Takes the image by value, so a test can pass a brace list or a const case. A failed ASSERT ends
// only this helper and not the test that called it, though the test is marked as failed.
void WriteRawPng(const std::string& path, RawPng raw) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, RawError, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  bool ok = WriteRaw(png, info, &raw);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  // Checked last, so that a failed write has already freed the libpng structs and closed the file.
  ASSERT_TRUE(ok);
}

// The counterpart of WriteRaw. It asks libpng for no expansion, so a palette stays a palette and
// the depth is the one in the file.
bool ReadRaw(png_structp png, png_infop info, RawPng* raw) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  raw->width = png_get_image_width(png, info);
  raw->height = png_get_image_height(png, info);
  raw->colourType = png_get_color_type(png, info);
  raw->depth = png_get_bit_depth(png, info);
  // The row length comes from libpng because it depends on depth and channels: 13 pixels of 16-bit
  // RGB take 78 bytes, 3 pixels of 4 bits take 2.
  raw->rows.assign(raw->height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
  for (auto& row : raw->rows) png_read_row(png, row.data(), nullptr);
  return true;
}

// Returns a value, so it can use only EXPECT, not ASSERT. After a failure the caller gets an image
// without rows or with partly filled ones, which is why some tests check the number of rows before
// they index them.
RawPng ReadRawPng(const std::string& path) {
  RawPng raw;
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (!f) return raw;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, RawError, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  EXPECT_TRUE(ReadRaw(png, info, &raw));
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return raw;
}

// The index counts samples, not pixels: in a grey and alpha row the grey of pixel x is sample 2 *
// x and its alpha 2 * x + 1.
uint32_t BigEndian16(const std::vector<uint8_t>& row, size_t sample) {
  return (uint32_t(row[2 * sample]) << 8) | row[2 * sample + 1];
}

// Puts a chunk's CRC right again after a test changed its bytes; the chunk
// starts at offset (its length field).
void FixChunkCrc(std::string* file, size_t offset) {
  // Each byte goes through uint8_t first, since a plain char may be signed and a byte above 127
  // would then set the upper bits of the sum.
  uint32_t length = (uint32_t(uint8_t((*file)[offset])) << 24) | (uint32_t(uint8_t((*file)[offset + 1])) << 16) |
                    (uint32_t(uint8_t((*file)[offset + 2])) << 8) | uint8_t((*file)[offset + 3]);
  // A PNG checksum covers the chunk's type and data but not its length field. For the IHDR chunk
  // at 8, with 13 bytes of data, that is 17 bytes from offset 12, and the checksum goes to offset
  // 29.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file->data() + offset + 4), uInt(length + 4));
  for (int i = 0; i < 4; i++) (*file)[offset + 8 + length + size_t(i)] = char(uint8_t(crc >> (24 - 8 * i)));
}

// Changes the bytes in place and leaves the chunk's checksum stale; call FixChunkCrc afterwards
// unless a wrong checksum is what the test wants.
void PutBigEndian32(std::string* file, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; i++) (*file)[offset + size_t(i)] = char(uint8_t(v >> (24 - 8 * i)));
}

// Where the IHDR chunk and its fields lie in every PNG file.
constexpr size_t kIhdrChunk = 8;
// The 8 bytes of signature, the chunk's length and its type come first, 4 bytes each for the last
// two, so the first field lies at 16.
constexpr size_t kIhdrWidth = 16;
constexpr size_t kIhdrHeight = 20;
constexpr size_t kIhdrDepth = 24;

}  // namespace

// Looks at each file twice: raw, to see that the codec chose the expected colour type and depth,
// and through the host's reader, to see that the samples survive. Reading back alone would miss a
// file stored in another form.
TEST(PngFiles, EveryModeAndDepthComesBackSampleForSample) {
  struct Case {
    const char* what;
    int16_t planes, mode;
    int32_t depth;
    int colourType;
  } cases[] = {
      {"grey 8", 1, plugInModeGrayScale, 8, PNG_COLOR_TYPE_GRAY},
      {"grey + alpha 8", 2, plugInModeGrayScale, 8, PNG_COLOR_TYPE_GRAY_ALPHA},
      {"RGB 8", 3, plugInModeRGBColor, 8, PNG_COLOR_TYPE_RGB},
      {"RGBA 8", 4, plugInModeRGBColor, 8, PNG_COLOR_TYPE_RGB_ALPHA},
      {"grey 16", 1, plugInModeGray16, 16, PNG_COLOR_TYPE_GRAY},
      {"grey + alpha 16", 2, plugInModeGray16, 16, PNG_COLOR_TYPE_GRAY_ALPHA},
      {"RGB 16", 3, plugInModeRGB48, 16, PNG_COLOR_TYPE_RGB},
      {"RGBA 16", 4, plugInModeRGB48, 16, PNG_COLOR_TYPE_RGB_ALPHA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    HostDocument doc = MakeBlocks(13, 7, c.planes, c.mode, c.depth, 11, 1);
    WriteOrFail(dir.file("out.png"), doc);
    RawPng raw = ReadRawPng(dir.file("out.png"));
    EXPECT_EQ(raw.colourType, c.colourType);
    EXPECT_EQ(raw.depth, c.depth);
    HostDocument back = ReadOrFail(dir.file("out.png"));
    ExpectSameShape(back, doc);
    EXPECT_EQ(back.samples, doc.samples);
    // An even number of planes here means grey or RGB with one alpha plane, so 2 and 4 planes give
    // one extra kind, 1 and 3 none.
    EXPECT_EQ(back.extraKinds.size(), size_t(c.planes % 2 == 0 ? 1 : 0));
  }
}

TEST(PngFiles, SixteenBitSamplesMapOntoTheHostScaleBothWays) {
  TempDir dir;
  // Both ends and the middle of the range, with neighbours that fall together on the host's scale:
  // 1 and 2 both become 1, 32767 and 32768 both 16384, 65533 and 65534 both 32767. The host's
  // value alone cannot tell which one the file held.
  const std::vector<uint32_t> fileValues = {0, 1, 2, 32767, 32768, 65533, 65534, 65535};
  RawPng raw;
  raw.width = uint32_t(fileValues.size());
  raw.height = 1;
  raw.depth = 16;
  raw.rows.assign(1, std::vector<uint8_t>());
  for (uint32_t v : fileValues) {
    raw.rows[0].push_back(uint8_t(v >> 8));
    raw.rows[0].push_back(uint8_t(v));
  }
  WriteRawPng(dir.file("in.png"), raw);
  HostDocument doc = ReadOrFail(dir.file("in.png"));
  ASSERT_EQ(doc.depth, 16);
  WriteOrFail(dir.file("out.png"), doc);
  RawPng written = ReadRawPng(dir.file("out.png"));
  ASSERT_EQ(written.rows.size(), 1u);
  for (size_t i = 0; i < fileValues.size(); i++) {
    SCOPED_TRACE(fileValues[i]);
    uint32_t host = SampleAt(doc, int32_t(i), 0, 0);
    // Scales 0..65535 to 0..32768. For 2 it is (65536 + 32767) / 65535 = 1. The largest product
    // plus 32767 still fits in 32 bits.
    EXPECT_EQ(host, (fileValues[i] * 32768 + 32767) / 65535);
    // A sample that comes back unchanged is the file's own.
    EXPECT_EQ(BigEndian16(written.rows[0], i), fileValues[i]);
  }
  // One the host changed is a file value that reads back as the host's.
  for (size_t i = 0; i < fileValues.size(); i++) {
    uint32_t was = (fileValues[i] * 32768 + 32767) / 65535;
    // Moves each sample by one step and stays within 0..32768: 0 becomes 1, full intensity 32768
    // becomes 32767. So no sample keeps the value it was read with.
    uint16_t host = uint16_t(was < 32768 ? was + 1 : was - 1);
    std::memcpy(doc.samples.data() + 2 * i, &host, 2);
  }
  WriteOrFail(dir.file("changed.png"), doc);
  written = ReadRawPng(dir.file("changed.png"));
  for (size_t i = 0; i < fileValues.size(); i++) {
    uint32_t host = SampleAt(doc, int32_t(i), 0, 0);
    SCOPED_TRACE(host);
    // Compared on the host's scale, because two file values can stand for the same host value and
    // either would do.
    EXPECT_EQ((BigEndian16(written.rows[0], i) * 32768 + 32767) / 65535, host) << "it reads back as the host's";
  }
}

TEST(PngFiles, PaletteLowBitAndKeyedImagesAreExpandedWithANote) {
  // The three parts of the second colour differ, so a swap of channels would show in the pixel
  // that is checked.
  std::vector<png_color> palette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 128}};
  struct Case {
    const char* what;
    RawPng raw;
    int16_t planes;
    // Traced for the 4-bit palette: 0x01 0x20 holds the indices 0, 1, 2 and a padding 0; pixel 1
    // has index 1, so 200, 100, 50 and the alpha 0 from the second entry. For 1-bit grey, 0x40 is
    // 0100 0000, so pixel 1 is set and reads as 255.
    std::vector<uint32_t> pixel1;  // the samples of the second pixel once read
    const char* note;
  } cases[] = {
      {"palette", {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}}, palette, {}, false, 0}, 3, {200, 100, 50},
       "a palette image, expanded to RGB (the output is RGB)"},
      {"4-bit palette with transparency",
       {3, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x20}}, palette, {255, 0, 77}, false, 0}, 4, {200, 100, 50, 0},
       "a palette image, expanded to RGB with an alpha plane"},
      {"1-bit grey", {3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0x40}}, {}, {}, false, 0}, 1, {255}, "1-bit samples"},
      {"grey with a transparent value", {3, 1, PNG_COLOR_TYPE_GRAY, 8, {{9, 77, 9}}, {}, {}, true, 9}, 2, {77, 255},
       "its transparent colour became an alpha plane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteRawPng(dir.file("in.png"), c.raw);
    std::vector<std::string> notes;
    HostDocument doc = ReadOrFail(dir.file("in.png"), &notes);
    ASSERT_EQ(doc.planes, c.planes);
    EXPECT_EQ(doc.depth, 8);
    for (int32_t p = 0; p < c.planes; p++) EXPECT_EQ(SampleAt(doc, 1, 0, p), c.pixel1[size_t(p)]) << "plane " << p;
    ASSERT_EQ(notes.size(), 1u);
    // A search with rfind from position 0 can match only at the start, so this asks whether the
    // note begins with the file's path.
    EXPECT_EQ(notes[0].rfind(dir.file("in.png") + ": ", 0), 0u) << notes[0];
    EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
    // What was read is what is written: never a palette again.
    WriteOrFail(dir.file("out.png"), doc);
    RawPng out = ReadRawPng(dir.file("out.png"));
    EXPECT_NE(out.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(out.depth, 8);
  }
}

TEST(PngFiles, TheCommandLineReportsAnExpandedPaletteAndWritesRgb) {
  testsupport::CliWorld world;
  RawPng raw{4, 3, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2, 0}, {1, 1, 2, 2}, {0, 0, 0, 1}},
             {{0, 0, 0}, {255, 255, 255}, {90, 90, 90}}, {}, false, 0};
  WriteRawPng(world.file("in.png"), raw);
  auto result = world.Run({"--levels", "128", world.file("in.png"), world.file("out.png")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Looks for the note within the text instead of comparing the whole, as this run is not quiet
  // and may print other lines too.
  EXPECT_NE(result.err.find("tessivar: " + world.file("in.png") + ": a palette image, expanded to RGB"),
            std::string::npos)
      << result.err;
  RawPng out = ReadRawPng(world.file("out.png"));
  EXPECT_EQ(out.colourType, PNG_COLOR_TYPE_RGB);
}

// A mask is no output: its note says how it was read and nothing of an output.
TEST(PngFiles, AFewBitMaskIsReadWithANoteThatSaysNothingOfTheOutput) {
  testsupport::CliWorld world;
  // Two pixels to a byte: the row is 15, 0, 0, 15 on the 4-bit scale.
  WriteRawPng(world.file("mask.png"), {4, 1, PNG_COLOR_TYPE_GRAY, 4, {{0xF0, 0x0F}}, {}, {}, false, 0});
  WriteOrFail(world.file("in.pgm"), MakeBlocks(4, 1, 1, plugInModeGrayScale, 8, 3));
  auto result = world.Run({"-q", "--levels", "128", "--mask", world.file("mask.png"), world.file("in.pgm"),
                           world.file("out.pgm")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The whole text is compared, so an added remark such as "the output is RGB", which the note on
  // a palette input carries, would fail here. It also shows that -q does not silence the note.
  EXPECT_EQ(result.err, "tessivar: " + world.file("mask.png") + ": 4-bit samples, read as 8-bit\n");
}

TEST(PngFiles, DamagedFilesAreRefusedWithOneLineNamingTheFile) {
  TempDir dir;
  HostDocument doc = MakeBlocks(64, 48, 3, plugInModeRGBColor, 8, 5, 1);
  WriteOrFail(dir.file("good.png"), doc);
  const std::string good = ReadFileBytes(dir.file("good.png"));
  // The damage below changes bytes 60 to 119 and cuts at byte 20, so the file must be well longer
  // than that.
  ASSERT_GT(good.size(), 200u);

  // Makes a copy of the good file with another size in its header. With the checksum put right the
  // refusal has to come from the size itself; without it, from the checksum.
  auto withSize = [&](uint32_t width, uint32_t height, bool fixCrc) {
    std::string f = good;
    PutBigEndian32(&f, kIhdrWidth, width);
    PutBigEndian32(&f, kIhdrHeight, height);
    if (fixCrc) FixChunkCrc(&f, kIhdrChunk);
    return f;
  };
  std::string badDepth = good;
  // PNG knows the depths 1, 2, 4, 8 and 16. The checksum is made right again so that only the
  // depth is at fault.
  badDepth[kIhdrDepth] = 3;
  FixChunkCrc(&badDepth, kIhdrChunk);
  std::string scrambled = good;
  // The XOR with a value other than zero changes every byte in the range, and the checksum is left
  // as it was, so the IDAT check has to fail.
  for (size_t i = 60; i < 120; i++) scrambled[i] = char(scrambled[i] ^ 0x5A);

  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"signature only", good.substr(0, 8), "cut short in its header"},
      {"cut in the header", good.substr(0, 20), "cut short in its header"},
      {"cut in the pixel data", good.substr(0, good.size() / 2), "cut short"},
      {"header checksum wrong", withSize(63, 48, false), "not a readable PNG file"},
      {"no columns", withSize(0, 48, true), "not a readable PNG file"},
      {"too wide for the host", withSize(40000, 48, true), "too large"},
      // Refused before the memory the header claims is asked for.
      {"far more pixels than the data holds", withSize(30000, 30000, true), "the pixel data is cut short"},
      {"a depth PNG does not have", badDepth, "not a readable PNG file"},
      {"damaged pixel data", scrambled, "the pixel data is damaged: IDAT: CRC error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The description doubles as the file name, so it must not contain a slash.
    std::string path = dir.file(std::string(c.what) + ".png");
    WriteFileBytes(path, c.bytes);
    HostDocument back;
    std::string error;
    EXPECT_FALSE(ReadImageFile(path, &back, &error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Every 16-bit value of a grey and alpha PNG outside the rectangle, and every
// alpha value inside it, comes back bit for bit.
TEST(PngFiles, SixteenBitSamplesTheFilterDoesNotChangeComeBackBitForBit) {
  testsupport::CliWorld world;
  RawPng in;
  in.width = 256;
  in.height = 256;
  in.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
  in.depth = 16;
  for (uint32_t y = 0; y < in.height; y++) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < in.width; x++) {
      // Each of the 65536 grey values occurs exactly once in the 256 by 256 pixels. The lowest bit
      // of alpha is set, so alpha differs from grey at even values, and a mix-up of the two would
      // show there.
      const uint16_t grey = uint16_t(y * 256 + x), alpha = uint16_t(grey | 1);
      row.insert(row.end(), {uint8_t(grey >> 8), uint8_t(grey), uint8_t(alpha >> 8), uint8_t(alpha)});
    }
    in.rows.push_back(row);
  }
  WriteRawPng(world.file("in.png"), in);
  testsupport::ProgramResult r =
      world.Run({"-q", "--levels", "100", "--rect", "0,0,8,256", world.file("in.png"), world.file("out.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  RawPng out = ReadRawPng(world.file("out.png"));
  ASSERT_EQ(out.rows.size(), in.rows.size());
  // Counted rather than asserted per sample, so that a fault gives one number and not thousands of
  // messages.
  size_t differing = 0;
  for (uint32_t y = 0; y < in.height; y++)
    for (uint32_t x = 0; x < in.width; x++) {
      // The rectangle runs over the full width and ends before row 8, so the row alone decides.
      // Inside it the grey may change, but alpha is still compared.
      const bool inside = y < 8;
      if (!inside && BigEndian16(out.rows[y], 2 * x) != BigEndian16(in.rows[y], 2 * x)) differing++;
      if (BigEndian16(out.rows[y], 2 * x + 1) != BigEndian16(in.rows[y], 2 * x + 1)) differing++;
    }
  EXPECT_EQ(differing, 0u);
}

// RGB rows of an odd width start part-way through a byte of the kept bits:
// every 16-bit value below the filtered first row comes back bit for bit.
TEST(PngFiles, SixteenBitRgbRowsOfOddWidthComeBackBitForBit) {
  testsupport::CliWorld world;
  RawPng in;
  // 255 pixels of 3 samples make 765 samples a row, which is 5 more than a multiple of 8.
  in.width = 255;
  in.height = 88;
  in.colourType = PNG_COLOR_TYPE_RGB;
  in.depth = 16;
  // Runs on from row to row, so the rows do not repeat one another.
  size_t i = 0;
  for (uint32_t y = 0; y < in.height; y++) {
    std::vector<uint8_t> row;
    for (uint32_t s = 0; s < in.width * 3; s++, i++) {
      // As 251 is odd, 65536 samples in a row take each 16-bit value once. The rows below the
      // first hold 87 * 765 = 66555 samples, so each value occurs there too.
      const uint16_t v = uint16_t((i * 251) & 0xFFFF);
      row.insert(row.end(), {uint8_t(v >> 8), uint8_t(v)});
    }
    in.rows.push_back(row);
  }
  WriteRawPng(world.file("in.png"), in);
  testsupport::ProgramResult r =
      world.Run({"-q", "--levels", "100", "--rect", "0,0,1,255", world.file("in.png"), world.file("out.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  RawPng out = ReadRawPng(world.file("out.png"));
  ASSERT_EQ(out.rows.size(), in.rows.size());
  size_t differing = 0;
  // Starts below row 0, the only one in the rectangle, and adds 1 for each row that differs
  // anywhere.
  for (uint32_t y = 1; y < in.height; y++) differing += out.rows[y] != in.rows[y];
  EXPECT_EQ(differing, 0u);
}
