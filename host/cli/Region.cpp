// Parsing --rect and checking it against the image, and reading the --mask
// image into the document's selection.
#include "host/cli/Region.h"

#include <cstdint>

#include "host/cli/Messages.h"
#include "host/cli/WholeNumbers.h"
#include "host/imageio/ImageIO.h"

namespace {

constexpr int kAreaNumbers = 4;

std::string AreaText(const CliArea& a) {
  return std::to_string(a.top) + "," + std::to_string(a.left) + "," + std::to_string(a.bottom) + "," +
         std::to_string(a.right);
}

}  // namespace

namespace {

// ImageMagick's geometry "WxH+X+Y" (the offset may be left out for +0+0):
// W and H at least 1, X and Y whole numbers.
bool ParseGeometry(const std::string& text, CliArea* area) {
  // The first x ends the width, and the first sign after it ends the height. For "30x20+5-3" the
  // pieces are "30", "20", "+5" and "-3", which gives top -3, left 5, bottom 17 and right 35. The
  // result is stored only when every piece has passed.
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  size_t plus = text.find_first_of("+-", x + 1);
  std::string width = text.substr(0, x);
  std::string height = text.substr(x + 1, plus == std::string::npos ? std::string::npos : plus - x - 1);
  int32_t w = 0, h = 0, left = 0, top = 0;
  if (!ParseWholeNumber(width, &w) || !ParseWholeNumber(height, &h) || w < 1 || h < 1) return false;
  // The offset is given whole or not at all: "30x20" keeps 0 and 0, while "30x20+5" fails for want
  // of a second sign.
  if (plus != std::string::npos) {
    size_t second = text.find_first_of("+-", plus + 1);
    if (second == std::string::npos) return false;
    std::string xs = text.substr(plus, second - plus), ys = text.substr(second);
    // ParseWholeNumber takes no plus sign, so it is cut off here. A minus stays as part of the
    // number, and AreaToFilterRect later refuses a negative top or left.
    if (xs[0] == '+') xs.erase(0, 1);
    if (ys[0] == '+') ys.erase(0, 1);
    if (!ParseWholeNumber(xs, &left) || !ParseWholeNumber(ys, &top)) return false;
  }
  // The sums are made in 64 bits because two valid 32-bit numbers can add up to more than an
  // int32_t holds: left 2147483647 with width 1 is refused here instead of overflowing below.
  if (int64_t(left) + w > INT32_MAX || int64_t(top) + h > INT32_MAX) return false;
  *area = CliArea{top, left, top + h, left + w};
  return true;
}

}  // namespace

// An x in either case selects the geometry form, as a list of numbers can't contain one. When the
// list form fails part way, the fields before the bad piece have already been stored in area, so a
// caller must not use it after false.
bool ParseArea(const std::string& text, CliArea* area, std::string* error) {
  if (text.find_first_of("xX") != std::string::npos) {
    if (ParseGeometry(text, area)) return true;
    *error = "--rect takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers, not '" + text + "'";
    return false;
  }
  int32_t* fields[kAreaNumbers] = {&area->top, &area->left, &area->bottom, &area->right};
  size_t start = 0;
  for (int i = 0; i < kAreaNumbers; i++) {
    size_t comma = text.find(',', start);
    bool last = i == kAreaNumbers - 1;
    std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t value = 0;
    // A comma must follow each of the first three pieces and none the fourth, so "1,2,3" fails at
    // its third piece and "1,2,3,4,5" at its fourth. Empty pieces fail in ParseWholeNumber.
    if (!ParseWholeNumber(piece, &value) || (comma == std::string::npos) != last) {
      *error = "--rect takes WIDTHxHEIGHT+X+Y or TOP,LEFT,BOTTOM,RIGHT in whole numbers, not '" + text + "'";
      return false;
    }
    *fields[i] = value;
    start = comma + 1;
  }
  return true;
}

// Parsing knows nothing of the image, so the order of the edges and the bounds are checked here.
// With top below bottom and left below right settled first, testing the outer edges is enough to
// keep the whole area inside.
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

// doc changes only in the last step, so a mask that is refused leaves the earlier selection in
// place.
bool ReadMaskFile(const std::string& path, HostDocument* doc, std::string* error) {
  HostDocument mask;
  std::vector<std::string> notes;
  if (!ReadImageFile(path, &mask, error, &notes)) return false;
  // What a reader says of the output it would make has no place for a mask.
  for (std::string note : notes) {
    size_t hint = note.find(" (the output is");
    // Each note is a copy because it is cut here. Without a closing parenthesis, find gives npos,
    // npos + 1 wraps to 0, and the count becomes so large that erase removes everything from the
    // hint to the end.
    if (hint != std::string::npos) note.erase(hint, note.find(')', hint) + 1 - hint);
    Complain(note);
  }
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
  // The checks above make the samples a single 8-bit plane of the document's size, so they can
  // serve as the selection as they are. The swap avoids a copy, and the old selection is freed
  // with mask.
  doc->selection.swap(mask.samples);
  return true;
}
