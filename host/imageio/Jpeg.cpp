// JPEG files through libjpeg: greyscale, RGB and CMYK at 8 bits. CMYK files
// that carry an Adobe marker hold their samples inverted (255 for no ink), as
// the host does and as this writer stores them; those without hold ink
// amounts and are turned round on reading.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"
#include "host/imageio/MetadataPrivate.h"

namespace {

const char* const kExtensions[] = {".jpg", ".jpeg", nullptr};
// Close to the image with little lossy damage to the marks' sharp edges.
constexpr int kWriteQuality = 95;
constexpr int kJpegDepth = 8;

// libjpeg reports an error by a call that must not return: it jumps back to
// the setjmp of the call under way with its message kept here. Only plain
// data lives in the frames that such a jump leaves.
struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool cutShort;  // the file ended before the data did
};

[[noreturn]] void OnError(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegErrors*>(c->err);
  (*c->err->format_message)(c, e->message);
  longjmp(e->jump, 1);
}

// Warnings are passed over, except those that say the data ended early:
// libjpeg would fill the rest of the image with grey.
void OnMessage(j_common_ptr c, int level) {
  if (level >= 0 || (c->err->msg_code != JWRN_JPEG_EOF && c->err->msg_code != JWRN_HIT_MARKER)) return;
  reinterpret_cast<JpegErrors*>(c->err)->cutShort = c->err->msg_code == JWRN_JPEG_EOF;
  OnError(c);
}

void InitErrors(JpegErrors* e) {
  jpeg_std_error(&e->manager);
  e->manager.error_exit = OnError;
  e->manager.emit_message = OnMessage;
  e->message[0] = 0;
  e->cutShort = false;
}

// Coefficients of a many-scan file: two bytes a sample before subsampling, so
// a real photograph needs ten to twenty times its file's length; far more is
// a damaged header.
constexpr uint64_t kLeastCoefficientMemory = uint64_t(48) << 20;
constexpr uint64_t kCoefficientMemoryPerFileByte = 64;

uint64_t FileLength(FILE* f) {
  const off_t here = ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(f);
  fseeko(f, here, SEEK_SET);
  return end > 0 ? uint64_t(end) : 0;
}

struct Decompressor {
  jpeg_decompress_struct info;
  JpegErrors errors;
  bool created = false;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

// The metadata is read here, under the same jump: the saved markers live
// until the decompression ends.
bool ReadHeader(Decompressor* d, FILE* f, HostMetadata* metadata) {
  if (setjmp(d->errors.jump)) return false;
  jpeg_create_decompress(&d->info);
  d->created = true;
  jpeg_stdio_src(&d->info, f);
  JpegKeepMetadataMarkers(&d->info);
  jpeg_read_header(&d->info, TRUE);
  JpegReadMetadata(&d->info, metadata);
  return true;
}

// Rows are added as they are decoded (into room reserved, not yet touched),
// so data that ends early stops the read having cost only the rows it held.
bool ReadPixels(Decompressor* d, HostSamples* samples, size_t rowBytes) {
  if (setjmp(d->errors.jump)) return false;
  jpeg_start_decompress(&d->info);
  // One scan for the whole image: its data must last to the last rows. The
  // arithmetic decoder fills what is missing with zeros without a word, so a
  // marker met with rows still to come (beyond the rows the decoder may read
  // ahead) is a file cut short, told now rather than after a whole image of
  // nothing.
  const bool oneScan = !jpeg_has_multiple_scans(&d->info);
  const JDIMENSION readAhead = JDIMENSION(2 * d->info.max_v_samp_factor * DCTSIZE);
  while (d->info.output_scanline < d->info.output_height) {
    samples->resize(samples->size() + rowBytes);
    JSAMPROW row = samples->data() + samples->size() - rowBytes;
    jpeg_read_scanlines(&d->info, &row, 1);
    if (oneScan && d->info.unread_marker != 0 && d->info.output_scanline + readAhead < d->info.output_height) {
      d->errors.cutShort = true;
      return false;
    }
    ReportImageRows(d->info.output_scanline, d->info.output_height);
  }
  jpeg_finish_decompress(&d->info);
  return true;
}

bool Read(FILE* f, HostDocument* doc, std::vector<std::string>*, std::string* error) {
  Decompressor d{};
  d.info.err = &d.errors.manager;
  InitErrors(&d.errors);
  if (!ReadHeader(&d, f, &doc->metadata)) {
    *error = d.errors.cutShort ? std::string("the file is cut short in its header")
                               : std::string("not a readable JPEG file: ") + d.errors.message;
    return false;
  }
  jpeg_decompress_struct& info = d.info;
  if (info.data_precision != kJpegDepth) {
    *error = std::to_string(info.data_precision) + "-bit JPEG files are not supported (use 8 bits)";
    return false;
  }
  int16_t planes, mode;
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      planes = 1;
      mode = plugInModeGrayScale;
      break;
    case JCS_RGB:
    case JCS_YCbCr:
      info.out_color_space = JCS_RGB;
      planes = 3;
      mode = plugInModeRGBColor;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      planes = 4;
      mode = plugInModeCMYKColor;
      break;
    default:
      *error = "the JPEG file's colour space is not supported (use greyscale, RGB or CMYK)";
      return false;
  }
  if (info.image_width > JDIMENSION(kHostMaxDimension) || info.image_height > JDIMENSION(kHostMaxDimension)) {
    *error = std::to_string(info.image_width) + " x " + std::to_string(info.image_height) +
             " pixels is too large (at most " + std::to_string(kHostMaxDimension) + " on a side)";
    return false;
  }
  bool shaped = HostShapeDocument(doc, int32_t(info.image_width), int32_t(info.image_height), planes, mode, kJpegDepth);
  try {
    if (shaped) doc->samples.reserve(HostRowBytes(doc) * size_t(doc->height));
  } catch (const std::bad_alloc&) {
    shaped = false;
  }
  if (!shaped) {
    *error = "not enough memory for " + std::to_string(info.image_width) + " x " +
             std::to_string(info.image_height) + " pixels";
    return false;
  }
  // A file of several scans (progressive, say) is held whole as coefficients
  // before its first row comes out: that memory is bounded by what a file of
  // this length can plausibly hold, so a small damaged file claiming a huge
  // image is refused instead of costing gigabytes.
  const uint64_t fileBytes = FileLength(f);
  const uint64_t bound = std::max<uint64_t>(kLeastCoefficientMemory, fileBytes * kCoefficientMemoryPerFileByte);
  if (jpeg_has_multiple_scans(&info)) info.mem->max_memory_to_use = long(std::min<uint64_t>(bound, LONG_MAX));
  if (!ReadPixels(&d, &doc->samples, HostRowBytes(doc))) {
    if (d.errors.manager.msg_code == JERR_NO_BACKING_STORE) {
      *error = "the pixel data is damaged: " + std::to_string(info.image_width) + " x " +
               std::to_string(info.image_height) + " pixels in several scans need more memory than a file of " +
               std::to_string(fileBytes) + " bytes can hold";
      return false;
    }
    *error = d.errors.cutShort ? std::string("the pixel data is cut short")
                               : std::string("the pixel data is damaged: ") + d.errors.message;
    return false;
  }
  if (planes == 4 && !info.saw_Adobe_marker)
    for (uint8_t& s : doc->samples) s = uint8_t(255 - s);
  return true;
}

bool Recognise(const uint8_t* head, size_t count) {
  return count >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool CanWrite(const HostDocument& doc, const std::string&, std::string* error) {
  if (doc.depth != kJpegDepth) {
    *error = "JPEG files hold 8 bits per sample, not " + std::to_string(doc.depth);
    return false;
  }
  ImageColour colour = ColourOf(doc);
  bool fits = (colour == kColourGrey || colour == kColourRGB || colour == kColourCMYK) && ExtraPlanes(doc) == 0;
  if (!fits) {
    *error = "a JPEG file holds greyscale, RGB or CMYK without extra planes, and this image is " +
             DescribeDocument(doc);
    return false;
  }
  return true;
}

struct Compressor {
  jpeg_compress_struct info;
  JpegErrors errors;
  bool created = false;
  ~Compressor() {
    if (created) jpeg_destroy_compress(&info);
  }
};

bool WritePixels(Compressor* c, FILE* f, const HostDocument& doc, int quality) {
  if (setjmp(c->errors.jump)) return false;
  jpeg_create_compress(&c->info);
  c->created = true;
  jpeg_stdio_dest(&c->info, f);
  c->info.image_width = JDIMENSION(doc.width);
  c->info.image_height = JDIMENSION(doc.height);
  c->info.input_components = doc.planes;
  c->info.in_color_space = doc.planes == 1 ? JCS_GRAYSCALE : doc.planes == 3 ? JCS_RGB : JCS_CMYK;
  // For CMYK the defaults write the Adobe marker that says the samples are inverted.
  jpeg_set_defaults(&c->info);
  jpeg_set_quality(&c->info, quality, TRUE);
  JpegSetDensity(&c->info, doc.metadata);
  jpeg_start_compress(&c->info, TRUE);
  JpegWriteMetadataMarkers(&c->info, doc);
  const size_t rowBytes = HostRowBytes(&doc);
  while (c->info.next_scanline < c->info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(doc.samples.data()) + size_t(c->info.next_scanline) * rowBytes;
    jpeg_write_scanlines(&c->info, &row, 1);
    ReportImageRows(c->info.next_scanline, c->info.image_height);
  }
  jpeg_finish_compress(&c->info);
  return true;
}

bool Write(FILE* f, const HostDocument& doc, const ImageWriteSpec& wanted, std::string* error) {
  Compressor c{};
  c.info.err = &c.errors.manager;
  InitErrors(&c.errors);
  if (!WritePixels(&c, f, doc, wanted.quality > 0 ? wanted.quality : kWriteQuality)) {
    *error = std::string("writing failed: ") + c.errors.message;
    return false;
  }
  return true;
}

}  // namespace

const ImageCodec kJpegCodec = {"JPEG", kExtensions, Recognise, Read, CanWrite, Write};
