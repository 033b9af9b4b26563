// The window display through SDL2: each visible toolbox window is a window
// of the window system, with its title and close button, showing the
// toolbox's own frame and pixels; mouse and keyboard become toolbox events,
// and an exposed window is shown again from its pixels. On a high-density
// screen every toolbox pixel is shown as a square of whole screen pixels.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "toolbox/gui/EventsPrivate.h"
#include "toolbox/core/MacRoman.h"
#include "toolbox/gui/QDPrivate.h"
#include "toolbox/gui/WindowsPrivate.h"
#include "toolbox/gui/backends/DisplayDriver.h"

namespace {

// SDL2 is opened when a window display is first asked for, not linked: it
// brings the window systems' and the sound libraries with it, whose mapping
// costs every run several milliseconds, also the many that never open a
// window.
#define TB_SDL_CALLS(X) \
  X(SDL_CaptureMouse) \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateWindow) \
  X(SDL_DestroyWindow) \
  X(SDL_FreeSurface) \
  X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetDisplayBounds) \
  X(SDL_GetDisplayDPI) \
  X(SDL_GetError) \
  X(SDL_GetModState) \
  X(SDL_GetWindowID) \
  X(SDL_GetWindowSurface) \
  X(SDL_InitSubSystem) \
  X(SDL_PollEvent) \
  X(SDL_PumpEvents) \
  X(SDL_Quit) \
  X(SDL_QuitSubSystem) \
  X(SDL_RaiseWindow) \
  X(SDL_SetHint) \
  X(SDL_SetSurfaceBlendMode) \
  X(SDL_SetWindowPosition) \
  X(SDL_SetWindowTitle) \
  X(SDL_StartTextInput) \
  X(SDL_StopTextInput) \
  X(SDL_UpdateWindowSurface) \
  X(SDL_UpperBlit) \
  X(SDL_WaitEventTimeout) \
  X(SDL_WasInit)

struct SdlCalls {
#define TB_SDL_POINTER(name) decltype(&::name) name = nullptr;
  TB_SDL_CALLS(TB_SDL_POINTER)
#undef TB_SDL_POINTER
};

SdlCalls gSdl;

// Opens SDL2 once per process; the calls stay usable from then on.
bool LoadSdl(std::string* whyNot) {
  static void* library = nullptr;
  if (library) return true;
  void* opened = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!opened) {
    const char* reason = dlerror();
    *whyNot = std::string("no display: SDL2 cannot be loaded: ") + (reason ? reason : "unknown reason");
    return false;
  }
  SdlCalls calls;
  bool complete = true;
#define TB_SDL_RESOLVE(name)                                                 \
  calls.name = reinterpret_cast<decltype(&::name)>(dlsym(opened, #name)); \
  complete = complete && calls.name != nullptr;
  TB_SDL_CALLS(TB_SDL_RESOLVE)
#undef TB_SDL_RESOLVE
  if (!complete) {
    *whyNot = "no display: the SDL2 library lacks calls the display needs";
    dlclose(opened);
    return false;
  }
  gSdl = calls;
  library = opened;
  return true;
}

// While the button is held, each look at it waits this long for the mouse.
constexpr int kTrackWaitMs = 10;

// SDL's drivers that show nothing: with one of them there is no display.
bool IsInvisibleDriver(const char* name) {
  return !name || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
         std::strcmp(name, "evdev") == 0;
}

EventModifiers Modifiers() {
  SDL_Keymod m = gSdl.SDL_GetModState();
  EventModifiers out = 0;
  if (m & KMOD_SHIFT) out |= shiftKey;
  if (m & (KMOD_CTRL | KMOD_GUI)) out |= cmdKey;  // Control or the logo key stand for Command
  if (m & KMOD_ALT) out |= optionKey;
  if (m & KMOD_CAPS) out |= alphaLock;
  return out;
}

void PostKey(uint8_t character, uint8_t keyCode, EventModifiers modifiers) {
  tb::PostInput(keyDown, uintptr_t(character) | (uintptr_t(keyCode) << 8), modifiers);
}

struct SpecialKey {
  SDL_Keycode sym;
  uint8_t character;
  uint8_t keyCode;
};
constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_RETURN, kReturnCharCode, kReturnKeyCode},       {SDLK_KP_ENTER, kEnterCharCode, kEnterKeyCode},
    {SDLK_ESCAPE, kEscapeCharCode, kEscapeKeyCode},       {SDLK_TAB, kTabCharCode, kTabKeyCode},
    {SDLK_BACKSPACE, kBackspaceCharCode, kDeleteKeyCode}, {SDLK_DELETE, kDeleteCharCode, kForwardDeleteKeyCode},
    {SDLK_LEFT, kLeftArrowCharCode, kLeftArrowKeyCode},   {SDLK_RIGHT, kRightArrowCharCode, kRightArrowKeyCode},
    {SDLK_UP, kUpArrowCharCode, kUpArrowKeyCode},         {SDLK_DOWN, kDownArrowCharCode, kDownArrowKeyCode},
};

void QuitVideo();

// Screens of this many dots per inch and more show each toolbox pixel as
// two screen pixels (three from three times as many, and so on).
constexpr float kBaseDotsPerInch = 96.0f;
constexpr int kLargestScale = 8;

// TESSIVAR_SCALE=N chooses the factor; otherwise the display's density does.
int ScaleFor(int displayIndex) {
  if (const char* setting = std::getenv("TESSIVAR_SCALE")) {
    int n = std::atoi(setting);
    if (n >= 1 && n <= kLargestScale) return n;
  }
  float dpi = 0;
  if (gSdl.SDL_GetDisplayDPI(displayIndex, &dpi, nullptr, nullptr) != 0 || dpi <= 0) return 1;
  return std::clamp(int(dpi / kBaseDotsPerInch + 0.05f), 1, kLargestScale);
}

class SdlDisplay : public tb::Display {
 public:
  explicit SdlDisplay(int scale) : scale_(scale) {}
  ~SdlDisplay() override {
    for (auto& entry : shown_) gSdl.SDL_DestroyWindow(entry.second.window);
    gSdl.SDL_StopTextInput();
    QuitVideo();
  }

  TBDisplayKind Kind() const override { return kTBWindowDisplay; }

  void WindowChanged(WindowRef window, tb::WindowChange change) override {
    switch (change) {
      case tb::WindowChange::kDisposed:
      case tb::WindowChange::kHidden:
        Forget(window);
        break;
      case tb::WindowChange::kMoved:
        if (Shown* s = Find(window)) {
          Rect r = tb::StructureRect(window);
          gSdl.SDL_SetWindowPosition(s->window, r.left * scale_, r.top * scale_);
        }
        break;
      case tb::WindowChange::kResized:
        Forget(window);
        break;
      case tb::WindowChange::kRetitled:
        if (Shown* s = Find(window)) gSdl.SDL_SetWindowTitle(s->window, TitleOf(window).c_str());
        break;
      case tb::WindowChange::kReordered:
        if (Shown* s = Find(window)) gSdl.SDL_RaiseWindow(s->window);
        break;
      case tb::WindowChange::kCreated:
      case tb::WindowChange::kShown:
        break;  // made when it is first presented
    }
    stale_ = true;
  }

  void Present() override {
    if (!stale_ && tb::DrawGeneration() == presented_) return;
    presented_ = tb::DrawGeneration();
    stale_ = false;
    const std::vector<WindowRef>& windows = tb::WindowList();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      if ((*it)->visible) Show(*it);
    // Composing draws the frames, which counts as drawing.
    presented_ = tb::DrawGeneration();
  }

  void Pump(int waitMs) override {
    Present();
    SDL_Event e;
    if (gSdl.SDL_WaitEventTimeout(&e, std::max(waitMs, 1))) Handle(e);
    Drain();
  }

  void TrackStep() override {
    SDL_Event e;
    if (gSdl.SDL_WaitEventTimeout(&e, kTrackWaitMs)) Handle(e);
    Drain();
  }

  void Poll() override {
    gSdl.SDL_PumpEvents();
    Drain();
  }

 private:
  struct Shown {
    SDL_Window* window;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> scaled;
  };

  static std::string TitleOf(WindowRef window) {
    std::string utf8;
    for (char c : window->title) {
      uint32_t u = TBMacRomanToUnicode(uint8_t(c));
      if (u < 0x80) {
        utf8 += char(u);
      } else if (u < 0x800) {
        utf8 += char(0xC0 | (u >> 6));
        utf8 += char(0x80 | (u & 0x3F));
      } else {
        utf8 += char(0xE0 | (u >> 12));
        utf8 += char(0x80 | ((u >> 6) & 0x3F));
        utf8 += char(0x80 | (u & 0x3F));
      }
    }
    return utf8;
  }

  Shown* Find(WindowRef window) {
    auto it = shown_.find(window);
    return it == shown_.end() ? nullptr : &it->second;
  }

  WindowRef Owner(Uint32 sdlWindowID) {
    for (auto& entry : shown_)
      if (gSdl.SDL_GetWindowID(entry.second.window) == sdlWindowID) return entry.first;
    return nullptr;
  }

  void Forget(WindowRef window) {
    auto it = shown_.find(window);
    if (it == shown_.end()) return;
    gSdl.SDL_DestroyWindow(it->second.window);
    shown_.erase(it);
  }

  void Show(WindowRef window) {
    Shown* s = Find(window);
    Rect r = tb::StructureRect(window);
    if (!s) {
      SDL_Window* w = gSdl.SDL_CreateWindow(TitleOf(window).c_str(), r.left * scale_, r.top * scale_,
                                       (r.right - r.left) * scale_, (r.bottom - r.top) * scale_, SDL_WINDOW_SHOWN);
      if (!w) return;
      s = &shown_.emplace(window, Shown{w, {}, {}}).first->second;
    }
    int width, height;
    tb::ComposeWindow(window, &s->pixels, &width, &height);
    if (scale_ > 1) {
      Enlarge(s->pixels, width, height, &s->scaled);
      s->pixels.swap(s->scaled);
      width *= scale_;
      height *= scale_;
    }
    SDL_Surface* target = gSdl.SDL_GetWindowSurface(s->window);
    SDL_Surface* source = gSdl.SDL_CreateRGBSurfaceWithFormatFrom(s->pixels.data(), width, height, 32,
                                                             width * tb::kBytesPerPixel, SDL_PIXELFORMAT_ARGB32);
    if (target && source) {
      gSdl.SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
      gSdl.SDL_UpperBlit(source, nullptr, target, nullptr);
      gSdl.SDL_UpdateWindowSurface(s->window);
    }
    if (source) gSdl.SDL_FreeSurface(source);
  }

  // Each pixel as a square of scale_ x scale_.
  void Enlarge(const std::vector<uint8_t>& from, int width, int height, std::vector<uint8_t>* to) const {
    const size_t k = size_t(scale_), px = tb::kBytesPerPixel;
    to->resize(from.size() * k * k);
    const size_t outRow = size_t(width) * k * px;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = &(*to)[size_t(y) * k * outRow];
      for (int x = 0; x < width; ++x)
        for (size_t i = 0; i < k; ++i) std::memcpy(row + (size_t(x) * k + i) * px, &from[(size_t(y) * width + x) * px], px);
      for (size_t i = 1; i < k; ++i) std::memcpy(row + i * outRow, row, outRow);
    }
  }

  // The mouse on the screen, from a position in one of the windows.
  void MouseAt(Uint32 sdlWindowID, int x, int y) {
    WindowRef window = Owner(sdlWindowID);
    if (!window) return;
    Rect r = tb::StructureRect(window);
    tb::SetMouse(Point{int16_t(std::clamp(r.top + y / scale_, -32768, 32767)),
                       int16_t(std::clamp(r.left + x / scale_, -32768, 32767))});
  }

  void Drain() {
    SDL_Event e;
    while (gSdl.SDL_PollEvent(&e)) Handle(e);
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEMOTION:
        MouseAt(e.motion.windowID, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        MouseAt(e.button.windowID, e.button.x, e.button.y);
        tb::SetButton(true);
        gSdl.SDL_CaptureMouse(SDL_TRUE);
        tb::PostInput(mouseDown, 0, Modifiers());
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        MouseAt(e.button.windowID, e.button.x, e.button.y);
        tb::SetButton(false);
        gSdl.SDL_CaptureMouse(SDL_FALSE);
        tb::PostInput(mouseUp, 0, Modifiers());
        break;
      case SDL_KEYDOWN:
        Key(e.key.keysym.sym);
        break;
      case SDL_TEXTINPUT:
        if (Modifiers() & cmdKey) break;  // a Command key was taken as such at SDL_KEYDOWN
        Text(e.text.text);
        break;
      case SDL_WINDOWEVENT:
        Window(e.window);
        break;
      case SDL_QUIT:
        // Closing the window system's session answers as the cancel key.
        PostKey(kEscapeCharCode, kEscapeKeyCode, 0);
        break;
      default:
        break;
    }
  }

  void Key(SDL_Keycode sym) {
    EventModifiers m = Modifiers();
    for (const SpecialKey& k : kSpecialKeys)
      if (k.sym == sym) {
        PostKey(k.character, k.keyCode, m);
        return;
      }
    if ((m & cmdKey) && sym > 0x20 && sym < 0x7F) PostKey(uint8_t(sym), 0, m);
  }

  // Typed text, UTF-8, as Mac Roman keystrokes; what Mac Roman has not is
  // dropped.
  void Text(const char* utf8) {
    size_t i = 0;
    while (utf8[i]) {
      unsigned char c = static_cast<unsigned char>(utf8[i]);
      size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
      uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
      size_t k = 1;
      for (; k < length && utf8[i + k]; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
      i += k;
      if (k < length) break;
      uint8_t mac = TBUnicodeToMacRoman(code);
      if (mac >= 0x20 && mac != 0x7F) PostKey(mac, 0, Modifiers());
    }
  }

  void Window(const SDL_WindowEvent& w) {
    WindowRef window = Owner(w.windowID);
    switch (w.event) {
      case SDL_WINDOWEVENT_EXPOSED:
        stale_ = true;
        Present();
        break;
      case SDL_WINDOWEVENT_MOVED:
        // The window system may place a window otherwise than asked.
        if (window) {
          tb::FrameMetrics m = tb::FrameFor(window->procID);
          window->origin = Point{int16_t(w.data2 / scale_ + m.top), int16_t(w.data1 / scale_ + m.left)};
        }
        break;
      case SDL_WINDOWEVENT_CLOSE:
        PostKey(kEscapeCharCode, kEscapeKeyCode, 0);
        break;
      default:
        break;
    }
  }

  const int scale_;
  std::map<WindowRef, Shown> shown_;
  uint64_t presented_ = ~uint64_t(0);
  bool stale_ = true;
};

// Video is counted per display; SDL itself goes only when nothing of it is
// left, so a new display made before the old one goes keeps it.
void QuitVideo() {
  gSdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (gSdl.SDL_WasInit(SDL_INIT_EVERYTHING) == 0) gSdl.SDL_Quit();
}

}  // namespace

extern "C" {

Boolean TBUseWindowDisplay(char* whyNot, size_t whyNotSize) {
  // Without a window system to reach SDL would only probe, and complain on
  // stderr, before settling on an invisible driver; a driver named
  // explicitly is still tried.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
    tb::CopyReason("no display: neither DISPLAY nor WAYLAND_DISPLAY is set", whyNot, whyNotSize);
    return false;
  }
  std::string loadFailure;
  if (!LoadSdl(&loadFailure)) {
    tb::CopyReason(loadFailure, whyNot, whyNotSize);
    return false;
  }
  // The host handles Ctrl-C itself, and a click on a window that is not yet
  // the focus is still a click.
  gSdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  gSdl.SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Wayland's client library finds its socket through $XDG_RUNTIME_DIR (or
  // an absolute WAYLAND_DISPLAY); without it, it only prints a complaint of
  // its own, so only X11 is tried.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!std::getenv("SDL_VIDEODRIVER") && (!runtime || runtime[0] != '/') && !(wayland && wayland[0] == '/'))
    gSdl.SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (gSdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    tb::CopyReason(std::string("no display: ") + gSdl.SDL_GetError(), whyNot, whyNotSize);
    if (gSdl.SDL_WasInit(SDL_INIT_EVERYTHING) == 0) gSdl.SDL_Quit();
    return false;
  }
  const char* driver = gSdl.SDL_GetCurrentVideoDriver();
  if (IsInvisibleDriver(driver)) {
    tb::CopyReason(std::string("no display: SDL found only its '") + (driver ? driver : "none") + "' video driver", whyNot,
             whyNotSize);
    QuitVideo();
    return false;
  }
  // The toolbox sees the screen in its own pixels.
  const int scale = ScaleFor(0);
  SDL_Rect bounds;
  Rect screen{0, 0, 768, 1024};
  if (gSdl.SDL_GetDisplayBounds(0, &bounds) == 0)
    screen = Rect{int16_t(bounds.y / scale), int16_t(bounds.x / scale), int16_t((bounds.y + bounds.h) / scale),
                  int16_t((bounds.x + bounds.w) / scale)};
  gSdl.SDL_StartTextInput();
  tb::ReplaceDisplay(std::make_unique<SdlDisplay>(scale));
  tb::SetScreenBounds(screen);
  return true;
}

}  // extern "C"
