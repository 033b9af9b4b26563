// Window frames: how wide each kind's frame and title bar are, where a
// window's parts lie on the screen, and the picture of a whole window that
// the presenters show.
#include <cstring>

#include "toolbox/gui/WindowsPrivate.h"

namespace {

constexpr int16_t kTitleBarHeight = 20;
constexpr int16_t kDoubleFrame = 5;  // black, white, two black, white
constexpr int16_t kShadow = 2;

constexpr RGBColor kBlack = {0, 0, 0};
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kTitleFill = {0xDDDD, 0xDDDD, 0xDDDD};
constexpr RGBColor kInactiveTitle = {0x8888, 0x8888, 0x8888};

// A window definition's variant: the low four bits of the kind. Definitions
// other than the standard one (the host's, for one) are drawn as the
// standard variant of the same number.
int16_t Variant(int16_t procID) { return int16_t(procID & 15); }

bool HasTitleBar(int16_t procID) {
  switch (Variant(procID)) {
    case documentProc:
    case noGrowDocProc:
    case movableDBoxProc:
    case 8:   // zoomDocProc
    case 12:  // zoomNoGrow
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace tb {

FrameMetrics FrameFor(int16_t procID) {
  if (HasTitleBar(procID)) return FrameMetrics{1, kTitleBarHeight, 1, 1, kTitleBarHeight};
  switch (Variant(procID)) {
    case dBoxProc:
      return FrameMetrics{kDoubleFrame, kDoubleFrame, kDoubleFrame, kDoubleFrame, 0};
    case altDBoxProc:
      return FrameMetrics{1, 1, 1 + kShadow, 1 + kShadow, 0};
    default:
      return FrameMetrics{1, 1, 1, 1, 0};
  }
}

Rect ContentRect(WindowRef window) {
  Rect r = window->port.portRect;
  OffsetRect(&r, window->origin.h, window->origin.v);
  return r;
}

Rect StructureRect(WindowRef window) {
  Rect c = ContentRect(window);
  FrameMetrics m = FrameFor(window->procID);
  return Rect{int16_t(c.top - m.top), int16_t(c.left - m.left), int16_t(c.bottom + m.bottom),
              int16_t(c.right + m.right)};
}

Rect TitleBarRect(WindowRef window) {
  FrameMetrics m = FrameFor(window->procID);
  if (m.titleBar == 0) return Rect{0, 0, 0, 0};
  Rect s = StructureRect(window);
  return Rect{s.top, s.left, int16_t(s.top + m.titleBar), s.right};
}

void ComposeWindow(WindowRef window, std::vector<uint8_t>* pixels, int* width, int* height) {
  const Rect s = StructureRect(window);
  const FrameMetrics m = FrameFor(window->procID);
  *width = s.right - s.left;
  *height = s.bottom - s.top;
  pixels->assign(size_t(*width) * size_t(*height) * kBytesPerPixel, 0xFF);

  // The frame is drawn with QuickDraw itself, in a port over the buffer with
  // the structure's top-left corner at (0, 0).
  OpaqueGrafPtr frame{};
  InitPort(&frame, reinterpret_cast<Ptr>(pixels->data()), *width * kBytesPerPixel,
           Rect{0, 0, int16_t(*height), int16_t(*width)});
  GrafPtr saved = CurrentPort();
  SetPort(&frame);
  RGBForeColor(&kBlack);
  RGBBackColor(&kWhite);
  Rect outline{0, 0, int16_t(*height), int16_t(*width)};
  if (Variant(window->procID) == altDBoxProc) {
    outline.right = int16_t(outline.right - kShadow);
    outline.bottom = int16_t(outline.bottom - kShadow);
    Rect right{kShadow, outline.right, int16_t(*height), int16_t(*width)};
    Rect bottom{outline.bottom, kShadow, int16_t(*height), int16_t(*width)};
    PaintRect(&right);
    PaintRect(&bottom);
  }
  FrameRect(&outline);
  if (Variant(window->procID) == dBoxProc) {
    Rect inner = outline;
    InsetRect(&inner, 2, 2);
    PenSize(2, 2);
    FrameRect(&inner);
    PenSize(1, 1);
  }
  if (m.titleBar > 0) {
    Rect bar{1, 1, int16_t(m.titleBar - 1), int16_t(*width - 1)};
    RGBForeColor(&kTitleFill);
    PaintRect(&bar);
    RGBForeColor(&kBlack);
    MoveTo(0, int16_t(m.titleBar - 1));
    LineTo(int16_t(*width - 1), int16_t(m.titleBar - 1));
    if (!window->title.empty()) {
      FontInfo fi;
      TextFace(bold);
      GetFontInfo(&fi);
      int16_t n = int16_t(window->title.size());
      int16_t w = TextWidth(window->title.data(), 0, n);
      RGBForeColor(window->hilited ? &kBlack : &kInactiveTitle);
      MoveTo(int16_t((*width - w) / 2), int16_t((m.titleBar - 1 + fi.ascent - fi.descent) / 2));
      DrawText(window->title.data(), 0, n);
    }
  }
  SetCurrentPort(saved);

  const Rect& c = window->port.portRect;
  const size_t rowBytes = size_t(c.right - c.left) * kBytesPerPixel;
  for (int y = 0; y < c.bottom - c.top; ++y)
    std::memcpy(&(*pixels)[(size_t(y + m.top) * *width + m.left) * kBytesPerPixel], &window->pixels[y * rowBytes],
                rowBytes);
}

}  // namespace tb
