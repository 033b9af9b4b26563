// A profile is written only where its colour space is the output's (a CMYK
// profile never goes onto the RGB a CMYK result was converted to). Exif goes
// from type to type as its block; a TIFF's orientation becomes a one-entry
// Exif block, and an Exif block's orientation a TIFF tag.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/imageio/Codec.h"
#include "host/imageio/MetadataPrivate.h"

namespace {

// Carries resolution, ICC profile and Exif between HostMetadata and libpng, libjpeg and libtiff.
// Resolution is held as dots per inch and converted from each library's unit on reading. The PNG
// and JPEG readers work out the orientation from the Exif block they have just copied, while the
// TIFF reader takes it from its tag. On the way out the PNG and JPEG writers get their block from
// ExifToWrite, and the TIFF writer falls back on ExifOrientation. The three profile writers ask
// ProfileFits first.
constexpr double kMetresPerInch = 0.0254;
constexpr double kCentimetresPerInch = 2.54;
// An ICC header keeps its four-character colour space signature at this byte.
constexpr size_t kProfileColourSpaceOffset = 16;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr char kExifPrefix[] = "Exif\0";  // with the string's own zero: "Exif\0\0"
constexpr size_t kExifPrefixBytes = 6;
// A JPEG marker's 16-bit length counts its own two bytes, so 65535 - 2 are left for data.
constexpr size_t kLongestMarker = 65533;

// The profile's colour space suits the document's colour model.
bool ProfileFits(const std::vector<uint8_t>& icc, const HostDocument& doc) {
  // An empty or truncated profile fails here, so callers pass theirs without a check.
  if (icc.size() < kProfileColourSpaceOffset + 4) return false;
  const std::string space(reinterpret_cast<const char*>(icc.data()) + kProfileColourSpaceOffset, 4);
  // Signatures are padded with spaces to four characters, which the comparisons must include.
  switch (ColourOf(doc)) {
    case kColourGrey: return space == "GRAY";
    case kColourRGB: return space == "RGB ";
    case kColourCMYK: return space == "CMYK";
    case kColourLab: return space == "Lab ";
    default: return false;
  }
}

uint32_t Read16(const uint8_t* p, bool big) { return big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]; }
uint32_t Read32(const uint8_t* p, bool big) {
  return big ? (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
             : (uint32_t(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
}

// The orientation in an Exif block's first directory; 0 when it has none.
uint16_t ExifOrientation(const std::vector<uint8_t>& exif) {
  // The byte order mark, the number 42 and the first directory's offset take 8 bytes. This test
  // also keeps size() - 2 below from wrapping round.
  if (exif.size() < 8) return 0;
  const bool big = exif[0] == 'M';
  if (!big && exif[0] != 'I') return 0;
  uint32_t ifd = Read32(exif.data() + 4, big);
  // The directory's two-byte entry count must lie inside the block.
  if (ifd > exif.size() - 2) return 0;
  uint32_t count = Read16(exif.data() + ifd, big);
  // The count comes from the file, so each 12-byte entry must also end inside the block. With the
  // directory at 8, entry 0 ends at 8 + 2 + 12 = 22.
  for (uint32_t i = 0; i < count && ifd + 2 + 12 * (i + 1) <= exif.size(); i++) {
    const uint8_t* entry = exif.data() + ifd + 2 + 12 * i;
    if (Read16(entry, big) == kOrientationTag && Read16(entry + 2, big) == kShortType) {
      // A short sits in the first two bytes of the entry's four-byte value field, in the block's
      // byte order.
      uint16_t value = uint16_t(Read16(entry + 8, big));
      return value >= 1 && value <= 8 ? value : 0;
    }
  }
  return 0;
}

// The file's Exif, or one that holds only the orientation of a file that
// had none but the tag.
std::vector<uint8_t> ExifToWrite(const HostMetadata& m) {
  // An existing block goes out unchanged, whatever m.orientation says. With neither block nor
  // orientation the result is empty, and callers write nothing.
  if (!m.exif.empty() || m.orientation == 0) return m.exif;
  // The block is 8 + 2 + 12 + 4 = 26 bytes. Orientation 6 gives the value bytes 0, 6, 0, 0.
  return {'M', 'M', 0, 42, 0, 0, 0, 8,  // big-endian, first directory at 8
          0, 1,                         // one entry
          0x01, 0x12, 0, kShortType, 0, 0, 0, 1, uint8_t(m.orientation >> 8), uint8_t(m.orientation), 0, 0,
          0, 0, 0, 0};  // no next directory
}

}  // namespace

void PngReadMetadata(png_structp png, png_infop info, HostMetadata* m) {
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  // Without the metre unit pHYs gives only the pixels' shape, so the resolution stays unset. 2835
  // pixels a metre become 2835 * 0.0254 = 72.009 dpi.
  if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
    m->xDpi = x * kMetresPerInch;
    m->yDpi = y * kMetresPerInch;
  }
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  // The profile belongs to libpng's info struct, so the bytes are copied out.
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile)
    m->icc.assign(profile, profile + length);
  png_uint_32 exifLength = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif) m->exif.assign(exif, exif + exifLength);
  // An empty block yields 0, so this is right without an eXIf chunk too.
  m->orientation = ExifOrientation(m->exif);
}

void PngWriteMetadata(png_structp png, png_infop info, const HostDocument& doc) {
  const HostMetadata& m = doc.metadata;
  // pHYs holds whole pixels per metre: 300 dpi is 300 / 0.0254 = 11811.02, written as 11811.
  if (m.xDpi > 0 && m.yDpi > 0)
    png_set_pHYs(png, info, png_uint_32(std::lround(m.xDpi / kMetresPerInch)),
                 png_uint_32(std::lround(m.yDpi / kMetresPerInch)), PNG_RESOLUTION_METER);
  // A profile libpng finds wanting is left out with a warning, not an error.
  png_set_benign_errors(png, 1);
  if (ProfileFits(m.icc, doc))
    png_set_iCCP(png, info, "icc", PNG_COMPRESSION_TYPE_BASE, m.icc.data(), png_uint_32(m.icc.size()));
  std::vector<uint8_t> exif = ExifToWrite(m);
  if (!exif.empty()) png_set_eXIf_1(png, info, png_uint_32(exif.size()), exif.data());
}

void JpegKeepMetadataMarkers(j_decompress_ptr info) {
  // libjpeg drops these markers unless told to save them, and JpegReadMetadata would then find
  // neither Exif nor profile. The limit 0xFFFF is above the longest marker, so none is cut.
  jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF);
}

void JpegReadMetadata(j_decompress_ptr info, HostMetadata* m) {
  // Density unit 0 gives only an aspect ratio, so just units 1 (inch) and 2 (centimetre) count.
  if (info->saw_JFIF_marker && info->X_density > 0 && info->Y_density > 0 &&
      (info->density_unit == 1 || info->density_unit == 2)) {
    // 118 dots per centimetre become 118 * 2.54 = 299.72 dpi.
    const double perInch = info->density_unit == 1 ? 1 : kCentimetresPerInch;
    m->xDpi = info->X_density * perInch;
    m->yDpi = info->Y_density * perInch;
  }
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(info, &profile, &length) && profile) {
    m->icc.assign(profile, profile + length);
    // jpeg_read_icc_profile joins the profile's pieces in a malloc'd buffer that the caller must
    // free.
    std::free(profile);
  }
  for (jpeg_saved_marker_ptr marker = info->marker_list; marker; marker = marker->next)
    if (marker->marker == JPEG_APP0 + 1 && marker->data_length > kExifPrefixBytes &&
        std::memcmp(marker->data, kExifPrefix, kExifPrefixBytes) == 0) {
      // Other data such as XMP also travels in APP1, hence the prefix test. The prefix is cut off
      // so that the block starts at its byte order mark, as ExifOrientation expects. The first
      // match wins.
      m->exif.assign(marker->data + kExifPrefixBytes, marker->data + marker->data_length);
      break;
    }
  m->orientation = ExifOrientation(m->exif);
}

void JpegSetDensity(j_compress_ptr info, const HostMetadata& m) {
  // The density fields are 16 bits wide. A resolution that is unset or too large leaves the
  // compressor's own settings alone.
  if (m.xDpi <= 0 || m.yDpi <= 0 || m.xDpi > 65535 || m.yDpi > 65535) return;
  info->density_unit = 1;
  info->X_density = UINT16(std::lround(m.xDpi));
  info->Y_density = UINT16(std::lround(m.yDpi));
}

void JpegWriteMetadataMarkers(j_compress_ptr info, const HostDocument& doc) {
  std::vector<uint8_t> exif = ExifToWrite(doc.metadata);
  // A block over 65533 - 6 = 65527 bytes is left out whole, since it is not split over several
  // markers.
  if (!exif.empty() && exif.size() + kExifPrefixBytes <= kLongestMarker) {
    std::vector<uint8_t> marker(kExifPrefix, kExifPrefix + kExifPrefixBytes);
    marker.insert(marker.end(), exif.begin(), exif.end());
    jpeg_write_marker(info, JPEG_APP0 + 1, marker.data(), unsigned(marker.size()));
  }
  if (ProfileFits(doc.metadata.icc, doc))
    jpeg_write_icc_profile(info, doc.metadata.icc.data(), unsigned(doc.metadata.icc.size()));
}

void TiffReadMetadata(TIFF* tif, HostMetadata* m) {
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  // The defaulted call gives inches when the file has no unit tag.
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) && x > 0 && y > 0 &&
      unit != RESUNIT_NONE) {
    const double perInch = unit == RESUNIT_CENTIMETER ? kCentimetresPerInch : 1;
    m->xDpi = x * perInch;
    m->yDpi = y * perInch;
  }
  uint32_t length = 0;
  void* profile = nullptr;
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &length, &profile) && profile) {
    // libtiff keeps ownership of the profile, so it is copied while the file is open.
    const uint8_t* bytes = static_cast<const uint8_t*>(profile);
    m->icc.assign(bytes, bytes + length);
  }
  uint16_t orientation = 0;
  // A missing tag or a value outside 1 to 8 leaves the orientation as it was.
  if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 && orientation <= 8)
    m->orientation = orientation;
}

void TiffWriteMetadata(TIFF* tif, const HostDocument& doc) {
  const HostMetadata& m = doc.metadata;
  if (m.xDpi > 0 && m.yDpi > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(m.xDpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(m.yDpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  }
  if (ProfileFits(m.icc, doc)) TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(m.icc.size()), m.icc.data());
  // The stored orientation wins over the Exif block's. If both give 0, no tag is written.
  uint16_t orientation = m.orientation ? m.orientation : ExifOrientation(m.exif);
  if (orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
}
