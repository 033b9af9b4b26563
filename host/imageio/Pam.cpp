// netpbm's PAM (P7): greyscale and RGB, each with or without an alpha plane,
// at 8 bits (maxval up to 255) and 16 bits (up to 65535, big-endian). A
// maxval other than 255 or 65535 is scaled to the full range on reading.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"
#include "host/imageio/NetpbmPrivate.h"

namespace {

// Reads and writes PAM images a row at a time between a stdio stream and a HostDocument. Read
// parses the text header, matches tuple type and depth against kTupleTypes, checks the sizes and
// the bytes left, and only then allocates the document and converts samples. Write relies on
// CanWrite having accepted the document, as it takes any colour but grey for RGB and a single
// extra plane for alpha. The functions are reached through the kPamCodec table at the end.
constexpr size_t kLongestHeader = 4096;

const char* const kExtensions[] = {".pam", nullptr};

struct TupleType {
  const char* name;
  int16_t planes;
  bool grey;
  bool alpha;
};
// The BLACKANDWHITE types load as greyscale: with maxval 1, a sample of 1 scales to 255.
constexpr TupleType kTupleTypes[] = {
    {"GRAYSCALE", 1, true, false},      {"GRAYSCALE_ALPHA", 2, true, true}, {"RGB", 3, false, false},
    {"RGB_ALPHA", 4, false, true},      {"BLACKANDWHITE", 1, true, false},  {"BLACKANDWHITE_ALPHA", 2, true, true},
};

// Measures by seeking to the end and back, so the reading position is kept. Gives -1 when the
// stream cannot seek, as with a pipe.
long BytesLeft(FILE* f) {
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0 || end < here) return -1;
  return end - here;
}

bool Recognise(const uint8_t* head, size_t count) {
  return count >= 3 && head[0] == 'P' && head[1] == '7' && (head[2] == '\n' || head[2] == '\r');
}

bool Read(FILE* f, HostDocument* doc, std::vector<std::string>*, std::string* error) {
  char line[256];
  // Takes the P7 line off the stream; testing it is Recognise's work.
  if (!std::fgets(line, sizeof line, f)) {
    *error = "the header is cut short";
    return false;
  }
  uint32_t width = 0, height = 0, depth = 0, maxValue = 0;
  std::string tuple;
  size_t read = 0;
  for (;;) {
    // The running total stops a file without ENDHDR from being read through as header text.
    if (!std::fgets(line, sizeof line, f) || (read += std::strlen(line)) > kLongestHeader) {
      *error = "the header is cut short before ENDHDR";
      return false;
    }
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    if (key == "ENDHDR") break;
    long long value = -1;
    // TUPLTYPE takes a word, and other keys need a number up to 1000000000, which fits uint32_t.
    // An unknown key with a valid number is ignored.
    if (key == "TUPLTYPE") words >> tuple;
    else if (!(words >> value) || value < 0 || value > 1000000000) {
      *error = "the header line '" + std::string(line, std::strcspn(line, "\r\n")) + "' is not understood";
      return false;
    }
    if (key == "WIDTH") width = uint32_t(value);
    else if (key == "HEIGHT") height = uint32_t(value);
    else if (key == "DEPTH") depth = uint32_t(value);
    else if (key == "MAXVAL") maxValue = uint32_t(value);
  }
  const TupleType* type = nullptr;
  // Name and depth must both match, so RGB with depth 4 is refused.
  for (const TupleType& t : kTupleTypes)
    if (tuple == t.name && depth == uint32_t(t.planes)) type = &t;
  if (!type) {
    *error = "a PAM file of tuple type '" + tuple + "' and depth " + std::to_string(depth) +
             " is not supported (GRAYSCALE, RGB, with or without _ALPHA)";
    return false;
  }
  if (!NetpbmHeaderUsable(width, height, maxValue, error)) return false;
  const bool deep = maxValue > kMaxValue8;
  // Widening to size_t first keeps the product out of 32 bits. 100 x 50 RGB at maxval 65535 is
  // 15000 samples, 30000 bytes.
  const size_t samples = size_t(width) * height * size_t(type->planes), fileBytes = samples * (deep ? 2 : 1);
  long left = BytesLeft(f);
  // Tested before the document is allocated, so a short file claiming a huge size costs no memory.
  // When the length is unknown, the fread below finds the shortage.
  if (left >= 0 && size_t(left) < fileBytes) {
    *error = "the pixel data is cut short (" + std::to_string(left) + " bytes of " + std::to_string(fileBytes) + ")";
    return false;
  }
  const int16_t mode = type->grey ? (deep ? plugInModeGray16 : plugInModeGrayScale)
                                  : (deep ? plugInModeRGB48 : plugInModeRGBColor);
  if (!HostInitDocument(doc, int32_t(width), int32_t(height), type->planes, mode, deep ? 16 : 8)) {
    *error = "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return false;
  }
  const size_t rowSamples = size_t(width) * size_t(type->planes);
  std::vector<uint8_t> row(rowSamples * (deep ? 2 : 1));
  for (uint32_t y = 0; y < height; y++) {
    if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
      *error = "the pixel data is cut short";
      return false;
    }
    uint8_t* dest = doc->samples.data() + size_t(y) * HostRowBytes(doc);
    for (size_t i = 0; i < rowSamples; i++) {
      // Two-byte samples have the high byte first: 0x12, 0x34 gives 0x1234.
      uint32_t v = deep ? (uint32_t(row[2 * i]) << 8) | row[2 * i + 1] : row[i];
      // Must come before scaling, which would otherwise exceed the sample's range.
      if (v > maxValue) {
        *error = "a sample (" + std::to_string(v) + ") is above the maxval " + std::to_string(maxValue);
        return false;
      }
      if (deep) {
        // Deep samples go from the file's maxval to the host's own 16-bit scale. The memcpy avoids
        // assuming that dest is aligned.
        uint16_t h = HostSampleFromFile16(v, maxValue);
        std::memcpy(dest + 2 * i, &h, 2);
      } else {
        // Adding half the maxval rounds to nearest: 50 of 100 gives (12750 + 50) / 100 = 128. At
        // maxval 255 values are unchanged.
        dest[i] = uint8_t((v * kMaxValue8 + maxValue / 2) / maxValue);
      }
    }
  }
  if (type->alpha) doc->extraKinds = {kHostExtraAlpha};
  return true;
}

bool CanWrite(const HostDocument& doc, const std::string&, std::string* error) {
  if (doc.depth != 8 && doc.depth != 16) {
    *error = "PAM files hold 8 or 16 bits per sample, not " + std::to_string(doc.depth);
    return false;
  }
  ImageColour colour = ColourOf(doc);
  // One extra plane passes only as plain alpha, so premultiplied alpha is refused.
  if ((colour != kColourGrey && colour != kColourRGB) || (ExtraPlanes(doc) > 0 && !HasOnlyAlpha(doc))) {
    *error = "a PAM file holds greyscale or RGB with at most an alpha plane, and this image is " +
             DescribeDocument(doc);
    return false;
  }
  return true;
}

bool Write(FILE* f, const HostDocument& doc, const ImageWriteSpec&, std::string* error) {
  const bool deep = doc.depth == 16, alpha = ExtraPlanes(doc) == 1;
  const char* tuple = ColourOf(doc) == kColourGrey ? (alpha ? "GRAYSCALE_ALPHA" : "GRAYSCALE")
                                                   : (alpha ? "RGB_ALPHA" : "RGB");
  // The maxval is the full range of the depth, and pixel bytes follow straight after the ENDHDR
  // line.
  if (std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %u\nTUPLTYPE %s\nENDHDR\n", int(doc.width),
                   int(doc.height), int(doc.planes), unsigned(deep ? kMaxValue16 : kMaxValue8), tuple) < 0) {
    *error = std::string("writing failed: ") + std::strerror(errno);
    return false;
  }
  const size_t rowSamples = size_t(doc.width) * size_t(doc.planes);
  std::vector<uint8_t> row(rowSamples * (deep ? 2 : 1));
  for (int32_t y = 0; y < doc.height; y++) {
    const uint8_t* src = doc.samples.data() + size_t(y) * HostRowBytes(&doc);
    if (deep) {
      for (size_t i = 0; i < rowSamples; i++) {
        uint16_t h;
        std::memcpy(&h, src + 2 * i, 2);
        // Undoes the host scale, then stores the high byte first whatever the machine's byte
        // order.
        uint16_t v = FileSampleFromHost16(h);
        row[2 * i] = uint8_t(v >> 8);
        row[2 * i + 1] = uint8_t(v);
      }
    } else {
      // 8-bit samples already span 0 to 255, so they need no scaling.
      std::memcpy(row.data(), src, rowSamples);
    }
    if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) {
      *error = std::string("writing failed: ") + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

// The entries follow the order of ImageCodec's members, and this table is the way in to the
// functions of the unnamed namespace.
const ImageCodec kPamCodec = {"PAM", kExtensions, Recognise, Read, CanWrite, Write};
