// Item lists, templates, resource sets, the headless display and pixels for
// the window and dialog tests.
#include "tests/support/GuiFixtures.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>

#include "toolbox/gui/Display.h"
#include "toolbox/core/Resources.h"

namespace testsupport {
namespace {

// Builds dialog items and templates as big-endian bytes, opens them as a resource file, runs the
// headless display, and reads or fills pixels. The byte writers append to a growing string, high
// byte first, so the result does not depend on the machine's byte order. The display and the
// resource file are process-wide toolbox state tied to the lifetime of an object here, so a test
// keeps those objects alive while it uses windows.
void Put16(std::string* s, int v) {
  s->push_back(char((v >> 8) & 0xFF));
  s->push_back(char(v & 0xFF));
}

void PutRect(std::string* s, const Rect& r) {
  Put16(s, r.top);
  Put16(s, r.left);
  Put16(s, r.bottom);
  Put16(s, r.right);
}

}  // namespace

Pascal::Pascal(const std::string& text) {
  // The length has to fit in one byte, so a text of 300 characters is cut to its first 255.
  size_t n = std::min<size_t>(text.size(), 255);
  bytes_[0] = uint8_t(n);
  std::memcpy(bytes_ + 1, text.data(), n);
}

ItemList& ItemList::Item(int type, Rect r, const std::string& data) {
  // Four zero bytes stand where the stored form keeps room for the item's handle.
  std::string item(4, '\0');
  PutRect(&item, r);
  item.push_back(char(type));
  item.push_back(char(data.size()));
  item += data;
  // The fixed part is 14 bytes, so the data alone decides the padding: "Yes" makes 17 bytes and
  // gets one more, while its length byte stays 3.
  if (data.size() % 2) item.push_back('\0');
  items_.push_back(item);
  return *this;
}

std::string ItemList::Bytes() const {
  std::string out;
  // The stored count is one less than the number of items: three items give 2, and an empty list
  // gives -1, written as FF FF.
  Put16(&out, int(items_.size()) - 1);
  for (const std::string& item : items_) out += item;
  return out;
}

std::string TemplateBytes(Rect bounds, int16_t procID, int16_t itemsID, const std::string& title, bool visible) {
  std::string out;
  PutRect(&out, bounds);
  Put16(&out, procID);
  out.push_back(char(visible ? 1 : 0));
  out.push_back('\0');
  out.push_back('\0');  // no close box
  out.push_back('\0');
  Put16(&out, 0);  // reference value
  Put16(&out, 0);
  Put16(&out, itemsID);
  out.push_back(char(title.size()));
  out += title;
  // The title's length byte follows 20 fixed bytes, so "Test" ends at 25 and is padded to 26.
  if (out.size() % 2) out.push_back('\0');
  return out;
}

ResourceSet::ResourceSet(const std::vector<ResourceBytes>& resources) {
  std::vector<TBResourceEntry> entries;
  for (const ResourceBytes& r : resources)
    entries.push_back({r.type, r.id, nullptr, reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size()});
  refNum_ = TBOpenResourceSet(entries.data(), entries.size());
  EXPECT_GT(refNum_, 0) << "the resource set could not be opened";
}

ResourceSet::~ResourceSet() {
  // A set that failed to open has no positive number, and there is nothing to close.
  if (refNum_ > 0) CloseResFile(refNum_);
}

HeadlessScreen::HeadlessScreen(int16_t width, int16_t height) { TBUseHeadlessDisplay(width, height); }

HeadlessScreen::~HeadlessScreen() { TBUseNoDisplay(); }

bool HeadlessScreen::Script(const std::string& text) {
  int32_t line = 0;
  char why[256];
  bool ok = TBSetEventScript(text.c_str(), &line, why, sizeof why);
  EXPECT_TRUE(ok) << "line " << line << ": " << why;
  return ok;
}

RGB PixelOf(CGrafPtr port, int x, int y) {
  PixMapHandle pm = GetPortPixMap(port);
  const Rect& b = (**pm).bounds;
  // Coordinates are made relative to the bounds: with left at 10, x = 12 starts at byte 8 of its
  // row. The point must lie inside the bounds, and the first of the four bytes is not colour.
  const auto* p =
      reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm)) + (y - b.top) * GetPixRowBytes(pm) + (x - b.left) * 4;
  return RGB{p[1], p[2], p[3]};
}

void FillPort(CGrafPtr port, RGB colour) {
  PixMapHandle pm = GetPortPixMap(port);
  const Rect& b = (**pm).bounds;
  // Counting from zero covers the whole pixel map wherever its bounds start.
  for (int y = 0; y < b.bottom - b.top; ++y) {
    auto* p = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm)) + y * GetPixRowBytes(pm);
    for (int x = 0; x < b.right - b.left; ++x) {
      p[x * 4] = 0xFF;
      p[x * 4 + 1] = colour.r;
      p[x * 4 + 2] = colour.g;
      p[x * 4 + 3] = colour.b;
    }
  }
}

// libpng's simplified reading interface, found at run time, since the tests
// are not linked with it.
bool ReadPng(const std::string& path, Picture* picture) {
  void* lib = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  using Begin = int (*)(png_imagep, const char*);
  using Finish = int (*)(png_imagep, png_const_colorp, void*, png_int_32, void*);
  using Free = void (*)(png_imagep);
  auto begin = reinterpret_cast<Begin>(dlsym(lib, "png_image_begin_read_from_file"));
  auto finish = reinterpret_cast<Finish>(dlsym(lib, "png_image_finish_read"));
  auto release = reinterpret_cast<Free>(dlsym(lib, "png_image_free"));
  bool ok = false;
  if (begin && finish && release) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (begin(&image, path.c_str())) {
      // The format is chosen between the two calls, since the size macro and the final read both
      // depend on it. A 10 by 4 image takes 120 bytes, and the zero stride below means rows
      // without gaps, as Picture::At expects.
      image.format = PNG_FORMAT_RGB;
      picture->width = int(image.width);
      picture->height = int(image.height);
      picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
      ok = finish(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
      release(&image);
    }
  }
  dlclose(lib);
  return ok;
}

}  // namespace testsupport
