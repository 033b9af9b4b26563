// What every filter of the pack provides to the harness: its settings
// defaults, its per-run parameters and its marking at 8 and 16 bits. The
// processing call calls these; the filter's own folder defines them. A
// filter's dialog is its own: its marking opens it unless the run is silent.
#pragma once

#include "harness/imagestore/ImageStore.h"
#include "harness/record/ImageInfo.h"
#include "harness/settings/SPBlock.h"

// Re-initialises the block under the filter's signature and adds its input
// settings, their defaults taken from the run record's value slots. Returns 0
// or a Mac OS result code.
int32_t GetDefaultSettings(ImageInfo* info, SPBlock* block, int32_t unused);

// Makes the run's parameter handle and stores it through runHandle. Returns 0
// or a Mac OS result code.
int32_t GetParameters(NamedImage* image, ImageInfo* info, Handle* runHandle, SPBlock* block, Boolean silent);

// Filters an image of one byte per sample in place; asks for the filter's
// settings in its dialog unless silent, and writes the settings it used back
// to the block and to the run record's value slots. Returns 0, -128 when the
// user cancelled, or another Mac OS result code.
int32_t ProcessImage(NamedImage* image, ImageInfo* info, Handle parameters, SPBlock* settings, Boolean silent);

// The same for two bytes per sample (samples 0 to 32768, 32768 white).
int32_t ProcessImage16_48(NamedImage* image, ImageInfo* info, Handle parameters, SPBlock* settings,
                          Boolean silent);
