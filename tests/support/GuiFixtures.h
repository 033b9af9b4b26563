// Fixtures for the tests of windows and dialogs: item lists and dialog
// templates in their stored form, resource sets that live as long as a test,
// the headless display with an event script, and pixels read back from a
// port or a PNG snapshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/gui/QuickDraw.h"

namespace testsupport {

// A length-prefixed string literal: P("\x02OK").
inline ConstStr255Param P(const char* s) { return reinterpret_cast<ConstStr255Param>(s); }

// A length-prefixed copy of a string: Pascal("255").
class Pascal {
 public:
  explicit Pascal(const std::string& text);
  operator ConstStr255Param() const { return bytes_; }

 private:
  Str255 bytes_;
};

// An item list ('DITL') as stored: big-endian, items padded to even sizes.
class ItemList {
 public:
  ItemList& Item(int type, Rect r, const std::string& data = "");
  ItemList& Button(Rect r, const std::string& title) { return Item(4, r, title); }
  ItemList& Static(Rect r, const std::string& text) { return Item(8, r, text); }
  ItemList& Edit(Rect r, const std::string& text) { return Item(16, r, text); }
  ItemList& User(Rect r, bool enabled = true) { return Item(enabled ? 0 : 128, r); }
  std::string Bytes() const;

 private:
  std::vector<std::string> items_;
};

// A dialog template ('DLOG') as stored.
std::string TemplateBytes(Rect bounds, int16_t procID, int16_t itemsID, const std::string& title = "Test",
                          bool visible = true);

struct ResourceBytes {
  OSType type;
  int16_t id;
  std::string bytes;
};

// Opened as the current resource file; closed when the object goes.
class ResourceSet {
 public:
  explicit ResourceSet(const std::vector<ResourceBytes>& resources);
  ~ResourceSet();
  ResourceSet(const ResourceSet&) = delete;
  ResourceSet& operator=(const ResourceSet&) = delete;
  int16_t refNum() const { return refNum_; }

 private:
  int16_t refNum_;
};

// The headless display with a main screen of the given size, for as long as
// the object lives; no display again afterwards.
class HeadlessScreen {
 public:
  HeadlessScreen(int16_t width = 1024, int16_t height = 768);
  ~HeadlessScreen();
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;
  // Replaces the script; false (with a test failure) for a malformed one.
  bool Script(const std::string& text);
};

struct RGB {
  uint8_t r, g, b;
  bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const RGB& o) const { return !(*this == o); }
};
constexpr RGB kWhitePixel = {255, 255, 255};
constexpr RGB kBlackPixel = {0, 0, 0};

// Pixel (x, y) of a port in its own coordinates.
RGB PixelOf(CGrafPtr port, int x, int y);
void FillPort(CGrafPtr port, RGB colour);

// A PNG read back through the system's libpng, 8-bit RGB. False when it
// cannot be read (or libpng cannot be found).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  RGB At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return RGB{p[0], p[1], p[2]};
  }
};
bool ReadPng(const std::string& path, Picture* picture);

}  // namespace testsupport
