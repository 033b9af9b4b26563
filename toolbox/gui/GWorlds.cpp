// Off-screen graphics worlds of 32 bits per pixel, the current world, and the
// main screen's device record.
#include <new>

#include "toolbox/core/Memory.h"
#include "toolbox/gui/QDPrivate.h"

namespace {

constexpr int16_t kWorldDepth = 32;
constexpr int16_t kScreenDepth = 0;  // "the screen's depth"
constexpr int16_t kDirectDevice = 2;
constexpr Rect kDefaultScreen = {0, 0, 768, 1024};

GDevice gMainDevice = {kDirectDevice, nullptr, kDefaultScreen};
// A GDHandle points at a pointer to the record, so the address of this variable serves as the
// handle and stays valid for the whole run.
GDPtr gMainDevicePtr = &gMainDevice;

}  // namespace

namespace tb {

void SetScreenBounds(const Rect& bounds) { gMainDevice.gdRect = bounds; }

}  // namespace tb

extern "C" {

QDErr NewGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect, void*, GDHandle, GWorldFlags) {
  *offscreenGWorld = nullptr;
  // Depth 0 asks for the screen's depth and gets the same 32 bits as an explicit 32. The null test
  // must come before IsEmpty, which reads the rectangle. On this and every other failure the
  // caller's pointer is left null.
  if ((pixelDepth != kWorldDepth && pixelDepth != kScreenDepth) || !boundsRect || tb::IsEmpty(*boundsRect))
    return paramErr;
  int32_t width = boundsRect->right - boundsRect->left, height = boundsRect->bottom - boundsRect->top;
  int32_t rowBytes = width * tb::kBytesPerPixel;
  // A world 100 wide and 50 high has rows of 400 bytes and takes 20000 bytes, cleared to zero.
  Ptr pixels = NewPtrClear(Size(rowBytes) * height);
  if (!pixels) return memFullErr;
  auto* world = new (std::nothrow) OpaqueGrafPtr{};
  if (!world) {
    // No world record exists to own the pixels yet, so they have to be released here.
    DisposePtr(pixels);
    return memFullErr;
  }
  tb::InitPort(world, pixels, rowBytes, *boundsRect);
  world->worldPixels = pixels;
  *offscreenGWorld = world;
  return noErr;
}

void DisposeGWorld(GWorldPtr offscreenWorld) {
  // A port with a window is a window's own port, not a world, so it is left alone.
  if (!offscreenWorld || offscreenWorld->window) return;
  // The current port must be dropped before the record is deleted, or later drawing would go
  // through a dangling pointer.
  tb::ForgetPort(offscreenWorld);
  DisposePtr(offscreenWorld->worldPixels);
  delete offscreenWorld;
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
  if (port) *port = tb::CurrentPort();
  if (gdh) *gdh = &gMainDevicePtr;
}

// The device is ignored, since there is only the main one.
void SetGWorld(CGrafPtr port, GDHandle) { SetPort(port); }

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) { return GetPortPixMap(offscreenGWorld); }

// The pixels never move, so locking always succeeds.
Boolean LockPixels(PixMapHandle pm) { return pm != nullptr; }

void UnlockPixels(PixMapHandle) {}

Ptr GetPixBaseAddr(PixMapHandle pm) { return pm ? (*pm)->baseAddr : nullptr; }

long GetPixRowBytes(PixMapHandle pm) { return pm ? (*pm)->rowBytes : 0; }

GDHandle GetMainDevice(void) { return &gMainDevicePtr; }

GDHandle GetGDevice(void) { return &gMainDevicePtr; }

void GetQDGlobalsScreenBits(BitMap* screenBits) { *screenBits = BitMap{nullptr, 0, gMainDevice.gdRect}; }

}  // extern "C"
