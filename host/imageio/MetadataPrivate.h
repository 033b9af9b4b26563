// Resolution, ICC profile and Exif in and out of each file type's library,
// so that a codec needs one call to read them and one to write them.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "host/Host.h"

// PNG: pHYs, iCCP and eXIf. The write goes between png_set_IHDR and
// png_write_info, inside the caller's setjmp.
void PngReadMetadata(png_structp png, png_infop info, HostMetadata* metadata);
void PngWriteMetadata(png_structp png, png_infop info, const HostDocument& doc);

// JPEG: the markers to keep are asked for before jpeg_read_header; JFIF
// density, APP2 ICC and APP1 Exif are read after it. The density is set
// before jpeg_start_compress, the markers written after it.
void JpegKeepMetadataMarkers(j_decompress_ptr info);
void JpegReadMetadata(j_decompress_ptr info, HostMetadata* metadata);
void JpegSetDensity(j_compress_ptr info, const HostMetadata& metadata);
void JpegWriteMetadataMarkers(j_compress_ptr info, const HostDocument& doc);

// TIFF: resolution, ICC profile and orientation (a TIFF's own Exif directory
// is not carried; the orientation of another type's Exif is).
void TiffReadMetadata(TIFF* tif, HostMetadata* metadata);
void TiffWriteMetadata(TIFF* tif, const HostDocument& doc);
