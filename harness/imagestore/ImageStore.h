// The image store: whole images kept for the length of a run under a name, in
// one locked memory block or in a scratch file, read and written by rows.
#pragma once

#include "toolbox/core/MacTypes.h"

// Scratch file layout (and memory block layout): a 6-byte header of three
// signed 16-bit values in the machine's byte order (bytesPerPixel, width,
// height), then height rows of rowBytes bytes.
constexpr long kImageHeaderSize = 6;
// The largest image tried in memory; larger ones go to a scratch file.
constexpr uint64_t kMaxMemoryImageSize = 0x20000008;
constexpr long kClearBufferSize = 0x80000;
constexpr OSType kScratchCreator = FourCC('C', 'R', 'E', 'A');
constexpr OSType kScratchFileType = FourCC('T', 'Y', 'P', 'E');

struct NamedImage {
  uint8_t onDisk;  // 1 when the image has a scratch file
  uint8_t keep;    // the caller's keep-as-file request
  int16_t refNum;  // the open scratch file, -1 in memory-only mode
  int16_t bytesPerPixel;
  int16_t width;
  int16_t height;
  Handle dataHandle;  // null when the image lives in its scratch file only
  Ptr data;           // start of the locked block while dataHandle is set
  Str255 name;        // also the scratch file's name
  uint8_t pivoted;
};

struct ImageDims {
  int16_t bytesPerPixel;
  int16_t width;
  int16_t height;
};

// Creates the image, filled with zero bytes. *image receives the record as soon
// as it exists, so on a later failure the caller still tosses it. Returns 0,
// -108, -34 or the File Manager's code.
int MakeNamedImage(ConstStr255Param name, Boolean keep, int16_t width, int16_t height, int16_t bytesPerPixel,
                   NamedImage** image);
int MakeImage(int16_t width, int16_t height, int16_t bytesPerPixel, NamedImage** image);        // "BackingStore"
int MakeAlphaImage(int16_t width, int16_t height, int16_t bytesPerPixel, NamedImage** image);   // "AlphaImage"
int MakeSelectionImage(int16_t width, int16_t height, int16_t bytesPerPixel, NamedImage** image);  // "SelectionImage"

// Releases the image; with a scratch file, or with no image at all, also
// deletes the scratch file of that name.
void TossNamedImage(ConstStr255Param name, NamedImage* image);
void TossImage(NamedImage* image);  // image must not be null
void TossAlphaImage(NamedImage* image);
void TossSelectionImage(NamedImage* image);

// Row transfers: up to count bytes of row `row` from byte `offset`, cut at the
// row's end; nothing happens for a row or offset outside the image.
void PutLine(NamedImage* image, int32_t offset, int32_t row, int32_t count, const void* buffer);
void GetLine(NamedImage* image, int32_t offset, int32_t row, int32_t count, void* buffer);
void GetImageData(NamedImage* image, ImageDims* dims);

// Releases the process-wide text world if one exists.
void _DestroyTWBuffer(void);

// The process-wide off-screen text world; all zero while none exists.
struct TextWorld {
  void* world;
  void* baseAddr;
  void* pixMap;
  int32_t rowBytes;
};
extern TextWorld gTW;
