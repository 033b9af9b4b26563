// The image store: named images in one locked block of temporary memory, or
// in a scratch file of the process's private scratch folder when memory is
// refused or the image is too large, with the same row access either way.
#include "harness/imagestore/ImageStore.h"

#include <cstring>

#include "toolbox/core/Files.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/Memory.h"
#include "toolbox/gui/QuickDraw.h"

TextWorld gTW = {nullptr, nullptr, nullptr, 0};

namespace {

// The run's images, as length-prefixed names.
constexpr char kBackingStoreName[] = "\x0c" "BackingStore";
constexpr char kAlphaImageName[] = "\x0a" "AlphaImage";
constexpr char kSelectionImageName[] = "\x0e" "SelectionImage";
static_assert(kBackingStoreName[0] == sizeof kBackingStoreName - 2, "length byte of BackingStore");
static_assert(kAlphaImageName[0] == sizeof kAlphaImageName - 2, "length byte of AlphaImage");
static_assert(kSelectionImageName[0] == sizeof kSelectionImageName - 2, "length byte of SelectionImage");

ConstStr255Param PName(const char* name) { return reinterpret_cast<ConstStr255Param>(name); }

// Fits 32 bits: both factors are 16-bit.
int32_t RowBytes(const NamedImage* image) { return int32_t(image->width) * image->bytesPerPixel; }

// Formed in 64 bits so that no image size wraps into a small one.
uint64_t ImageSize(const NamedImage* image) {
  return uint64_t(RowBytes(image)) * uint64_t(image->height) + kImageHeaderSize;
}

OSErr FindScratchFolder(int16_t* vRefNum, long* dirID) {
  return FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, vRefNum, dirID);
}

// The header is three 16-bit values in the machine's byte order, written at
// the file's mark.
OSErr WriteHeader(const NamedImage* image) {
  int16_t header[3] = {image->bytesPerPixel, image->width, image->height};
  static_assert(sizeof header == kImageHeaderSize, "the scratch file header is 6 bytes");
  long count = kImageHeaderSize;
  return FSWrite(image->refNum, &count, header);
}

// Rows are read in order (the marking, the write-back, the dialog's passes):
// while the caller works on the row it has just got, the same bytes of the
// next row are already on their way from memory, which the processor's own
// prefetching does not do across the caller's work.
void ReadAhead(const NamedImage* image, int32_t nextRow, long position, long n) {
  if (nextRow >= image->height) return;
  constexpr long kCacheLine = 64;
  const Ptr next = image->data + position;
  for (long i = 0; i < n; i += kCacheLine) __builtin_prefetch(next + i, 0, 3);
}

// One row transfer with PutLine's addressing; the result is the File
// Manager's, noErr for memory and for anything outside the image.
OSErr TransferRow(NamedImage* image, int32_t offset, int32_t row, int32_t count, void* buffer, bool toImage) {
  int32_t rowBytes = RowBytes(image);
  if (offset < 0 || offset >= rowBytes || row < 0 || row >= image->height || count <= 0) return noErr;
  long n = count;
  if (long(offset) + count > rowBytes) n = rowBytes - offset;
  long position = kImageHeaderSize + long(row) * rowBytes + offset;
  if (image->dataHandle) {
    if (toImage)
      BlockMoveData(buffer, image->data + position, n);
    else {
      BlockMoveData(image->data + position, buffer, n);
      ReadAhead(image, row + 1, position + rowBytes, n);
    }
    return noErr;
  }
  if (image->refNum <= 0) return noErr;  // a refused image has nowhere to keep rows
  OSErr err = SetFPos(image->refNum, fsFromStart, position);
  if (err != noErr) return err;
  return toImage ? FSWrite(image->refNum, &n, buffer) : FSRead(image->refNum, &n, buffer);
}

// Used for a scratch file when no 512 KiB buffer can be had. A failed write
// ends the clearing and is reported, so a new image is never handed out half
// cleared.
OSErr ClearRowByRow(NamedImage* image) {
  int32_t rowBytes = RowBytes(image);
  Ptr zeros = NewPtrClear(rowBytes);
  if (!zeros) return memFullErr;
  OSErr result = noErr;
  for (int32_t row = 0; row < image->height && result == noErr; ++row)
    result = TransferRow(image, 0, row, rowBytes, zeros, true);
  DisposePtr(zeros);
  return result;
}

// Sets every row to zeros; in file-only mode the header is written again
// first. The first failed write ends it and is the result.
OSErr _ClearFile(NamedImage* image) {
  bool fileOnly = image->dataHandle == nullptr;
  Ptr zeros = NewPtrClear(kClearBufferSize);
  if (!zeros && !fileOnly) {
    // A memory block needs no buffer to be cleared, so it is always cleared.
    memset(image->data + kImageHeaderSize, 0, ImageSize(image) - kImageHeaderSize);
    return noErr;
  }
  if (!zeros) return ClearRowByRow(image);
  OSErr result = noErr;
  if (fileOnly) {
    result = SetFPos(image->refNum, fsFromStart, 0);
    if (result == noErr) result = WriteHeader(image);
  }
  uint64_t remaining = uint64_t(RowBytes(image)) * uint64_t(image->height);
  long position = kImageHeaderSize;
  while (result == noErr && remaining > 0) {
    long chunk = remaining >= uint64_t(kClearBufferSize) ? kClearBufferSize : long(remaining);
    remaining -= chunk;
    if (fileOnly)
      result = FSWrite(image->refNum, &chunk, zeros);
    else
      BlockMoveData(zeros, image->data + position, chunk);
    position += chunk;
  }
  DisposePtr(zeros);
  return result;
}

}  // namespace

int MakeNamedImage(ConstStr255Param name, Boolean keep, int16_t width, int16_t height, int16_t bytesPerPixel,
                   NamedImage** image) {
  NamedImage* made = reinterpret_cast<NamedImage*>(NewPtrClear(sizeof(NamedImage)));
  *image = made;
  if (!made) return memFullErr;
  made->bytesPerPixel = bytesPerPixel;
  made->width = width;
  made->height = height;
  made->keep = keep;
  made->pivoted = 0;
  made->refNum = -1;
  memcpy(made->name, name, size_t(name[0]) + 1);
  if (width < 0 || height < 0 || bytesPerPixel < 0) return memFullErr;

  // A file of this name left by a run that ended without tossing goes first.
  int16_t vRefNum = 0;
  long dirID = 0;
  OSErr folderErr = FindScratchFolder(&vRefNum, &dirID);
  if (folderErr == noErr) HDelete(vRefNum, dirID, made->name);

  uint64_t size = ImageSize(made);
  Handle block = nullptr;
  if (size <= kMaxMemoryImageSize) {
    OSErr memErr = noErr;
    block = TempNewHandleClear(Size(size), &memErr);
    if (memErr != noErr) block = nullptr;
  }
  if (block) {
    HLock(block);
    made->dataHandle = block;
    made->data = *block;
  }
  made->onDisk = (keep || !block) ? 1 : 0;
  // The block comes zero-filled, and a large one fresh from the system: a
  // second clearing would only touch every page of it before its first row.
  if (!made->onDisk) return noErr;

  if (folderErr != noErr) return folderErr;
  OSErr err = HCreate(vRefNum, dirID, made->name, kScratchCreator, kScratchFileType);
  if (err != noErr) return err;
  int16_t refNum = 0;
  err = HOpen(vRefNum, dirID, made->name, fsRdWrPerm, &refNum);
  if (err != noErr) {
    HDelete(vRefNum, dirID, made->name);
    return err;
  }
  made->refNum = refNum;
  // Unchecked: the clearing writes the header again, or, row by row, cannot
  // place row 0 without it.
  WriteHeader(made);
  long reserve = long(size);
  AllocContig(refNum, &reserve);
  if (_ClearFile(made) != noErr) {
    FSClose(refNum);
    made->refNum = -1;
    HDelete(vRefNum, dirID, made->name);
    return dskFulErr;
  }
  return noErr;
}

int MakeImage(int16_t width, int16_t height, int16_t bytesPerPixel, NamedImage** image) {
  return MakeNamedImage(PName(kBackingStoreName), 0, width, height, bytesPerPixel, image);
}

int MakeAlphaImage(int16_t width, int16_t height, int16_t bytesPerPixel, NamedImage** image) {
  return MakeNamedImage(PName(kAlphaImageName), 0, width, height, bytesPerPixel, image);
}

int MakeSelectionImage(int16_t width, int16_t height, int16_t bytesPerPixel, NamedImage** image) {
  return MakeNamedImage(PName(kSelectionImageName), 0, width, height, bytesPerPixel, image);
}

void TossNamedImage(ConstStr255Param name, NamedImage* image) {
  if (image) {
    if (image->dataHandle) {
      HUnlock(image->dataHandle);
      DisposeHandle(image->dataHandle);
      image->dataHandle = nullptr;
      image->data = nullptr;
    }
    if (!image->onDisk) {
      DisposePtr(reinterpret_cast<Ptr>(image));
      return;
    }
    if (image->refNum > 0) FSClose(image->refNum);
    image->refNum = -1;
  }
  int16_t vRefNum = 0;
  long dirID = 0;
  if (FindScratchFolder(&vRefNum, &dirID) == noErr) HDelete(vRefNum, dirID, name);
  if (image) DisposePtr(reinterpret_cast<Ptr>(image));
}

void TossImage(NamedImage* image) { TossNamedImage(image->name, image); }

void TossAlphaImage(NamedImage* image) { TossNamedImage(PName(kAlphaImageName), image); }

void TossSelectionImage(NamedImage* image) { TossNamedImage(PName(kSelectionImageName), image); }

void PutLine(NamedImage* image, int32_t offset, int32_t row, int32_t count, const void* buffer) {
  TransferRow(image, offset, row, count, const_cast<void*>(buffer), true);
}

void GetLine(NamedImage* image, int32_t offset, int32_t row, int32_t count, void* buffer) {
  TransferRow(image, offset, row, count, buffer, false);
}

void GetImageData(NamedImage* image, ImageDims* dims) {
  dims->bytesPerPixel = image->bytesPerPixel;
  dims->width = image->width;
  dims->height = image->height;
}

void _DestroyTWBuffer(void) {
  if (!gTW.world) return;
  DisposeGWorld(static_cast<GWorldPtr>(gTW.world));
  gTW = TextWorld{nullptr, nullptr, nullptr, 0};
}
