// Binary PGM (P5) and PPM (P6): greyscale and RGB at 8 bits (maxval up to 255)
// and 16 bits (maxval 256 to 65535, big-endian). A maxval other than 255 or
// 65535 is scaled to the full range on reading; files are written with 255 or
// 65535.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"
#include "host/imageio/NetpbmPrivate.h"

namespace {

// Samples that need scaling are read and written this many bytes at a time.
constexpr size_t kChunkBytes = size_t(1) << 20;
// Header numbers beyond this are not images but damage.
constexpr uint32_t kLargestHeaderNumber = 1000000000;

const char* const kExtensions[] = {".pgm", ".ppm", ".pnm", nullptr};

bool IsPnmSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one decimal header number, skipping white space and '#' comments
// before it. The character after the digits is left unread.
bool ReadHeaderNumber(FILE* f, const char* what, uint32_t* value, std::string* error) {
  int c = getc(f);
  for (;;) {
    if (c == '#') {
      while (c != '\n' && c != '\r' && c != EOF) c = getc(f);
    } else if (IsPnmSpace(c)) {
      c = getc(f);
    } else {
      break;
    }
  }
  if (c == EOF) {
    *error = std::string("the header is cut short before the ") + what;
    return false;
  }
  if (!std::isdigit(c)) {
    *error = std::string("the ") + what + " in the header is not a number";
    return false;
  }
  uint32_t v = 0;
  while (c != EOF && std::isdigit(c)) {
    v = v * 10 + uint32_t(c - '0');
    if (v > kLargestHeaderNumber) {
      *error = std::string("the ") + what + " in the header is far too large";
      return false;
    }
    c = getc(f);
  }
  if (c == EOF) {
    *error = std::string("the header is cut short after the ") + what;
    return false;
  }
  if (!IsPnmSpace(c) && c != '#') {
    *error = std::string("the ") + what + " in the header is not a number";
    return false;
  }
  ungetc(c, f);
  *value = v;
  return true;
}

bool IsGrey(int16_t mode) { return mode == plugInModeGrayScale || mode == plugInModeGray16; }
bool IsRGB(int16_t mode) { return mode == plugInModeRGBColor || mode == plugInModeRGB48; }

std::string DescribeMode(const HostDocument& doc) {
  if (IsGrey(doc.imageMode) && doc.planes == 1) return "greyscale";
  if (IsRGB(doc.imageMode) && doc.planes == 3) return "RGB";
  return DescribeDocument(doc);
}

bool Recognise(const uint8_t* head, size_t count) {
  // P1 to P4 and P7 are other codecs' (PnmPlain.cpp, Pam.cpp).
  return count >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6');
}

bool Read(FILE* f, HostDocument* doc, std::vector<std::string>*, std::string* error) {
  int p = getc(f);
  int kind = getc(f);
  if (p != 'P' || (kind != '5' && kind != '6')) {
    if (p == 'P' && kind >= '1' && kind <= '4')
      *error = std::string("P") + char(kind) + " (plain or bitmap) PNM files are not supported (use binary P5 or P6)";
    else if (p == 'P' && kind == '7')
      *error = "PAM (P7) files are not supported (use binary P5 or P6)";
    else
      *error = "not a PNM file";
    return false;
  }
  uint32_t width = 0, height = 0, maxValue = 0;
  if (!ReadHeaderNumber(f, "width", &width, error) || !ReadHeaderNumber(f, "height", &height, error) ||
      !ReadHeaderNumber(f, "maxval", &maxValue, error))
    return false;
  // Exactly one white-space character separates the header from the samples.
  if (!IsPnmSpace(getc(f))) {
    *error = "the header does not end in white space after the maxval";
    return false;
  }
  if (!NetpbmHeaderUsable(width, height, maxValue, error)) return false;

  const int16_t planes = kind == '5' ? 1 : 3;
  const bool deep = maxValue > kMaxValue8;
  const size_t fileSampleBytes = deep ? 2 : 1;
  const size_t rowBytes = size_t(width) * size_t(planes) * fileSampleBytes;
  const size_t dataBytes = rowBytes * height;

  // Refuse a short file before asking for memory the header claims. Every
  // stream a codec gets can seek: a file, or a pipe read whole into memory.
  long position = ftell(f);
  long end = -1;
  if (position >= 0 && std::fseek(f, 0, SEEK_END) == 0) end = ftell(f);
  if (position < 0 || end < position || std::fseek(f, position, SEEK_SET) != 0) {
    *error = "cannot find the length of the file";
    return false;
  }
  if (uint64_t(end - position) < dataBytes) {
    *error = "the pixel data is cut short (" + std::to_string(end - position) + " bytes of " +
             std::to_string(dataBytes) + ")";
    return false;
  }

  int16_t mode =
      planes == 1 ? (deep ? plugInModeGray16 : plugInModeGrayScale) : (deep ? plugInModeRGB48 : plugInModeRGBColor);
  if (!HostInitDocument(doc, int32_t(width), int32_t(height), planes, mode, deep ? 16 : 8)) {
    *error = "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return false;
  }

  uint8_t* dest = doc->samples.data();
  if (!deep && maxValue == kMaxValue8) {
    // Already on the host's scale: straight into the document, in one piece.
    size_t got = std::fread(dest, 1, dataBytes, f);
    if (got != dataBytes) {
      *error = ferror(f) ? std::string("reading failed: ") + std::strerror(errno) : "the pixel data is cut short";
      return false;
    }
    return true;
  }

  // Every other maxval goes through a table of the host value of each file
  // value, a run of whole rows at a time.
  std::vector<uint16_t> scale;
  std::vector<uint8_t> chunk;
  const size_t chunkRows = rowBytes >= kChunkBytes ? 1 : kChunkBytes / rowBytes;
  try {
    scale.resize(size_t(maxValue) + 1);
    chunk.resize(chunkRows * rowBytes);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to read a row";
    return false;
  }
  for (uint32_t v = 0; v <= maxValue; v++)
    scale[v] = deep ? HostSampleFromFile16(v, maxValue) : uint16_t((v * kMaxValue8 + maxValue / 2) / maxValue);
  const size_t samplesPerRow = size_t(width) * size_t(planes);
  for (uint32_t y = 0; y < height;) {
    size_t rows = std::min<size_t>(chunkRows, height - y);
    size_t got = std::fread(chunk.data(), 1, rows * rowBytes, f);
    size_t whole = got / rowBytes;
    const size_t samples = whole * samplesPerRow;
    const uint8_t* in = chunk.data();
    uint8_t* out = dest + size_t(y) * HostRowBytes(doc);
    if (maxValue == kMaxValue16) {
      // A file on the full 16-bit scale keeps which of a host value's two
      // file samples it held; no sample can lie above its maxval.
      HostSamplesFromFile16Kept(in, samples, doc, size_t(y) * samplesPerRow, out);
    }
    for (size_t i = maxValue == kMaxValue16 ? samples : 0; i < samples; i++) {
      uint32_t v = deep ? (uint32_t(in[2 * i]) << 8) | in[2 * i + 1] : in[i];
      if (v > maxValue) {
        *error = "a sample (" + std::to_string(v) + ") is above the maxval " + std::to_string(maxValue);
        return false;
      }
      if (deep) {
        std::memcpy(out + 2 * i, &scale[v], 2);
      } else {
        out[i] = uint8_t(scale[v]);
      }
    }
    if (whole < rows) {
      *error = ferror(f) ? std::string("reading failed: ") + std::strerror(errno) : "the pixel data is cut short";
      return false;
    }
    y += uint32_t(rows);
  }
  return true;
}

bool CanWrite(const HostDocument& doc, const std::string& extension, std::string* error) {
  if (doc.depth != 8 && doc.depth != 16) {
    *error = "PNM files hold 8 or 16 bits per sample, not " + std::to_string(doc.depth);
    return false;
  }
  bool grey = IsGrey(doc.imageMode) && doc.planes == 1;
  bool rgb = IsRGB(doc.imageMode) && doc.planes == 3;
  if (extension == ".pgm" && !grey) {
    *error =
        "a PGM file holds greyscale images, and this one is " + DescribeMode(doc) + (rgb ? " (use .ppm or .pnm)" : "");
    return false;
  }
  if (extension == ".ppm" && !rgb) {
    *error = "a PPM file holds RGB images, and this one is " + DescribeMode(doc) + (grey ? " (use .pgm or .pnm)" : "");
    return false;
  }
  if (!grey && !rgb) {
    *error = "a PNM file holds greyscale or RGB images, and this one is " + DescribeMode(doc);
    return false;
  }
  return true;
}

bool Write(FILE* f, const HostDocument& doc, const ImageWriteSpec&, std::string* error) {
  const bool deep = doc.depth == 16;
  if (std::fprintf(f, "P%c\n%d %d\n%u\n", doc.planes == 1 ? '5' : '6', int(doc.width), int(doc.height),
                   unsigned(deep ? kMaxValue16 : kMaxValue8)) < 0) {
    *error = std::string("writing failed: ") + std::strerror(errno);
    return false;
  }
  auto failed = [&] {
    *error = std::string("writing failed: ") + std::strerror(errno);
    return false;
  };
  if (!deep) {
    // The document's bytes are the file's.
    if (std::fwrite(doc.samples.data(), 1, doc.samples.size(), f) != doc.samples.size()) return failed();
    return true;
  }
  // 16-bit samples go out big-endian on 0..65535, a run of samples at a time.
  const size_t count = doc.samples.size() / 2;
  std::vector<uint8_t> chunk(std::min(count * 2, kChunkBytes));
  const uint8_t* src = doc.samples.data();
  for (size_t done = 0; done < count;) {
    size_t n = std::min(count - done, chunk.size() / 2);
    FileSamplesFromHost16Kept(src + 2 * done, n, doc, done, chunk.data());
    if (std::fwrite(chunk.data(), 1, 2 * n, f) != 2 * n) return failed();
    done += n;
  }
  return true;
}

}  // namespace

bool PnmDeclaredLength(const uint8_t* bytes, size_t count, uint64_t* length) {
  FILE* f = fmemopen(const_cast<uint8_t*>(bytes), count, "rb");
  if (!f) return false;
  uint32_t width = 0, height = 0, maxValue = 0;
  std::string ignored;
  int p = getc(f), kind = getc(f);
  bool whole = p == 'P' && (kind == '5' || kind == '6') && ReadHeaderNumber(f, "width", &width, &ignored) &&
               ReadHeaderNumber(f, "height", &height, &ignored) &&
               ReadHeaderNumber(f, "maxval", &maxValue, &ignored) && IsPnmSpace(getc(f)) && maxValue > 0 &&
               maxValue <= kMaxValue16;
  long header = whole ? ftell(f) : -1;
  std::fclose(f);
  if (header < 0) return false;
  const uint64_t sampleBytes = maxValue > kMaxValue8 ? 2 : 1;
  *length = uint64_t(header) + uint64_t(width) * height * (kind == '5' ? 1 : 3) * sampleBytes;
  return true;
}

const ImageCodec kPnmCodec = {"PNM", kExtensions, Recognise, Read, CanWrite, Write};
