// Parsing --rect and checking it against the image, and reading the --mask
// image into the document's selection.
#include "host/cli/Region.h"

#include "host/cli/WholeNumbers.h"
#include "host/imageio/ImageIO.h"

namespace {

constexpr int kAreaNumbers = 4;

std::string AreaText(const CliArea& a) {
  return std::to_string(a.top) + "," + std::to_string(a.left) + "," + std::to_string(a.bottom) + "," +
         std::to_string(a.right);
}

}  // namespace

bool ParseArea(const std::string& text, CliArea* area, std::string* error) {
  int32_t* fields[kAreaNumbers] = {&area->top, &area->left, &area->bottom, &area->right};
  size_t start = 0;
  for (int i = 0; i < kAreaNumbers; i++) {
    size_t comma = text.find(',', start);
    bool last = i == kAreaNumbers - 1;
    std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t value = 0;
    if (!ParseWholeNumber(piece, &value) || (comma == std::string::npos) != last) {
      *error = "--rect takes TOP,LEFT,BOTTOM,RIGHT as four whole numbers, not '" + text + "'";
      return false;
    }
    *fields[i] = value;
    start = comma + 1;
  }
  return true;
}

bool AreaToFilterRect(const CliArea& area, const HostDocument& doc, Rect* rect, std::string* error) {
  if (area.bottom <= area.top || area.right <= area.left) {
    *error = "--rect " + AreaText(area) + " is empty (BOTTOM must lie below TOP and RIGHT beyond LEFT)";
    return false;
  }
  if (area.top < 0 || area.left < 0 || area.bottom > doc.height || area.right > doc.width) {
    *error = "--rect " + AreaText(area) + " reaches outside the " + std::to_string(doc.width) + " x " +
             std::to_string(doc.height) + " image (rows 0 to " + std::to_string(doc.height) + ", columns 0 to " +
             std::to_string(doc.width) + ")";
    return false;
  }
  *rect = Rect{int16_t(area.top), int16_t(area.left), int16_t(area.bottom), int16_t(area.right)};
  return true;
}

bool ReadMaskFile(const std::string& path, HostDocument* doc, std::string* error) {
  HostDocument mask;
  if (!ReadImageFile(path, &mask, error)) return false;
  if (mask.imageMode != plugInModeGrayScale || mask.depth != 8 || mask.planes != 1) {
    *error = path + ": a mask is an 8-bit greyscale image without extra planes, and this one is " +
             DescribeDocument(mask);
    return false;
  }
  if (mask.width != doc->width || mask.height != doc->height) {
    *error = path + ": the mask is " + std::to_string(mask.width) + " x " + std::to_string(mask.height) +
             " pixels and the image " + std::to_string(doc->width) + " x " + std::to_string(doc->height);
    return false;
  }
  doc->selection.swap(mask.samples);
  return true;
}
