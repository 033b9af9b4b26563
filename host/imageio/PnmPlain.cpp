// The netpbm forms read beside binary PGM and PPM: plain (ASCII) PBM, PGM
// and PPM (P1, P2, P3) and bitmap PBM (P4). They are read as 8- or 16-bit
// greyscale or RGB; a bitmap's 1 is black. Results go out in other types.
#include <cctype>
#include <cstring>

#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"
#include "host/imageio/NetpbmPrivate.h"

namespace {

constexpr uint32_t kLargestNumber = 1000000000;

const char* const kNoExtensions[] = {nullptr};

// Bytes from the current position to the end; -1 when the stream cannot tell.
long BytesLeft(FILE* f) {
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0 || end < here) return -1;
  return end - here;
}

// One decimal number after white space and '#' comments; a plain PBM's
// samples are single digits that need no space between them.
bool ReadNumber(FILE* f, const char* what, uint32_t* value, std::string* error, bool oneDigit = false) {
  int c = getc(f);
  for (;;) {
    if (c == '#') {
      while (c != '\n' && c != '\r' && c != EOF) c = getc(f);
    } else if (std::isspace(c)) {
      c = getc(f);
    } else {
      break;
    }
  }
  if (!std::isdigit(c)) {
    *error = c == EOF ? std::string("the file is cut short before the ") + what
                      : std::string("the ") + what + " is not a number";
    return false;
  }
  uint32_t v = 0;
  do {
    v = v * 10 + uint32_t(c - '0');
    if (v > kLargestNumber) {
      *error = std::string("the ") + what + " is far too large";
      return false;
    }
    c = oneDigit ? EOF : getc(f);
  } while (c != EOF && std::isdigit(c));
  if (c != EOF) ungetc(c, f);
  *value = v;
  return true;
}

void PutSample(HostDocument* doc, size_t index, uint32_t v, uint32_t maxValue) {
  if (doc->depth == 16) {
    uint16_t h = HostSampleFromFile16(v, maxValue);
    std::memcpy(doc->samples.data() + 2 * index, &h, 2);
  } else {
    doc->samples[index] = uint8_t((v * kMaxValue8 + maxValue / 2) / maxValue);
  }
}

bool Recognise(const uint8_t* head, size_t count) {
  return count >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '4';
}

bool Read(FILE* f, HostDocument* doc, std::vector<std::string>* notes, std::string* error) {
  getc(f);
  const int kind = getc(f);
  const bool bitmap = kind == '1' || kind == '4';
  const int16_t planes = kind == '3' ? 3 : 1;
  uint32_t width = 0, height = 0, maxValue = 1;
  if (!ReadNumber(f, "width", &width, error) || !ReadNumber(f, "height", &height, error) ||
      (!bitmap && !ReadNumber(f, "maxval", &maxValue, error)))
    return false;
  if (!NetpbmHeaderUsable(width, height, maxValue, error)) return false;
  const uint64_t samples = uint64_t(width) * height * uint64_t(planes);
  const size_t rowBits = (size_t(width) + 7) / 8;
  // Every sample takes at least one byte of a plain file, a bitmap's row its
  // bytes: a shorter file is refused before its memory is asked for.
  long left = BytesLeft(f);
  uint64_t needed = kind == '4' ? uint64_t(rowBits) * height + 1 : samples;
  if (left >= 0 && uint64_t(left) < needed) {
    *error = "the pixel data is cut short";
    return false;
  }
  const bool deep = maxValue > kMaxValue8;
  const int16_t mode = planes == 1 ? (deep ? plugInModeGray16 : plugInModeGrayScale)
                                   : (deep ? plugInModeRGB48 : plugInModeRGBColor);
  if (!HostInitDocument(doc, int32_t(width), int32_t(height), planes, mode, deep ? 16 : 8)) {
    *error = "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return false;
  }
  if (kind == '4') {
    if (getc(f) == EOF) {
      *error = "the pixel data is cut short";
      return false;
    }
    std::vector<uint8_t> row(rowBits);
    for (uint32_t y = 0; y < height; y++) {
      if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
        *error = "the pixel data is cut short";
        return false;
      }
      for (uint32_t x = 0; x < width; x++)
        doc->samples[size_t(y) * width + x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : kMaxValue8;
    }
  } else {
    for (uint64_t i = 0; i < samples; i++) {
      uint32_t v = 0;
      if (!ReadNumber(f, "sample", &v, error, kind == '1')) {
        if (error->find("cut short") != std::string::npos) *error = "the pixel data is cut short";
        return false;
      }
      if (v > maxValue) {
        *error = "a sample (" + std::to_string(v) + ") is above the maxval " + std::to_string(maxValue);
        return false;
      }
      if (bitmap) doc->samples[size_t(i)] = v ? 0 : kMaxValue8;
      else PutSample(doc, size_t(i), v, maxValue);
    }
  }
  if (bitmap) notes->push_back("1-bit samples, read as 8-bit greyscale (the output is 8-bit)");
  // Standard output without --format takes the binary form of the same image.
  doc->fileTraits.type = ".pnm";
  return true;
}

bool CanWrite(const HostDocument&, const std::string&, std::string* error) {
  *error = "plain and bitmap netpbm files are read, not written";
  return false;
}

bool Write(FILE*, const HostDocument&, const ImageWriteSpec&, std::string* error) {
  *error = "plain and bitmap netpbm files are read, not written";
  return false;
}

}  // namespace

const ImageCodec kPnmPlainCodec = {"plain PNM", kNoExtensions, Recognise, Read, CanWrite, Write};
