// Reading a PNG's samples as they are: palettes and low depths expanded,
// 16-bit samples kept big-endian as the file has them and combined here.
#include "tests/gimp/RawPng.h"

#include <png.h>

#include <cstdio>

namespace gimptest {

// Decodes the whole image through libpng into a byte buffer, then unpacks it to one number per
// sample, channels interleaved row by row as at() indexes them. If decoding fails, samples keeps
// its old contents, though the size fields may already be overwritten.
bool ReadRawPng(const std::string& path, RawPng* png, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = path + ": cannot be opened";
    return false;
  }
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(reader);
  std::vector<uint8_t> rows;
  std::vector<png_bytep> pointers;
  // libpng reports errors by jumping back here; both vectors are declared above so that the jump
  // skips no destructor.
  if (setjmp(png_jmpbuf(reader))) {
    png_destroy_read_struct(&reader, &info, nullptr);
    std::fclose(file);
    *error = path + ": not a readable PNG";
    return false;
  }
  png_init_io(reader, file);
  png_read_info(reader, info);
  png_set_expand(reader);
  // Makes the getters below describe the expanded rows: a 4-bit palette image with transparency
  // then reports 4 channels at depth 8.
  png_read_update_info(reader, info);
  png->width = int32_t(png_get_image_width(reader, info));
  png->height = int32_t(png_get_image_height(reader, info));
  png->channels = png_get_channels(reader, info);
  png->bitDepth = png_get_bit_depth(reader, info);
  const size_t rowBytes = png_get_rowbytes(reader, info);
  rows.resize(rowBytes * size_t(png->height));
  pointers.resize(size_t(png->height));
  for (int32_t y = 0; y < png->height; y++) pointers[size_t(y)] = rows.data() + size_t(y) * rowBytes;
  png_read_image(reader, pointers.data());
  png_destroy_read_struct(&reader, &info, nullptr);
  std::fclose(file);

  const size_t perRow = size_t(png->width) * size_t(png->channels);
  png->samples.resize(perRow * size_t(png->height));
  for (size_t y = 0; y < size_t(png->height); y++) {
    const uint8_t* row = rows.data() + y * rowBytes;
    // At depth 16 the bytes 0x12 0x34 give 4660; at depth 8 each byte is a sample.
    for (size_t i = 0; i < perRow; i++)
      png->samples[y * perRow + i] = png->bitDepth == 16 ? uint32_t(row[2 * i]) << 8 | row[2 * i + 1] : row[i];
  }
  return true;
}

}  // namespace gimptest
