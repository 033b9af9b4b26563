// PNG files through libpng: greyscale, greyscale with alpha, RGB and RGBA at
// 8 and 16 bits. Palette images, images of 1, 2 or 4 bits and images with a
// transparent colour are expanded on reading, and the user is told.
#include <png.h>
#include <sys/types.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"
#include "host/imageio/MetadataPrivate.h"

namespace {

const char* const kExtensions[] = {".png", nullptr};
constexpr uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
// Deflate turns one byte of compressed data into at most this many bytes, so
// a file whose remaining bytes cannot hold the pixels is cut short.
constexpr uint64_t kMostDeflateExpansion = 1032;

// libpng reports an error by jumping back to the setjmp of the call under
// way; the message it gave is kept here. Only plain data lives in the frames
// that such a jump leaves.
struct PngMessage {
  char text[256];
  bool cutShort;  // the file ended before libpng had what it needed
};

void OnError(png_structp png, png_const_charp message) {
  auto* m = static_cast<PngMessage*>(png_get_error_ptr(png));
  std::snprintf(m->text, sizeof m->text, "%s", message);
  png_longjmp(png, 1);
}

void ReadData(png_structp png, png_bytep data, size_t length) {
  FILE* f = static_cast<FILE*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, f) == length) return;
  if (!ferror(f)) static_cast<PngMessage*>(png_get_error_ptr(png))->cutShort = true;
  png_error(png, ferror(f) ? "reading failed" : "the file is cut short");
}

void OnWarning(png_structp, png_const_charp) {}

// What the reader learnt from the header, after the expansions were set.
struct PngLayout {
  uint32_t width;
  uint32_t height;
  int channels;
  int depth;
  int fileColourType;
  int fileDepth;
  bool transparentColour;  // a tRNS chunk, turned into an alpha plane
  size_t fileRowBytes;     // a row as the file holds it, before expansion
  size_t rowBytes;         // a row as it is read
};

bool ReadLayout(png_structp png, png_infop info, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->fileColourType = png_get_color_type(png, info);
  layout->fileDepth = png_get_bit_depth(png, info);
  layout->fileRowBytes = png_get_rowbytes(png, info);
  layout->transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (layout->fileColourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (layout->fileColourType == PNG_COLOR_TYPE_GRAY && layout->fileDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (layout->transparentColour) png_set_tRNS_to_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->channels = png_get_channels(png, info);
  layout->depth = png_get_bit_depth(png, info);
  layout->rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Rows as libpng finds them, pass by pass for an interlaced image: the
// rows hook hears of every row of every pass.
struct RowsRead {
  int64_t height = 0;
  int64_t passes = 1;
};
RowsRead gRowsRead;

void OnRowRead(png_structp, png_uint_32 row, int pass) {
  ReportImageRows(int64_t(pass) * gRowsRead.height + row, gRowsRead.passes * gRowsRead.height);
}

bool ReadPixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  gRowsRead.height = png_get_image_height(png, info);
  gRowsRead.passes = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? 7 : 1;
  png_set_read_status_fn(png, OnRowRead);
  png_read_image(png, rows);
  return true;
}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Bytes from the current position to the end; -1 when the file cannot tell.
int64_t BytesLeft(FILE* f) {
  off_t here = ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(f);
  if (fseeko(f, here, SEEK_SET) != 0 || end < here) return -1;
  return int64_t(end - here);
}

std::string Expanded(const PngLayout& l) {
  if (l.fileColourType == PNG_COLOR_TYPE_PALETTE)
    return l.transparentColour
               ? "a palette image, expanded to RGB with an alpha plane from its transparency (the output is RGBA)"
               : "a palette image, expanded to RGB (the output is RGB)";
  std::string note;
  if (l.fileDepth < 8) note = std::to_string(l.fileDepth) + "-bit samples, read as 8-bit (the output is 8-bit)";
  if (l.transparentColour)
    note += std::string(note.empty() ? "" : "; ") + "its transparent colour became an alpha plane";
  return note;
}

bool Read(FILE* f, HostDocument* doc, std::vector<std::string>* notes, std::string* error) {
  PngMessage message{};
  ReadStructs s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) {
    *error = "not enough memory to read it";
    return false;
  }
  png_set_read_fn(s.png, f, ReadData);
  PngLayout layout{};
  if (!ReadLayout(s.png, s.info, &layout)) {
    *error = message.cutShort ? std::string("the file is cut short in its header")
                              : std::string("not a readable PNG file: ") + message.text;
    return false;
  }
  PngReadMetadata(s.png, s.info, &doc->metadata);
  if (layout.width > uint32_t(kHostMaxDimension) || layout.height > uint32_t(kHostMaxDimension)) {
    *error = std::to_string(layout.width) + " x " + std::to_string(layout.height) + " pixels is too large (at most " +
             std::to_string(kHostMaxDimension) + " on a side)";
    return false;
  }
  int64_t left = BytesLeft(f);
  if (left >= 0 && uint64_t(left) * kMostDeflateExpansion < uint64_t(layout.fileRowBytes + 1) * layout.height) {
    *error = "the pixel data is cut short";
    return false;
  }

  static const int16_t kModes[2][4] = {{plugInModeGrayScale, plugInModeGrayScale, plugInModeRGBColor,
                                        plugInModeRGBColor},
                                       {plugInModeGray16, plugInModeGray16, plugInModeRGB48, plugInModeRGB48}};
  const bool deep = layout.depth == 16;
  const size_t hostRowBytes = size_t(layout.width) * size_t(layout.channels) * (deep ? 2 : 1);
  if (layout.channels < 1 || layout.channels > 4 || (layout.depth != 8 && !deep) || layout.rowBytes != hostRowBytes) {
    *error = "the PNG file's layout is not supported";
    return false;
  }
  if (!HostInitDocument(doc, int32_t(layout.width), int32_t(layout.height), int16_t(layout.channels),
                        kModes[deep][layout.channels - 1], deep ? 16 : 8)) {
    *error = "not enough memory for " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
             " pixels";
    return false;
  }
  std::vector<png_bytep> rows(layout.height);
  for (uint32_t y = 0; y < layout.height; y++) rows[y] = doc->samples.data() + size_t(y) * layout.rowBytes;
  if (!ReadPixels(s.png, s.info, rows.data())) {
    *error = message.cutShort ? std::string("the pixel data is cut short")
                              : std::string("the pixel data is damaged: ") + message.text;
    return false;
  }
  // 16-bit samples arrive big-endian on 0..65535, where they lay in the file.
  if (deep) {
    // A row at a time through a copy of the file's samples, so the host's
    // can be written where they lay.
    std::vector<uint8_t> fileRow(layout.rowBytes);
    uint8_t* p = doc->samples.data();
    for (uint32_t y = 0; y < layout.height; y++) {
      uint8_t* row = p + size_t(y) * layout.rowBytes;
      std::memcpy(fileRow.data(), row, layout.rowBytes);
      HostSamplesFromFile16Kept(fileRow.data(), layout.rowBytes / 2, doc, size_t(y) * layout.rowBytes / 2, row);
    }
  }
  if (layout.channels == 2 || layout.channels == 4) doc->extraKinds = {kHostExtraAlpha};
  std::string note = Expanded(layout);
  if (!note.empty()) notes->push_back(note);
  return true;
}

bool Recognise(const uint8_t* head, size_t count) {
  return count >= sizeof kSignature && std::memcmp(head, kSignature, sizeof kSignature) == 0;
}

bool CanWrite(const HostDocument& doc, const std::string&, std::string* error) {
  if (doc.depth != 8 && doc.depth != 16) {
    *error = "PNG files hold 8 or 16 bits per sample, not " + std::to_string(doc.depth);
    return false;
  }
  ImageColour colour = ColourOf(doc);
  bool fits = (colour == kColourGrey || colour == kColourRGB) && (ExtraPlanes(doc) == 0 || HasOnlyAlpha(doc));
  if (!fits) {
    *error = "a PNG file holds greyscale or RGB with at most an alpha plane, and this image is " +
             DescribeDocument(doc);
    return false;
  }
  return true;
}

struct WriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Puts one document row into the file's form: 16-bit samples big-endian on 0..65535.
void FileRow(const HostDocument& doc, int32_t y, uint8_t* row) {
  const size_t bytes = HostRowBytes(&doc);
  const uint8_t* src = doc.samples.data() + size_t(y) * bytes;
  if (doc.depth == 8) {
    std::memcpy(row, src, bytes);
    return;
  }
  FileSamplesFromHost16Kept(src, bytes / 2, doc, size_t(y) * bytes / 2, row);
}

bool WritePixels(png_structp png, png_infop info, const HostDocument& doc, uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  static const int kColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                     PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, png_uint_32(doc.width), png_uint_32(doc.height), doc.depth, kColourTypes[doc.planes - 1],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  PngWriteMetadata(png, info, doc);
  png_write_info(png, info);
  for (int32_t y = 0; y < doc.height; y++) {
    FileRow(doc, y, row);
    png_write_row(png, row);
    ReportImageRows(y + 1, doc.height);
  }
  png_write_end(png, info);
  return true;
}

bool Write(FILE* f, const HostDocument& doc, const ImageWriteSpec&, std::string* error) {
  PngMessage message{};
  WriteStructs s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) {
    *error = "not enough memory to write it";
    return false;
  }
  std::vector<uint8_t> row(HostRowBytes(&doc));
  png_init_io(s.png, f);
  if (!WritePixels(s.png, s.info, doc, row.data())) {
    *error = std::string("writing failed: ") + message.text;
    return false;
  }
  return true;
}

}  // namespace

const ImageCodec kPngCodec = {"PNG", kExtensions, Recognise, Read, CanWrite, Write};
