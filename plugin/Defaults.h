// The Contour filter's own settings: its four levels with their limits and
// defaults, and the per-run parameter handle.
#pragma once

#include "plugin/ImageInfo.h"
#include "settings/SPBlock.h"

constexpr OSType kContourSignature = FourCC('T', 'c', 'n', 't');
constexpr OSType kLevelKeys[4] = {FourCC('C', 't', 'r', '1'), FourCC('C', 't', 'r', '2'),
                                   FourCC('C', 't', 'r', '3'), FourCC('C', 't', 'r', '4')};
constexpr int32_t kLevelMax = 255;

// Re-initialises the block as 'Tcnt' and adds the four levels; level i has the
// minimum i and the default of value slot 44 + i, truncated. Returns 0.
int32_t GetDefaultSettings(ImageInfo* info, SPBlock* block, int32_t unused);
// Makes the run's 2-byte handle and stores it through runHandle. Returns 0.
int32_t GetParameters(NamedImage* image, ImageInfo* info, Handle* runHandle, SPBlock* block, Boolean silent);
