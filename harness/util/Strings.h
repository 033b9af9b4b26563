// Zero-terminated and length-prefixed strings, and the plain-text writers
// that put one item into an open file.
#pragma once

#include "toolbox/core/MacTypes.h"

// Path and text buffers hold 513 characters and the terminating zero.
constexpr int32_t kCStringBufferSize = 514;

char* AllocateCString(int32_t size);
void DisposeCString(char* buffer);
// What DisposeCString does to a block of blockSize bytes before releasing it:
// "<deleted>" and a zero over the first 10 bytes, or a zero first byte when
// the block is smaller.
void _ScrubCString(char* buffer, Size blockSize);
void ConvertPStringToCString(unsigned char* buffer);
void ConvertCStringToPString(char* buffer);
void DuplicateCString(const char* source, char* destination, int32_t size);
void DuplicatePString(ConstStr255Param source, StringPtr destination);
void ConcatPStrings(ConstStr255Param first, ConstStr255Param second, StringPtr result);
void ConcatCStrings(const char* first, const char* second, char* result, int32_t size);

// Each writes the item at the file's mark, then a tab and a carriage return
// when asked; returns 0 or the first File Manager error.
int WriteStr(int16_t refNum, ConstStr255Param item, Boolean tab, Boolean cr);
int WriteCString(int16_t refNum, const char* item, Boolean tab, Boolean cr);
int WriteVal(int16_t refNum, int32_t item, Boolean tab, Boolean cr);
int WriteReal(int16_t refNum, float item, Boolean tab, Boolean cr);

// At most 14 characters, with the length byte first.
void RealToString(float value, StringPtr text);
