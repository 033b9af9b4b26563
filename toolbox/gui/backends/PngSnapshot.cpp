// Snapshots: a window's content written as an 8-bit RGB PNG through libpng.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "toolbox/gui/Display.h"
#include "toolbox/gui/WindowsPrivate.h"

namespace {

// Writes a window's pixels to a PNG file, on request or when a visible dialog closes. The closing
// path goes through TBSnapshotWindow too, using the path stored beforehand and keeping the result
// for a later query. This type closes the file on each return.
struct File {
  FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

std::string gCloseSnapshotPath;
// Holds fnfErr until a closing snapshot is tried; TBSnapshotWindow itself does not return that
// code.
OSErr gCloseSnapshotResult = fnfErr;

}  // namespace

namespace tb {

void SnapshotOnClose(WindowRef window) {
  // The path stays set afterwards, so a second dialog's closing replaces the first one's file and
  // result.
  if (gCloseSnapshotPath.empty() || !window->dialog || !window->visible) return;
  gCloseSnapshotResult = TBSnapshotWindow(window, gCloseSnapshotPath.c_str());
}

}  // namespace tb

extern "C" {

void TBSetCloseSnapshot(const char* pngPath) {
  gCloseSnapshotPath = pngPath ? pngPath : "";
  gCloseSnapshotResult = fnfErr;
}

OSErr TBCloseSnapshotResult(void) { return gCloseSnapshotResult; }

OSErr TBSnapshotWindow(WindowRef window, const char* pngPath) {
  if (!tb::IsWindow(window) || !pngPath) return paramErr;
  const Rect& r = window->port.portRect;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return paramErr;
  File file{std::fopen(pngPath, "wb")};
  if (!file.f) return ioErr;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    // Serves both failures, since libpng accepts a pointer to a null struct here.
    png_destroy_write_struct(&png, nullptr);
    return ioErr;
  }
  // Allocated before setjmp, so a jump back does not skip its destructor.
  std::vector<png_byte> row(size_t(width) * 3);
  // libpng reports a failure by jumping back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return ioErr;
  }
  png_init_io(png, file.f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = &window->pixels[size_t(y) * width * tb::kBytesPerPixel];
    for (int x = 0; x < width; ++x) {
      // The first of a pixel's four bytes is left out: for x = 2, bytes 9 to 11 go to row bytes 6
      // to 8.
      row[size_t(x) * 3] = p[x * 4 + 1];
      row[size_t(x) * 3 + 1] = p[x * 4 + 2];
      row[size_t(x) * 3 + 2] = p[x * 4 + 3];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Flushed here because the result of the later fclose is not looked at; a failed write of
  // buffered bytes still yields ioErr.
  return std::fflush(file.f) == 0 ? noErr : ioErr;
}

}  // extern "C"
