// PNG samples exactly as the file holds them (16-bit ones on 0..65535, not the
// host's 0..32768), for comparing GIMP's exports with the command line's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gimptest {

struct RawPng {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  int32_t bitDepth = 0;  // 8 or 16
  std::vector<uint32_t> samples;
  uint32_t at(int32_t x, int32_t y, int32_t c) const {
    return samples[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
  }
  uint32_t full() const { return bitDepth == 16 ? 65535u : 255u; }
};

// False with the reason in *error for a file libpng cannot read.
bool ReadRawPng(const std::string& path, RawPng* png, std::string* error);

}  // namespace gimptest
