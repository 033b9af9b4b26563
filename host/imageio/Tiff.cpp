// TIFF files through libtiff: greyscale, RGB, CMYK, CIELab and ICC Lab at 8
// and 16 bits, greyscale and RGB as 32-bit floats, extra samples as extra
// planes, and a file with more samples than its colour model and no
// extra-sample tag as multichannel. Strips or tiles, contiguous or separate
// planes, any compression libtiff reads; a lossless compression is kept.
#include <sys/types.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"
#include "host/imageio/MetadataPrivate.h"

namespace {

const char* const kExtensions[] = {".tif", ".tiff", nullptr};
// More samples than this per pixel is damage, not an image.
constexpr uint32_t kMostSamples = 64;
// What an output gets when the input's compression is lossy or unknown.
constexpr uint16_t kDefaultCompression = COMPRESSION_LZW;
// Beyond this a classic TIFF's 32-bit offsets no longer reach.
constexpr uint64_t kLargestClassicTiff = uint64_t(3) << 30;
constexpr uint32_t kFileFull16 = 65535;

// libtiff reports through handlers; its first error says what went wrong.
struct TiffMessages {
  std::string first;
};

// The name libtiff gives the file in its messages, which the host's own
// message already names.
constexpr char kClientName[] = "TIFF";

int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* m = static_cast<TiffMessages*>(user);
  if (m->first.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    m->first = text;
    const std::string prefix = std::string(kClientName) + ": ";
    if (m->first.rfind(prefix, 0) == 0) m->first.erase(0, prefix.size());
    // libtiff breaks some of its messages into lines; ours are one line.
    for (char& c : m->first)
      if (c == '\n' || c == '\r') c = ' ';
  }
  return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff reads and writes through the host's FILE. The stream's position
// and end are kept here, so that a seek to where the stream already is (as
// libtiff does before every strip it appends) costs nothing: no flush of the
// buffer, no system call.
//
// Bytes from a span of memory that stays put while it is written (the
// document's rows, written as raw strips) are not copied into the stdio
// buffer one strip at a time: those that continue the last ones in memory
// and in the file are held back and written in one piece, which stdio
// writes straight from memory (up to a piece at a time).
constexpr size_t kHeldPiece = size_t(16) << 20;

struct TiffStream {
  FILE* file;
  off_t position;  // where libtiff is: past any bytes held back
  off_t end;
  const uint8_t* steadyBegin = nullptr;
  const uint8_t* steadyEnd = nullptr;
  const uint8_t* held = nullptr;
  size_t heldBytes = 0;
};
TiffStream* Stream(thandle_t h) { return static_cast<TiffStream*>(h); }
bool WriteHeld(TiffStream* s) {
  const size_t n = s->heldBytes;
  s->heldBytes = 0;
  return n == 0 || std::fwrite(s->held, 1, n, s->file) == n;
}
tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t n) {
  TiffStream* s = Stream(h);
  if (!WriteHeld(s)) return 0;
  size_t got = std::fread(buffer, 1, size_t(n), s->file);
  s->position += off_t(got);
  return tmsize_t(got);
}
tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t n) {
  TiffStream* s = Stream(h);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t put = size_t(n);
  const uintptr_t at = uintptr_t(bytes);
  const bool steady = s->steadyBegin && at >= uintptr_t(s->steadyBegin) && at + put <= uintptr_t(s->steadyEnd);
  if (steady && s->heldBytes && bytes == s->held + s->heldBytes) {
    s->heldBytes += put;
    // In pieces, so that the progress reported follows the bytes written.
    if (s->heldBytes >= kHeldPiece && !WriteHeld(s)) put = 0;
  } else if (!WriteHeld(s)) {
    put = 0;
  } else if (steady) {
    s->held = bytes;
    s->heldBytes = put;
  } else {
    put = std::fwrite(buffer, 1, size_t(n), s->file);
  }
  s->position += off_t(put);
  if (s->position > s->end) s->end = s->position;
  return tmsize_t(put);
}
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  TiffStream* s = Stream(h);
  off_t target;
  switch (whence) {
    case SEEK_SET: target = off_t(offset); break;
    case SEEK_CUR: target = s->position + off_t(offset); break;
    case SEEK_END: target = s->end + off_t(offset); break;
    default: return toff_t(-1);
  }
  if (target < 0) return toff_t(-1);
  if (target != s->position) {
    if (!WriteHeld(s) || fseeko(s->file, target, SEEK_SET) != 0) return toff_t(-1);
    s->position = target;
  }
  return toff_t(target);
}
int CloseProc(thandle_t h) { return WriteHeld(Stream(h)) ? 0 : -1; }
toff_t SizeProc(thandle_t h) { return toff_t(Stream(h)->end); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

struct TiffFile {
  TIFF* tif = nullptr;
  TiffMessages messages;
  TiffStream stream{};
  ~TiffFile() {
    if (tif) TIFFClose(tif);
  }
  bool Open(FILE* f, const char* mode) {
    // The stream starts where the file is, and ends where it ends.
    stream.file = f;
    stream.position = ftello(f);
    if (stream.position < 0 || fseeko(f, 0, SEEK_END) != 0) return false;
    stream.end = ftello(f);
    if (stream.end < 0 || fseeko(f, stream.position, SEEK_SET) != 0) return false;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &messages);
    tif = TIFFClientOpenExt(kClientName, mode, thandle_t(&stream), ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                            MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif != nullptr;
  }
  std::string Why(const char* fallback) const { return messages.first.empty() ? fallback : messages.first; }
  // n bytes from offset, past libtiff, in one read where the stream allows.
  bool ReadAt(uint64_t offset, void* into, size_t n) {
    if (off_t(offset) != stream.position) {
      if (fseeko(stream.file, off_t(offset), SEEK_SET) != 0) return false;
      stream.position = off_t(offset);
    }
    const size_t got = std::fread(into, 1, n, stream.file);
    stream.position += off_t(got);
    return got == n;
  }
};

// How the file's samples turn into the host's and back.
struct SampleRules {
  int16_t colourPlanes;
  bool minIsWhite;  // greyscale with 0 as white
  bool cmyk;        // 8-bit ink amounts turn round: the host holds 255 for no ink there
  bool cieLab;      // a and b signed, centred at 0
  bool multichannel;
};

bool IsLosslessCompression(uint16_t c) {
  switch (c) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
      return true;
    default:
      return false;
  }
}

bool TakesPredictor(uint16_t c) {
  return c == COMPRESSION_LZW || c == COMPRESSION_ADOBE_DEFLATE || c == COMPRESSION_DEFLATE ||
         c == COMPRESSION_LZMA || c == COMPRESSION_ZSTD;
}

// What turns round between the file and the host is one XOR per sample:
// inverting an n-bit sample (min-is-white greyscale, 8-bit CMYK ink) is XOR
// with all ones, and moving Lab's signed a and b to the host's centred ones
// is XOR with the top bit. The masks of one row, sample by sample, so that
// a row is turned with one pass and no test per sample.
template <typename Sample>
std::vector<Sample> RowMasks(const HostDocument& doc, const SampleRules& r) {
  const size_t planes = size_t(doc.planes);
  const Sample all = Sample(~Sample(0)), top = Sample(Sample(1) << (8 * sizeof(Sample) - 1));
  std::vector<Sample> pixel(planes, 0);
  for (size_t p = 0; p < planes && !r.multichannel; p++) {
    if (p >= size_t(r.colourPlanes)) break;
    // 16-bit CMYK keeps the file's ink amounts: the host holds 0 for no ink.
    if (r.minIsWhite || (r.cmyk && sizeof(Sample) == 1)) pixel[p] = all;
    else if (r.cieLab && p > 0) pixel[p] = top;
  }
  std::vector<Sample> row(size_t(doc.width) * planes);
  for (size_t i = 0; i < row.size(); i++) row[i] = pixel[i % planes];
  return row;
}

template <typename Sample>
bool AnyMask(const std::vector<Sample>& masks) {
  for (Sample m : masks)
    if (m) return true;
  return false;
}

// The colour samples a min-is-white float file holds as 1 - v.
std::vector<bool> FloatInverted(const HostDocument& doc, const SampleRules& r) {
  std::vector<bool> inverted(size_t(doc.planes), false);
  for (size_t p = 0; p < inverted.size() && p < size_t(r.colourPlanes); p++)
    inverted[p] = !r.multichannel && r.minIsWhite;
  return inverted;
}

void InvertFloats(uint8_t* row, size_t width, const std::vector<bool>& inverted) {
  const size_t planes = inverted.size();
  for (size_t x = 0; x < width; x++)
    for (size_t p = 0; p < planes; p++) {
      if (!inverted[p]) continue;
      float v;
      std::memcpy(&v, row + 4 * (x * planes + p), 4);
      v = 1.0f - v;
      std::memcpy(row + 4 * (x * planes + p), &v, 4);
    }
}

// Turns the file's samples, as libtiff hands them in the machine's byte
// order, into the host's, in place.
void ToHost(HostDocument* doc, const SampleRules& r) {
  const size_t rowBytes = HostRowBytes(doc);
  const size_t rowSamples = size_t(doc->width) * size_t(doc->planes);
  uint8_t* s = doc->samples.data();
  if (doc->depth == 8) {
    const std::vector<uint8_t> masks = RowMasks<uint8_t>(*doc, r);
    if (!AnyMask(masks)) return;
    for (int32_t y = 0; y < doc->height; y++) {
      uint8_t* row = s + size_t(y) * rowBytes;
      for (size_t i = 0; i < rowSamples; i++) row[i] ^= masks[i];
    }
  } else if (doc->depth == 16) {
    const std::vector<uint16_t> masks = RowMasks<uint16_t>(*doc, r);
    std::vector<uint8_t> fileRow(rowBytes);
    for (int32_t y = 0; y < doc->height; y++) {
      uint8_t* at = s + size_t(y) * rowBytes;
      // Turned and big-endian, the form the run-level mapping takes.
      for (size_t i = 0; i < rowSamples; i++) {
        uint16_t v;
        std::memcpy(&v, at + 2 * i, 2);
        v = uint16_t(v ^ masks[i]);
        fileRow[2 * i] = uint8_t(v >> 8);
        fileRow[2 * i + 1] = uint8_t(v);
      }
      HostSamplesFromFile16Kept(fileRow.data(), rowSamples, doc, size_t(y) * rowSamples, at);
    }
  } else {
    const std::vector<bool> inverted = FloatInverted(*doc, r);
    if (std::find(inverted.begin(), inverted.end(), true) == inverted.end()) return;
    for (int32_t y = 0; y < doc->height; y++) InvertFloats(s + size_t(y) * rowBytes, size_t(doc->width), inverted);
  }
}

// Turns the document's rows into the file's form, the way back from ToHost;
// made once for a write, so its masks are worked out once.
class FileRows {
 public:
  FileRows(const HostDocument& doc, const SampleRules& r)
      : doc_(doc), masks8_(doc.depth == 8 ? RowMasks<uint8_t>(doc, r) : std::vector<uint8_t>()),
        masks16_(doc.depth == 16 ? RowMasks<uint16_t>(doc, r) : std::vector<uint16_t>()),
        inverted_(FloatInverted(doc, r)), any8_(AnyMask(masks8_)),
        anyFloat_(std::find(inverted_.begin(), inverted_.end(), true) != inverted_.end()),
        rowSamples_(size_t(doc.width) * size_t(doc.planes)) {}

  // True when the document's rows are the file's bytes as they stand.
  bool Unchanged() const { return doc_.depth == 8 ? !any8_ : doc_.depth != 16 && !anyFloat_; }

  // Row y of the document in the file's form, in row (HostRowBytes long).
  void Fill(int32_t y, uint8_t* row) const {
    const size_t rowBytes = HostRowBytes(&doc_);
    const uint8_t* from = doc_.samples.data() + size_t(y) * rowBytes;
    if (doc_.depth == 8) {
      if (!any8_) {
        std::memcpy(row, from, rowBytes);
        return;
      }
      for (size_t i = 0; i < rowSamples_; i++) row[i] = uint8_t(from[i] ^ masks8_[i]);
    } else if (doc_.depth == 16) {
      // Big-endian from the run-level mapping, then turned in the machine's order.
      FileSamplesFromHost16Kept(from, rowSamples_, doc_, size_t(y) * rowSamples_, row);
      for (size_t i = 0; i < rowSamples_; i++) {
        const uint16_t v = uint16_t(((uint16_t(row[2 * i]) << 8) | row[2 * i + 1]) ^ masks16_[i]);
        std::memcpy(row + 2 * i, &v, 2);
      }
    } else {
      std::memcpy(row, from, rowBytes);
      if (anyFloat_) InvertFloats(row, size_t(doc_.width), inverted_);
    }
  }

 private:
  const HostDocument& doc_;
  const std::vector<uint8_t> masks8_;
  const std::vector<uint16_t> masks16_;
  const std::vector<bool> inverted_;
  const bool any8_;
  const bool anyFloat_;
  const size_t rowSamples_;
};

// The file's pixel layout, for copying strips and tiles into the document.
struct PixelLayout {
  uint32_t width;
  uint32_t height;
  uint32_t samples;
  size_t sampleBytes;
  bool separate;  // one plane after another rather than interleaved
};

// Copies a block of rows × cols pixels (of one plane when plane >= 0, else of
// all) from a packed buffer into the document at (x0, y0).
void PlaceBlock(const PixelLayout& l, const uint8_t* block, uint32_t blockWidth, uint32_t x0, uint32_t y0,
                uint32_t cols, uint32_t rows, int plane, HostDocument* doc) {
  const size_t pixelBytes = l.samples * l.sampleBytes;
  const size_t docRow = HostRowBytes(doc);
  for (uint32_t y = 0; y < rows; y++) {
    uint8_t* dest = doc->samples.data() + size_t(y0 + y) * docRow + size_t(x0) * pixelBytes;
    if (plane < 0) {
      std::memcpy(dest, block + size_t(y) * blockWidth * pixelBytes, size_t(cols) * pixelBytes);
      continue;
    }
    const uint8_t* src = block + size_t(y) * blockWidth * l.sampleBytes;
    for (uint32_t x = 0; x < cols; x++)
      std::memcpy(dest + x * pixelBytes + size_t(plane) * l.sampleBytes, src + x * l.sampleBytes, l.sampleBytes);
  }
}

// A file cut short (or damaged in its strip or tile table) is told before
// the memory its header claims is asked for: every strip and tile must lie
// inside the file.
bool PixelDataFitsTheFile(TiffFile* t, FILE* f, std::string* error) {
  const off_t here = ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return true;  // left to the reads
  const off_t end = ftello(f);
  if (fseeko(f, here, SEEK_SET) != 0 || end < 0) return true;
  const uint64_t fileSize = uint64_t(end);
  const uint32_t count = TIFFIsTiled(t->tif) ? TIFFNumberOfTiles(t->tif) : TIFFNumberOfStrips(t->tif);
  for (uint32_t i = 0; i < count; i++) {
    int err = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(t->tif, i, &err);
    const uint64_t bytes = err ? 0 : TIFFGetStrileByteCountWithErr(t->tif, i, &err);
    if (err || offset > fileSize || bytes > fileSize - offset) {
      *error = "the pixel data is damaged or cut short: part " + std::to_string(i + 1) + " of " +
               std::to_string(count) + " lies beyond the end of the file";
      return false;
    }
  }
  return true;
}

// Tile sides are multiples of 16; small images are often stored in tiles of
// a few hundred pixels.
constexpr uint32_t kTileAlignment = 16;
constexpr uint32_t kLargestSmallImageTile = 1024;

uint32_t LargestTileSide(uint32_t imageSide) {
  uint32_t rounded = (imageSide + kTileAlignment - 1) / kTileAlignment * kTileAlignment;
  return std::max(rounded, kLargestSmallImageTile);
}

// A block buffer that is not cleared: every byte of it is decoded into before
// it is read, and the pages a damaged file never reaches cost nothing.
std::unique_ptr<uint8_t[]> UnclearedBlock(size_t bytes) { return std::unique_ptr<uint8_t[]>(new uint8_t[bytes]); }

bool ReadTiles(TiffFile* t, const PixelLayout& l, HostDocument* doc, std::string* error) {
  uint32_t tileWidth = 0, tileHeight = 0;
  TIFFGetField(t->tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(t->tif, TIFFTAG_TILELENGTH, &tileHeight);
  tmsize_t tileBytes = TIFFTileSize(t->tif);
  if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0) {
    *error = "the tile layout is damaged: " + t->Why("no tile size");
    return false;
  }
  // A tile is never larger than the image needs, so a damaged tile size
  // cannot ask for a block far beyond the image's own.
  if (tileWidth > LargestTileSide(l.width) || tileHeight > LargestTileSide(l.height)) {
    *error = "the tile layout is damaged: tiles of " + std::to_string(tileWidth) + " x " +
             std::to_string(tileHeight) + " pixels for an image of " + std::to_string(l.width) + " x " +
             std::to_string(l.height);
    return false;
  }
  std::unique_ptr<uint8_t[]> tile = UnclearedBlock(static_cast<size_t>(tileBytes));
  const int planes = l.separate ? int(l.samples) : 1;
  for (int p = 0; p < planes; p++)
    for (uint32_t y = 0; y < l.height; y += tileHeight)
      for (uint32_t x = 0; x < l.width; x += tileWidth) {
        uint32_t index = TIFFComputeTile(t->tif, x, y, 0, uint16_t(p));
        if (TIFFReadEncodedTile(t->tif, index, tile.get(), tileBytes) != tileBytes) {
          *error = "the pixel data is damaged or cut short: " + t->Why("a tile cannot be read");
          return false;
        }
        uint32_t cols = std::min(tileWidth, l.width - x), rows = std::min(tileHeight, l.height - y);
        PlaceBlock(l, tile.get(), tileWidth, x, y, cols, rows, l.separate ? p : -1, doc);
        ReportImageRows(int64_t(p) * l.height + y + rows, int64_t(planes) * l.height);
      }
  return true;
}

uint32_t RowsPerStrip(TiffFile* t, const PixelLayout& l) {
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(t->tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  return rowsPerStrip == 0 || rowsPerStrip > l.height ? l.height : rowsPerStrip;
}

// Large pieces of the contiguous strips below: whole rows, and progress
// reported after each.
constexpr size_t kContiguousPiece = size_t(16) << 20;

// Uncompressed interleaved strips that follow one another in the file, each
// exactly as long as its rows, hold the document's bytes as they stand where
// libtiff would neither reverse bits nor swap bytes: they are read straight
// into the document in large pieces, without the stdio buffer's copy of
// every byte. False, with nothing read, where they are not such strips.
bool StripsAreTheDocumentsBytes(TiffFile* t, const PixelLayout& l, uint32_t rowsPerStrip, uint64_t* start) {
  uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(t->tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(t->tif, TIFFTAG_FILLORDER, &fillOrder);
  if (compression != COMPRESSION_NONE || fillOrder != FILLORDER_MSB2LSB || l.separate) return false;
  if (l.sampleBytes > 1 && TIFFIsByteSwapped(t->tif)) return false;
  const uint64_t rowBytes = uint64_t(l.width) * l.samples * l.sampleBytes;
  const uint32_t count = TIFFNumberOfStrips(t->tif);
  if (count != (l.height + rowsPerStrip - 1) / rowsPerStrip) return false;
  int err = 0;
  *start = TIFFGetStrileOffsetWithErr(t->tif, 0, &err);
  uint64_t next = *start;
  for (uint32_t i = 0; i < count && !err; i++) {
    const uint64_t rows = std::min<uint64_t>(rowsPerStrip, l.height - uint64_t(i) * rowsPerStrip);
    if (TIFFGetStrileOffsetWithErr(t->tif, i, &err) != next || err) return false;
    if (TIFFGetStrileByteCountWithErr(t->tif, i, &err) != rows * rowBytes || err) return false;
    next += rows * rowBytes;
  }
  return !err;
}

bool ReadContiguousStrips(TiffFile* t, const PixelLayout& l, uint64_t start, HostDocument* doc, std::string* error) {
  const size_t rowBytes = HostRowBytes(doc);
  const uint32_t pieceRows = uint32_t(std::max<size_t>(1, kContiguousPiece / rowBytes));
  for (uint32_t y = 0; y < l.height; y += pieceRows) {
    const uint32_t rows = std::min(pieceRows, l.height - y);
    if (!t->ReadAt(start + uint64_t(y) * rowBytes, doc->samples.data() + size_t(y) * rowBytes, size_t(rows) * rowBytes)) {
      *error = "the pixel data is damaged or cut short: a strip is short";
      return false;
    }
    ReportImageRows(y + rows, l.height);
  }
  return true;
}

bool ReadStrips(TiffFile* t, const PixelLayout& l, HostDocument* doc, std::string* error) {
  const uint32_t rowsPerStrip = RowsPerStrip(t, l);
  uint64_t start = 0;
  if (StripsAreTheDocumentsBytes(t, l, rowsPerStrip, &start)) return ReadContiguousStrips(t, l, start, doc, error);
  const size_t rowBytes = size_t(l.width) * (l.separate ? 1 : l.samples) * l.sampleBytes;
  // Interleaved strips are decoded straight into the document's rows; a
  // strip of one plane goes through a buffer and is spread from there.
  std::unique_ptr<uint8_t[]> strip = l.separate ? UnclearedBlock(rowBytes * rowsPerStrip) : nullptr;
  const int planes = l.separate ? int(l.samples) : 1;
  for (int p = 0; p < planes; p++)
    for (uint32_t y = 0; y < l.height; y += rowsPerStrip) {
      uint32_t rows = std::min(rowsPerStrip, l.height - y);
      tmsize_t want = tmsize_t(rowBytes * rows);
      uint32_t index = TIFFComputeStrip(t->tif, y, uint16_t(p));
      uint8_t* into = strip ? strip.get() : doc->samples.data() + size_t(y) * HostRowBytes(doc);
      if (TIFFReadEncodedStrip(t->tif, index, into, want) != want) {
        *error = "the pixel data is damaged or cut short: " + t->Why("a strip is short");
        return false;
      }
      if (strip) PlaceBlock(l, strip.get(), l.width, 0, y, l.width, rows, p, doc);
      ReportImageRows(int64_t(p) * l.height + y + rows, int64_t(planes) * l.height);
    }
  return true;
}

// The first row of the first strip or tile, decoded before the image is made:
// a damaged file whose header claims a huge image is told at once, without the
// memory its header claims.
bool FirstRowDecodes(TiffFile* t, const PixelLayout& l, std::string* error) {
  const size_t samplesPerPixel = l.separate ? 1 : l.samples;
  uint32_t width = l.width;
  // A tile size beyond the image is the tile reader's to refuse.
  if (TIFFIsTiled(t->tif) && (!TIFFGetField(t->tif, TIFFTAG_TILEWIDTH, &width) || width > LargestTileSide(l.width)))
    return true;
  const size_t bytes = size_t(width) * samplesPerPixel * l.sampleBytes;
  if (bytes == 0) return true;  // left to the tile checks
  std::vector<uint8_t> row(bytes);
  const tmsize_t want = tmsize_t(bytes);
  const tmsize_t got = TIFFIsTiled(t->tif) ? TIFFReadEncodedTile(t->tif, 0, row.data(), want)
                                           : TIFFReadEncodedStrip(t->tif, 0, row.data(), want);
  if (got == want) return true;
  *error = "the pixel data is damaged or cut short, already in its first row: " + t->Why("it cannot be decoded");
  return false;
}

std::string SampleText(uint16_t bits, uint16_t format) {
  const char* kind = format == SAMPLEFORMAT_IEEEFP ? " floating-point" : format == SAMPLEFORMAT_INT ? " signed" : "";
  return std::to_string(bits) + "-bit" + kind + " samples are not supported (use 8 or 16-bit integers, or 32-bit "
         "floating point for greyscale and RGB)";
}

// Works out the colour model: its colour plane count, host colour and rules.
bool ReadColourModel(TiffFile* t, uint16_t compression, ImageColour* colour, SampleRules* rules,
                     HostFileTraits* traits, std::string* error) {
  uint16_t photometric = 0;
  if (!TIFFGetField(t->tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
    *error = "the colour model (PhotometricInterpretation) is missing";
    return false;
  }
  *rules = SampleRules{};
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
      rules->minIsWhite = true;
      traits->photometric = photometric;
      [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK:
      *colour = kColourGrey;
      rules->colourPlanes = 1;
      return true;
    case PHOTOMETRIC_RGB:
      *colour = kColourRGB;
      rules->colourPlanes = 3;
      return true;
    case PHOTOMETRIC_YCBCR:
      // libtiff's JPEG codec turns YCbCr into RGB; nothing else here does.
      if (compression != COMPRESSION_JPEG || !TIFFSetField(t->tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) {
        *error = "YCbCr TIFF files are read only when JPEG-compressed (convert to RGB)";
        return false;
      }
      *colour = kColourRGB;
      rules->colourPlanes = 3;
      return true;
    case PHOTOMETRIC_SEPARATED: {
      uint16_t inks = INKSET_CMYK;
      TIFFGetFieldDefaulted(t->tif, TIFFTAG_INKSET, &inks);
      if (inks != INKSET_CMYK) {
        *error = "separated TIFF files with inks other than CMYK are not supported";
        return false;
      }
      *colour = kColourCMYK;
      rules->colourPlanes = 4;
      rules->cmyk = true;
      return true;
    }
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
      *colour = kColourLab;
      rules->colourPlanes = 3;
      rules->cieLab = photometric == PHOTOMETRIC_CIELAB;
      traits->iccLab = photometric == PHOTOMETRIC_ICCLAB;
      return true;
    case PHOTOMETRIC_PALETTE:
      *error = "palette (indexed-colour) TIFF files are not supported (convert to RGB)";
      return false;
    default:
      *error = "the colour model " + std::to_string(photometric) +
               " is not supported (use greyscale, RGB, CMYK or Lab)";
      return false;
  }
}

bool Read(FILE* f, HostDocument* doc, std::vector<std::string>* notes, std::string* error) {
  TiffFile t;
  if (!t.Open(f, "rm")) {
    *error = "not a readable TIFF file: " + t.Why("its header is damaged");
    return false;
  }
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE, predictor = PREDICTOR_NONE;
  TIFFGetField(t.tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(t.tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t.tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t.tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(t.tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t.tif, TIFFTAG_COMPRESSION, &compression);
  if (TakesPredictor(compression)) TIFFGetFieldDefaulted(t.tif, TIFFTAG_PREDICTOR, &predictor);

  if (width == 0 || height == 0) {
    *error = "the image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  if (width > uint32_t(kHostMaxDimension) || height > uint32_t(kHostMaxDimension)) {
    *error = std::to_string(width) + " x " + std::to_string(height) + " pixels is too large (at most " +
             std::to_string(kHostMaxDimension) + " on a side)";
    return false;
  }
  if (!TIFFIsCODECConfigured(compression)) {
    *error = "compression scheme " + std::to_string(compression) + " is not supported";
    return false;
  }
  HostFileTraits traits;
  ImageColour colour = kColourNone;
  SampleRules rules;
  if (!ReadColourModel(&t, compression, &colour, &rules, &traits, error)) return false;
  if (samples < rules.colourPlanes || samples > kMostSamples) {
    *error = std::to_string(samples) + " samples per pixel do not suit its colour model";
    return false;
  }
  const bool integer = (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID) && (bits == 8 || bits == 16);
  const bool floats = format == SAMPLEFORMAT_IEEEFP && bits == 32;
  if (!integer && !floats) {
    *error = SampleText(bits, format);
    return false;
  }
  if (floats && colour != kColourGrey && colour != kColourRGB) {
    *error = std::string("32-bit ") + (colour == kColourCMYK ? "CMYK" : "Lab") +
             " files are not supported (use 8 or 16 bits)";
    return false;
  }

  std::vector<HostExtraKind> kinds;
  const uint16_t extra = uint16_t(samples - rules.colourPlanes);
  if (extra > 0) {
    uint16_t count = 0;
    uint16_t* values = nullptr;
    if (TIFFGetField(t.tif, TIFFTAG_EXTRASAMPLES, &count, &values)) {
      for (uint16_t i = 0; i < extra; i++) {
        uint16_t v = i < count && values ? values[i] : EXTRASAMPLE_UNSPECIFIED;
        kinds.push_back(v == EXTRASAMPLE_UNASSALPHA ? kHostExtraAlpha
                        : v == EXTRASAMPLE_ASSOCALPHA ? kHostExtraPremultipliedAlpha
                                                      : kHostExtraChannel);
      }
    } else {
      // More samples than the colour model and nothing said of them: every
      // sample is a channel of its own, passed through as the file holds it.
      if (floats) {
        *error = "32-bit multichannel files are not supported (use 8 or 16 bits)";
        return false;
      }
      uint16_t photometric = 0;
      TIFFGetField(t.tif, TIFFTAG_PHOTOMETRIC, &photometric);
      colour = kColourMultichannel;
      rules.multichannel = true;
      traits.photometric = photometric;
    }
  }

  if (!PixelDataFitsTheFile(&t, f, error)) return false;
  PixelLayout layout{width, height, samples, size_t(bits / 8), planar == PLANARCONFIG_SEPARATE && samples > 1};
  if (!FirstRowDecodes(&t, layout, error)) return false;
  const int32_t depth = bits;
  if (!HostInitDocument(doc, int32_t(width), int32_t(height), int16_t(samples), ModeFor(colour, depth), depth)) {
    *error = "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return false;
  }
  if (!(TIFFIsTiled(t.tif) ? ReadTiles(&t, layout, doc, error) : ReadStrips(&t, layout, doc, error))) return false;
  ToHost(doc, rules);

  if (!TIFFLastDirectory(t.tif))
    notes->push_back("only the first of its images is read, and the output holds only that one");
  doc->extraKinds = kinds;
  traits.compression = compression;
  traits.predictor = predictor == PREDICTOR_NONE ? 0 : predictor;
  doc->fileTraits = traits;
  TiffReadMetadata(t.tif, &doc->metadata);
  return true;
}

bool Recognise(const uint8_t* head, size_t count) {
  if (count < 4) return false;
  bool intel = head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
  bool motorola = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
  return intel || motorola;
}

bool CanWrite(const HostDocument& doc, const std::string&, std::string* error) {
  ImageColour colour = ColourOf(doc);
  if (colour == kColourNone || doc.planes < HostColorPlanes(&doc)) {
    *error = "a TIFF file cannot hold " + DescribeDocument(doc);
    return false;
  }
  if (ModeFor(colour, doc.depth) < 0) {
    *error = "a TIFF file holds CMYK, Lab and multichannel images at 8 or 16 bits, and this one is " +
             DescribeDocument(doc);
    return false;
  }
  if (uint32_t(doc.planes) > kMostSamples) {
    *error = "a TIFF file written here holds at most " + std::to_string(kMostSamples) + " planes, and this image has " +
             std::to_string(doc.planes);
    return false;
  }
  return true;
}

uint16_t PhotometricFor(const HostDocument& doc) {
  switch (ColourOf(doc)) {
    case kColourGrey:
      return doc.fileTraits.photometric == PHOTOMETRIC_MINISWHITE ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    case kColourRGB:
      return PHOTOMETRIC_RGB;
    case kColourCMYK:
      return PHOTOMETRIC_SEPARATED;
    case kColourLab:
      return doc.fileTraits.iccLab ? PHOTOMETRIC_ICCLAB : PHOTOMETRIC_CIELAB;
    default: {
      // A multichannel image keeps the colour model it was read with, if its
      // planes can still hold it.
      const int32_t p = doc.fileTraits.photometric;
      int16_t needs = p == PHOTOMETRIC_RGB || p == PHOTOMETRIC_CIELAB || p == PHOTOMETRIC_ICCLAB ? 3
                      : p == PHOTOMETRIC_SEPARATED                                               ? 4
                      : p == PHOTOMETRIC_MINISWHITE                                              ? 1
                                                                                                 : 0;
      return needs > 0 && doc.planes > needs ? uint16_t(p) : PHOTOMETRIC_MINISBLACK;
    }
  }
}

uint16_t ExtraSampleValue(HostExtraKind kind) {
  return kind == kHostExtraAlpha                ? EXTRASAMPLE_UNASSALPHA
         : kind == kHostExtraPremultipliedAlpha ? EXTRASAMPLE_ASSOCALPHA
                                                : EXTRASAMPLE_UNSPECIFIED;
}

// Uncompressed strips go to the file as they are, the bytes libtiff's own
// encoder would give, without its copy of every row: from the document where
// its rows are the file's, else through one strip in the file's form.
bool WriteRawStrips(TIFF* tif, TiffStream* stream, const HostDocument& doc, const FileRows& fileRows) {
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const uint32_t height = uint32_t(doc.height);
  if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;
  const size_t rowBytes = HostRowBytes(&doc);
  const bool direct = fileRows.Unchanged();
  std::vector<uint8_t> strip(direct ? 0 : rowBytes * rowsPerStrip);
  // The document's rows stay put while they are written.
  if (direct) {
    stream->steadyBegin = doc.samples.data();
    stream->steadyEnd = doc.samples.data() + doc.samples.size();
  }
  uint32_t written = 0;
  for (uint32_t y = 0; y < height; y += rowsPerStrip) {
    const uint32_t rows = std::min(rowsPerStrip, height - y);
    uint8_t* data = direct ? const_cast<uint8_t*>(doc.samples.data()) + size_t(y) * rowBytes : strip.data();
    if (!direct)
      for (uint32_t r = 0; r < rows; r++) fileRows.Fill(int32_t(y + r), strip.data() + size_t(r) * rowBytes);
    const tmsize_t bytes = tmsize_t(size_t(rows) * rowBytes);
    if (TIFFWriteRawStrip(tif, TIFFComputeStrip(tif, y, 0), data, bytes) != bytes) break;
    ReportImageRows(y + rows, height);
    written = y + rows;
  }
  stream->steadyBegin = stream->steadyEnd = nullptr;
  return WriteHeld(stream) && written == height;
}

bool Write(FILE* f, const HostDocument& doc, const ImageWriteSpec&, std::string* error) {
  const uint64_t bytes = uint64_t(HostRowBytes(&doc)) * uint64_t(doc.height);
  TiffFile t;
  if (!t.Open(f, bytes > kLargestClassicTiff ? "w8" : "w")) {
    *error = "writing failed: " + t.Why("the file cannot be started");
    return false;
  }
  const ImageColour colour = ColourOf(doc);
  const uint16_t photometric = PhotometricFor(doc);
  uint16_t compression = doc.fileTraits.compression;
  if (!IsLosslessCompression(compression) || !TIFFIsCODECConfigured(compression)) compression = kDefaultCompression;
  uint16_t predictor = doc.fileTraits.predictor;
  bool predictorFits = (predictor == PREDICTOR_HORIZONTAL) ||
                       (predictor == PREDICTOR_FLOATINGPOINT && doc.depth == 32);
  if (!TakesPredictor(compression) || !predictorFits) predictor = PREDICTOR_NONE;

  TIFFSetField(t.tif, TIFFTAG_IMAGEWIDTH, uint32_t(doc.width));
  TIFFSetField(t.tif, TIFFTAG_IMAGELENGTH, uint32_t(doc.height));
  TIFFSetField(t.tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(doc.planes));
  TIFFSetField(t.tif, TIFFTAG_BITSPERSAMPLE, uint16_t(doc.depth));
  TIFFSetField(t.tif, TIFFTAG_SAMPLEFORMAT, doc.depth == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(t.tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t.tif, TIFFTAG_COMPRESSION, compression);
  if (predictor != PREDICTOR_NONE) TIFFSetField(t.tif, TIFFTAG_PREDICTOR, predictor);
  if (colour == kColourCMYK) TIFFSetField(t.tif, TIFFTAG_INKSET, INKSET_CMYK);
  const int16_t extra = ExtraPlanes(doc);
  if (colour != kColourMultichannel && extra > 0) {
    std::vector<uint16_t> values(size_t(extra), EXTRASAMPLE_UNSPECIFIED);
    for (int16_t i = 0; i < extra; i++) {
      if (size_t(i) < doc.extraKinds.size()) values[size_t(i)] = ExtraSampleValue(doc.extraKinds[size_t(i)]);
      else if (i == 0 && doc.extraKinds.empty()) values[0] = EXTRASAMPLE_UNASSALPHA;
    }
    TIFFSetField(t.tif, TIFFTAG_EXTRASAMPLES, uint16_t(extra), values.data());
  }
  TIFFSetField(t.tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t.tif, 0));
  TiffWriteMetadata(t.tif, doc);

  SampleRules rules{HostColorPlanes(&doc), photometric == PHOTOMETRIC_MINISWHITE && colour == kColourGrey,
                    colour == kColourCMYK, photometric == PHOTOMETRIC_CIELAB, colour == kColourMultichannel};
  const FileRows fileRows(doc, rules);
  if (compression == COMPRESSION_NONE) {
    if (!WriteRawStrips(t.tif, &t.stream, doc, fileRows)) {
      *error = "writing failed: " + t.Why("a row cannot be written");
      return false;
    }
  }
  std::vector<uint8_t> row(compression == COMPRESSION_NONE ? 0 : HostRowBytes(&doc));
  for (int32_t y = compression == COMPRESSION_NONE ? doc.height : 0; y < doc.height; y++) {
    fileRows.Fill(y, row.data());
    if (TIFFWriteScanline(t.tif, row.data(), uint32_t(y), 0) < 0) {
      *error = "writing failed: " + t.Why("a row cannot be written");
      return false;
    }
    ReportImageRows(y + 1, doc.height);
  }
  if (!TIFFWriteDirectory(t.tif)) {
    *error = "writing failed: " + t.Why("the directory cannot be written");
    return false;
  }
  return true;
}

}  // namespace

const ImageCodec kTiffCodec = {"TIFF", kExtensions, Recognise, Read, CanWrite, Write};
